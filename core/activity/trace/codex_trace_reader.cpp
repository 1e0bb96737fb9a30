/*
 * Turns rollout lines into tool events in the caller's EventStore and judges from an output's text
 * whether the command failed. Lines whose probed text lacks "_call" are dropped unparsed; the
 * others are decoded, or searched as raw text when too large or not decodable. A call is stored
 * under its id and a later output line completes it by the same id, while a web search is stored
 * already finished. Strings that hold JSON of their own are decoded with a second parser, because
 * the views in use still point into the first one's document.
 */
#include "core/activity/trace/codex_trace_reader.hpp"

#include "core/activity/trace/snippets.hpp"
#include "core/foundation/text.hpp"

namespace orvane::ToolTrace {
namespace {

constexpr std::size_t kShellHeadCharacters = 400;
constexpr std::string_view kOutputMarker = "\nOutput:\n";
constexpr std::string_view kExitedMarker = "exited with code ";

std::optional<std::string> patchPathIn(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    auto path = applyPatchTarget(*text);
    return path ? nonEmptySnippet(*path, targetLimit) : std::nullopt;
}

}  // namespace

// The order of the keys matters when a payload has both: calls pass "call_id" first, web searches
// pass "id" first.
std::optional<std::string_view> codexCallId(const json::Object& payload, std::string_view first,
                                            std::string_view second) {
    if (auto id = json::string(payload, first)) return id;
    return json::string(payload, second);
}

std::optional<std::string> codexSearchQuery(const json::Object& payload) {
    auto action = json::object(payload, "action");
    auto query = action ? json::string(*action, "query") : std::nullopt;
    return query ? nonEmptySnippet(*query, targetLimit) : std::nullopt;
}

json::Object codexPayload(const json::Object& top) {
    if (auto payload = json::object(top, "payload")) return *payload;
    return top;
}

bool isCodexCallType(std::string_view type) {
    return type == "function_call" || type == "custom_tool_call" || type == "local_shell_call";
}

bool isCodexOutputType(std::string_view type) {
    return type == "function_call_output" || type == "custom_tool_call_output" || type == "local_shell_call_output";
}

void readCodexLine(std::string_view line, EventStore& store, json::Parser& parser) {
    // This fragment is shared by all the types handled below: "function_call",
    // "local_shell_call_output" and "web_search_call" each contain it.
    if (!text::contains(probe(line), "_call")) return;
    const std::optional<double> time = lineTime(line);
    std::optional<json::Object> top;
    if (line.size() <= hugeLineBytes) top = parser.parseObjectLine(line);
    if (!top) {
        readCodexRawLine(line, time, store);
        return;
    }

    const json::Object payload = codexPayload(*top);
    auto type = json::string(payload, "type");
    if (!type) return;
    if (isCodexCallType(*type)) {
        auto id = codexCallId(payload, "call_id", "id");
        if (!id) return;
        // A call without a name counts as "shell", which then also sets its category and the rule
        // for its target.
        const std::string_view name = json::string(payload, "name").value_or("shell");
        insertIfAbsent(ToolEvent{.id = std::string(*id), .name = std::string(name), .category = category(name),
                                 .target = codexTarget(payload, name), .timestamp = time},
                       store);
    } else if (isCodexOutputType(*type)) {
        // Outputs are matched by "call_id" alone; unlike calls, they do not fall back to "id".
        auto id = json::string(payload, "call_id");
        if (!id) return;
        CodexOutcome outcome = codexOutcome(json::member(payload, "output"));
        completeResult(*id, outcome.succeeded, std::move(outcome.error), time, store);
    } else if (*type == "web_search_call") {
        // Call and result in one line.
        auto id = codexCallId(payload, "id", "call_id");
        if (!id) return;
        // The status is an optional compared with "failed", so a missing status counts as success,
        // just like any other value.
        insertIfAbsent(ToolEvent{.id = std::string(*id), .name = "web_search", .category = ToolCategory::web,
                                 .target = codexSearchQuery(payload), .timestamp = time,
                                 .succeeded = json::string(payload, "status") != "failed"},
                       store);
    }
}

void readCodexRawLine(std::string_view line, std::optional<double> time, EventStore& store) {
    // The whole line is searched, since a long body may put the id far from the start. Without it
    // neither a call nor an output can be recorded.
    auto id = rawStringField("call_id", line, rawIdentifierLimit);
    if (!id) return;
    // An output's type has "_output" right after the call type, so these
    // quoted markers only match calls.
    if (text::contains(line, "\"type\":\"function_call\"") || text::contains(line, "\"type\":\"custom_tool_call\"")) {
        const std::string_view head = headWindow(line);
        const std::string name = rawStringField("name", head, rawIdentifierLimit).value_or("shell");
        ToolCategory kind = category(name);
        auto target = codexRawTarget(head, name);
        insertIfAbsent(ToolEvent{.id = std::move(*id), .name = name, .category = kind, .target = std::move(target),
                                 .timestamp = time},
                       store);
        return;
    }
    if (!text::contains(line, "call_output")) return;
    // A JSON result stored inside a string shows its exit code escaped.
    std::optional<std::int64_t> code = text::digitsAfter(line, kExitedMarker);
    if (!code) code = text::digitsAfter(line, "exit_code\\\":");
    // With no exit code found the result counts as a success: "exited with code 2" gives false,
    // while no code at all gives true. No error text is taken on this path.
    completeResult(*id, code.value_or(0) == 0, std::nullopt, time, store);
}

std::optional<std::string> codexTarget(const json::Object& payload, std::string_view name) {
    const auto input = json::string(payload, "input");
    const auto arguments = json::string(payload, "arguments");
    // A patch in which neither field names a file is not given up here; it goes on to the general
    // rules below.
    if (name == "apply_patch") {
        if (auto path = patchPathIn(input)) return path;
        if (auto path = patchPathIn(arguments)) return path;
    }
    if (input) return nonEmptySnippet(*input, targetLimit);
    if (auto command = json::array(payload, "command")) {
        if (auto joined = joinedStrings(*command)) return nonEmptySnippet(*joined, targetLimit);
    }
    if (!arguments) return std::nullopt;
    // A parser of its own: the line's document must stay valid meanwhile.
    json::Parser parser;
    auto decoded = parser.parse(*arguments);
    auto object = decoded ? json::asObject(*decoded) : std::nullopt;
    // Arguments that decode to an object end the search here, even if none of the keys gives a
    // target. The raw text below serves only arguments that are not an object.
    if (object) return inputTarget(object, codexArgumentKeys);
    return nonEmptySnippet(*arguments, targetLimit);
}

std::optional<std::string> codexRawTarget(std::string_view head, std::string_view name) {
    std::optional<std::string> value;
    if (name == "apply_patch") {
        value = applyPatchTarget(head);
    } else {
        value = rawStringField("cmd", head, targetLimit);
        if (!value) value = rawStringField("input", head, targetLimit);
    }
    return value ? nonEmptySnippet(*value, targetLimit) : std::nullopt;
}

std::optional<std::string> applyPatchTarget(std::string_view text) {
    std::size_t start = std::string_view::npos;
    for (std::string_view header : patchHeaders) {
        const std::size_t at = text::find(text, header);
        // `start` already lies past its header, yet the comparison still finds the earliest one,
        // because two headers cannot overlap. With "*** Update File: " at 40, start is 57; "***
        // Add File: " at 10 is below that, so start becomes 10 + 14 = 24.
        if (at != std::string_view::npos && (start == std::string_view::npos || at < start)) start = at + header.size();
    }
    if (start == std::string_view::npos) return std::nullopt;
    std::string path;
    std::size_t collected = 0;
    // The limit counts characters, not bytes, so a path in a multi-byte script is never cut inside
    // a character.
    for (text::CharacterCursor cur(text.substr(start)); !cur.atEnd() && collected < targetLimit; cur.advance()) {
        const std::string_view ch = cur.current();
        if (ch.find_first_of("\n\r\\\"") != std::string_view::npos) break;
        path.append(ch);
        ++collected;
    }
    // A header with nothing after it on its line names no file.
    if (path.empty()) return std::nullopt;
    return path;
}

std::optional<std::string_view> outputText(const std::optional<json::Element>& output) {
    if (!output) return std::nullopt;
    if (auto s = json::asString(*output)) return s;
    auto object = json::asObject(*output);
    if (!object) return std::nullopt;
    if (auto s = json::string(*object, "output")) return s;
    return json::string(*object, "content");
}

std::optional<std::string> codexFailureOutput(const std::optional<json::Element>& output) {
    const auto text = outputText(output);
    if (!text) return std::nullopt;
    if (text::startsWith(*text, "{")) {
        // A parser of its own: the line's document must stay valid meanwhile.
        json::Parser parser;
        if (auto result = parser.parseObjectLine(*text)) {
            auto metadata = json::object(*result, "metadata");
            auto code = metadata ? json::integer(*metadata, "exit_code") : std::nullopt;
            // Once the text decodes as an object, its exit code settles the matter: a missing code
            // or 0 means no failure, and the status lines are not searched. Text that starts with
            // "{" but does not decode goes on to that search.
            if (!code || *code == 0) return std::nullopt;
            // Copied into a string because the local parser, and with it the text the view points
            // to, is gone after the return.
            return std::string(json::string(*result, "output").value_or(*text));
        }
    }
    // A shell run's status lines come before its "Output:" line; only they
    // are searched, so the command's own output cannot fake a failure.
    const std::string_view head = text::characterPrefix(*text, kShellHeadCharacters);
    const std::size_t outputAt = text::find(head, kOutputMarker);
    // `head` is a prefix of the text, so a position found in it is valid in the full text too.
    // Without the marker the whole head is searched.
    const std::string_view part = outputAt == std::string_view::npos ? head : text->substr(0, outputAt);
    const auto code = text::digitsAfter(part, kExitedMarker);
    if (!code || *code == 0) return std::nullopt;
    if (outputAt == std::string_view::npos) return std::string(*text);
    // For "exited with code 1\nOutput:\nno such file" the code is 1 and the error text is "no such
    // file".
    return std::string(text->substr(outputAt + kOutputMarker.size()));
}

CodexOutcome codexOutcome(const std::optional<json::Element>& output) {
    auto failure = codexFailureOutput(output);
    // The default outcome is a success without error text, so an output that shows no failure, or
    // is absent, counts as succeeded.
    if (!failure) return {};
    // The call stays failed even when the failure text yields no snippet.
    return {false, nonEmptySnippet(*failure, errorLimit)};
}

}  // namespace orvane::ToolTrace
