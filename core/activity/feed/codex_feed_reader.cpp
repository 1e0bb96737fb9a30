/*
 * Turns one line of a Codex rollout into changes to the shared feed state. A marker search picks
 * out the lines worth decoding, then the payload's type decides what is appended. A failed output
 * is tied to its call by the call id, so the call has to be read before its output for the failure
 * to land. Lines that cannot be decoded take the raw text path instead.
 */
#include "core/activity/feed/codex_feed_reader.hpp"

#include <array>

#include "core/activity/trace/codex_trace_reader.hpp"
#include "core/activity/trace/snippets.hpp"
#include "core/foundation/text.hpp"

namespace orvane::TranscriptFeed {
namespace {

// "_call" is a bare fragment, so it catches "web_search_call" as well as types holding
// "call_output". A false hit on a line that decodes costs just the decode, since readPayload
// checks the exact type. A type newly handled there needs a marker here, or its lines may never
// reach it.
constexpr std::array<std::string_view, 5> kCandidateMarkers{
    "_call", "\"user_message\"", "\"agent_message\"", "\"turn_aborted\"", "\"context_compacted\"",
};

void readPayload(const json::Object& payload, std::string_view type, std::optional<Date> at, FeedState& state) {
    const auto id = json::string(payload, "id");
    if (type == "user_message") {
        auto message = json::string(payload, "message");
        if (!message) return;
        const std::string_view t = dropLeadingWhitespace(*message);
        // Context the CLI injects comes tagged; the user's own words do not.
        if (text::characterAt(t, 0) == "<") return;
        if (auto text = clip(t)) append(Entry{nextID(id, 0, state), Role::user, std::move(*text), {}, {}, at}, state);
    } else if (type == "agent_message") {
        // A missing message is read as empty text, for which clip gives nothing, so no entry is
        // made.
        if (auto text = clip(json::string(payload, "message").value_or("")))
            append(Entry{nextID(id, 0, state), Role::assistant, std::move(*text), {}, {}, at}, state);
    } else if (ToolTrace::isCodexCallType(type)) {
        auto callId = ToolTrace::codexCallId(payload, "call_id", "id");
        if (!callId) return;
        const std::string_view name = json::string(payload, "name").value_or("shell");
        // Stored under the call's own id, because markFailed later looks the entry up by the
        // call_id of the output line.
        append(Entry{std::string(*callId), Role::tool, {}, std::string(name), ToolTrace::codexTarget(payload, name), at},
               state);
    } else if (ToolTrace::isCodexOutputType(type)) {
        auto callId = json::string(payload, "call_id");
        if (!callId) return;
        // Nothing means no failure, while an empty string means a failure without text: that still
        // turns the entry into an error.
        if (auto text = codexFailureText(json::member(payload, "output"))) markFailed(*callId, std::move(*text), state);
    } else if (type == "web_search_call") {
        auto callId = ToolTrace::codexCallId(payload, "id", "call_id");
        if (!callId) return;
        // A search reports its status on its own line, so a failed one is created as an error at
        // once. A missing status compares unequal and gives a tool entry.
        const Role role = json::string(payload, "status") == "failed" ? Role::error : Role::tool;
        append(Entry{std::string(*callId), role, {}, "web_search", ToolTrace::codexSearchQuery(payload), at}, state);
    } else if (type == "turn_aborted") {
        auto reason = json::string(payload, "reason");
        std::string text = reason ? "turn_aborted: " + std::string(*reason) : "turn_aborted";
        // Part 1 turns a turn id "t7" into "t7#1", which keeps the notice from taking over the
        // index slot of an entry stored under the plain id.
        append(Entry{nextID(json::string(payload, "turn_id"), 1, state), Role::notice, std::move(text), {}, {}, at},
               state);
    } else if (type == "context_compacted") {
        append(Entry{nextID(std::nullopt, 0, state), Role::notice, "context_compacted", {}, {}, at}, state);
    }
}

}  // namespace

void readCodexLine(std::string_view line, FeedState& state, json::Parser& parser) {
    const LineWindows windows = lineWindows(line);
    bool candidate = false;
    for (std::string_view marker : kCandidateMarkers) {
        if (windowsContain(windows, marker)) {
            candidate = true;
            break;
        }
    }
    if (!candidate) return;

    auto top = decodeLine(line, parser);
    if (!top) {
        readCodexRawLine(line, state);
        return;
    }
    const json::Object payload = ToolTrace::codexPayload(*top);
    auto type = json::string(payload, "type");
    if (!type) return;
    readPayload(payload, *type, date(json::member(*top, "timestamp")), state);
}

void readCodexRawLine(std::string_view line, FeedState& state) {
    auto id = rawStringField("call_id", line, ToolTrace::rawIdentifierLimit);
    if (!id) return;
    const std::string_view head = ToolTrace::headWindow(line);
    // The head alone tells a call from its output. A call becomes a tool entry; an output can only
    // mark an entry that is already held.
    if (!text::contains(head, "call_output")) {
        std::string name = rawStringField("name", head, ToolTrace::rawIdentifierLimit).value_or("shell");
        auto target = ToolTrace::codexRawTarget(head, name);
        append(Entry{std::move(*id), Role::tool, {}, std::move(name), std::move(target),
                     lineDate(line)},
               state);
        return;
    }
    const auto code = text::digitsAfter(head, "exited with code ");
    // "exited with code 2" marks the call failed; code 0, or no such phrase in the head, changes
    // nothing. No text is passed, so the entry keeps its own.
    if (code && *code != 0) markFailed(*id, std::nullopt, state);
}

std::optional<std::string> codexFailureText(const std::optional<json::Element>& output) {
    auto failure = ToolTrace::codexFailureOutput(output);
    if (!failure) return std::nullopt;
    // The fallback to "" keeps a failure with blank output from looking like no failure to the
    // caller.
    return clip(*failure).value_or("");
}

}  // namespace orvane::TranscriptFeed
