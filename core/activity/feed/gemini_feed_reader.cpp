/*
 * Turns one decoded chat record into feed entries: a user record into a prompt or a notice, an
 * agent record into its text followed by its tool calls, an error record into an error. Entries
 * are stored through upsert under the record's or the call's own id. A call's status and result
 * are read together, so failures need no later marking step as they do for Codex.
 */
#include "core/activity/feed/gemini_feed_reader.hpp"

#include "core/activity/trace/gemini_trace_reader.hpp"
#include "core/activity/trace/snippets.hpp"
#include "core/activity/transcripts/gemini_transcript.hpp"
#include "core/foundation/text.hpp"

namespace orvane::TranscriptFeed {
namespace {

constexpr std::size_t kCommandLimit = 96;

void readUser(std::string_view id, const std::optional<json::Element>& content, std::optional<Date> at,
              FeedState& state) {
    const std::string whole = GeminiTranscript::contentText(content);
    const std::string_view t = dropLeadingWhitespace(whole);
    // Tested before the non-prompt filter, so text starting with a slash becomes a notice whatever
    // that filter would say of it.
    if (text::startsWith(t, "/")) {
        upsert(Entry{std::string(id), Role::notice, snippet(t, kCommandLimit), {}, {}, at}, state);
        return;
    }
    if (GeminiTranscript::isNonPromptText(t)) return;
    // When clip finds no text, nothing is stored, and an earlier entry with this id stays as it
    // was.
    if (auto text = clip(t)) upsert(Entry{std::string(id), Role::user, std::move(*text), {}, {}, at}, state);
}

void readCall(const json::Object& call, std::optional<Date> messageAt, FeedState& state) {
    auto id = json::string(call, "id");
    auto name = json::string(call, "name");
    if (!id || !name) return;
    const auto status = json::string(call, "status");
    // A missing status counts as not failed. If the call is read again with status "error", upsert
    // turns its tool entry into an error entry.
    const bool failed = status == "error" || status == "cancelled";
    std::string text = failed ? geminiResultText(json::member(call, "result")).value_or("") : std::string();
    const std::optional<Date> callAt = geminiTime(json::member(call, "timestamp"));
    upsert(Entry{std::string(*id), failed ? Role::error : Role::tool, std::move(text), std::string(*name),
                 ToolTrace::inputTarget(json::object(call, "args"), ToolTrace::geminiTargetKeys),
                 callAt ? callAt : messageAt},
           state);
}

}  // namespace

void readGeminiLine(std::string_view line, FeedState& state, json::Parser& parser) {
    const LineWindows windows = lineWindows(line);
    // A cheap test before the decode; it needs the compact spelling without a space after the
    // colon. A match may come from a nested object, so the record's own type is checked again
    // below.
    if (!windowsContain(windows, "\"type\":\"user\"") && !windowsContain(windows, "\"type\":\"gemini\"") &&
        !windowsContain(windows, "\"type\":\"error\""))
        return;
    auto top = decodeLine(line, parser);
    if (!top) return;
    auto id = json::string(*top, "id");
    auto type = json::string(*top, "type");
    if (!id || !type) return;

    const std::optional<Date> at = geminiTime(json::member(*top, "timestamp"));
    const std::optional<json::Element> content = json::member(*top, "content");
    if (*type == "user") {
        readUser(*id, content, at, state);
    } else if (*type == "gemini") {
        // The text goes in before the calls so that new entries appear in that order. A record
        // without text still gives its calls.
        if (auto text = clip(GeminiTranscript::contentText(content)))
            upsert(Entry{std::string(*id), Role::assistant, std::move(*text), {}, {}, at}, state);
        if (auto calls = json::onlyObjects(*top, "toolCalls")) {
            for (const json::Object& call : *calls) readCall(call, at, state);
        }
    } else if (*type == "error") {
        if (auto text = clip(GeminiTranscript::contentText(content)))
            upsert(Entry{std::string(*id), Role::error, std::move(*text), {}, {}, at}, state);
    }
}

std::optional<Date> geminiTime(const std::optional<json::Element>& value) {
    auto seconds = ToolTrace::timeValue(value);
    if (!seconds) return std::nullopt;
    return dateFromSeconds(*seconds);
}

// Tries the plain content text, then "error", then "output". For an object with no content text,
// {"error":"x","output":"y"} gives "x". An "error" string that is blank ends the search with
// nothing; "output" is not tried.
std::optional<std::string> geminiResultText(const std::optional<json::Element>& result) {
    if (auto text = clip(GeminiTranscript::contentText(result))) return text;
    auto object = result ? json::asObject(*result) : std::nullopt;
    if (!object) return std::nullopt;
    if (auto error = json::string(*object, "error")) return clip(*error);
    if (auto output = json::string(*object, "output")) return clip(*output);
    return std::nullopt;
}

}  // namespace orvane::TranscriptFeed
