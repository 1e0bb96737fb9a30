/*
 * Turns transcript lines into tool events in the caller's EventStore. A text search for two
 * markers drops most unrelated lines before any JSON is parsed. The rest are decoded, or searched
 * as raw text when they are over hugeLineBytes or do not parse. On both paths a call is stored
 * under its id and a later result is matched to it by that id, so nothing is kept here between
 * lines and the store must live on from line to line.
 */
#include "core/activity/trace/claude_trace_reader.hpp"

#include "core/activity/trace/snippets.hpp"
#include "core/foundation/text.hpp"

namespace orvane::ToolTrace {
namespace {

// Matched byte for byte, so a space after the colon would make the line look as if it held no
// call.
constexpr std::string_view kToolUseMarker = "\"type\":\"tool_use\"";
constexpr std::string_view kToolResultMarker = "\"tool_result\"";

void readToolUse(const json::Object& block, std::optional<double> time, bool isSidechain, EventStore& store) {
    auto id = json::string(block, "id");
    auto name = json::string(block, "name");
    // Without an id no result could be paired with the call, and without a name it has no
    // category, so such a block is dropped.
    if (!id || !name) return;
    insertIfAbsent(
        ToolEvent{
            .id = std::string(*id),
            .name = std::string(*name),
            .category = category(*name),
            .target = inputTarget(json::object(block, "input"), claudeTargetKeys),
            .timestamp = time,
            .isSidechain = isSidechain,
        },
        store);
}

void readToolResult(const json::Object& block, std::optional<double> time, EventStore& store) {
    auto callId = json::string(block, "tool_use_id");
    if (!callId) return;
    // Only the boolean true marks a failure; "true" as a string does not.
    if (json::isTrue(block, "is_error")) {
        completeResult(*callId, false, claudeErrorText(json::member(block, "content")), time, store);
    } else {
        completeResult(*callId, true, std::nullopt, time, store);
    }
}

}  // namespace

void readClaudeLine(std::string_view line, EventStore& store, json::Parser& parser) {
    const std::string_view probed = probe(line);
    // Decoded lines go by each block's own type. Only the raw reader depends on this flag, and
    // there a line with both markers is read as a call.
    const bool mayHoldCall = text::contains(probed, kToolUseMarker);
    if (!mayHoldCall && !text::contains(probed, kToolResultMarker)) return;

    const std::optional<double> time = lineTime(line);
    std::optional<json::Object> top;
    // A huge line leaves `top` empty without a parse attempt, so it takes the same fallback as a
    // line that fails to parse.
    if (line.size() <= hugeLineBytes) top = parser.parseObjectLine(line);
    if (!top) {
        readClaudeRawLine(line, time, mayHoldCall, store);
        return;
    }

    auto message = json::object(*top, "message");
    if (!message) return;
    auto contentArray = json::array(*message, "content");
    if (!contentArray) return;
    auto content = json::onlyObjects(*contentArray);
    if (!content) return;

    const bool isSidechain = json::boolean(*top, "isSidechain").value_or(false);
    for (const json::Object& block : *content) {
        auto type = json::string(block, "type");
        if (!type) continue;
        if (*type == "tool_use") readToolUse(block, time, isSidechain, store);
        else if (*type == "tool_result") readToolResult(block, time, store);
    }
}

void readClaudeRawLine(std::string_view line, std::optional<double> time, bool isCall, EventStore& store) {
    const std::string_view head = headWindow(line);
    if (isCall) {
        auto call = rawClaudeToolUse(head);
        if (!call) return;
        // Worked out before the initializer below moves the name away; afterwards call->name could
        // no longer be relied on.
        ToolCategory kind = category(call->name);
        insertIfAbsent(
            ToolEvent{
                .id = std::move(call->id),
                .name = std::move(call->name),
                .category = kind,
                .target = std::move(call->target),
                .timestamp = time,
                .isSidechain = text::contains(head, "\"isSidechain\":true"),
            },
            store);
        return;
    }

    const std::string_view tail = tailWindow(line);
    // The short windows are tried first. The whole line is searched only when a long result body
    // has pushed the id out of both.
    auto callId = rawStringField("tool_use_id", head, rawIdentifierLimit);
    if (!callId) callId = rawStringField("tool_use_id", tail, rawIdentifierLimit);
    if (!callId) callId = rawStringField("tool_use_id", line, rawIdentifierLimit);
    if (!callId) return;
    constexpr std::string_view kErrorMarker = "\"is_error\":true";
    const bool failed = text::contains(head, kErrorMarker) || text::contains(tail, kErrorMarker);
    completeResult(*callId, !failed, std::nullopt, time, store);
}

std::optional<RawCall> rawClaudeToolUse(std::string_view head) {
    const std::size_t at = text::find(head, kToolUseMarker);
    if (at == std::string_view::npos) return std::nullopt;
    // Starting after the marker keeps an earlier "id", such as the one of the enclosing message,
    // from being taken for the call's id.
    const std::string_view window = head.substr(at + kToolUseMarker.size());
    auto id = rawStringField("id", window, rawIdentifierLimit);
    auto name = rawStringField("name", window, rawIdentifierLimit);
    if (!id || !name) return std::nullopt;
    return RawCall{std::move(*id), std::move(*name), rawInputTarget(window, claudeTargetKeys)};
}

std::optional<std::string> claudeErrorText(const std::optional<json::Element>& content) {
    if (!content) return std::nullopt;
    if (auto s = json::asString(*content)) return nonEmptySnippet(*s, errorLimit);
    auto array = json::asArray(*content);
    if (!array) return std::nullopt;
    auto blocks = json::onlyObjects(*array);
    if (!blocks) return std::nullopt;
    for (const json::Object& block : *blocks) {
        // The first block with a "text" string decides, even if no snippet comes of it; later
        // blocks are not tried.
        if (auto text = json::string(block, "text")) return nonEmptySnippet(*text, errorLimit);
    }
    return std::nullopt;
}

}  // namespace orvane::ToolTrace
