// The Codex reader of the session history.
#include <algorithm>
#include <array>

#include "core/activity/history/history_readers.hpp"
#include "core/activity/transcripts/codex_transcript.hpp"
#include "core/activity/transcripts/timestamp.hpp"
#include "core/foundation/json.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/text.hpp"

namespace orvane::SessionHistory {
namespace {

constexpr std::string_view kSessionMeta = "\"type\":\"session_meta\"";
constexpr std::string_view kTotalTokenUsage = "\"total_token_usage\":";
constexpr std::string_view kTotalTokens = "\"total_tokens\":";
constexpr std::string_view kAssistant = "\"role\":\"assistant\"";
constexpr std::string_view kId = "\"id\":\"";
constexpr std::string_view kUserMessage = "\"type\":\"user_message\"";
constexpr std::string_view kUserRole = "\"role\":\"user\"";

// Values found here overwrite earlier ones, so the last meta line wins, while a missing value
// leaves the earlier one. The raw search below runs when the line does not decode or has no
// payload object; a payload that merely lacks an id does not lead there.
void absorbCodexMeta(std::string_view line, Scan& scan) {
    if (auto o = lineParser().parseObjectLine(line)) {
        if (auto payload = json::object(*o, "payload")) {
            auto id = json::string(*payload, "session_id");
            if (!id) id = json::string(*payload, "id");
            if (id) scan.sessionID = std::string(*id);
            if (auto cwd = json::string(*payload, "cwd")) scan.projectPath = std::string(*cwd);
            return;
        }
    }
    // A cut or damaged meta line still names the session.
    auto id = CodexTranscript::rawStringValue("session_id", line);
    if (!id) id = CodexTranscript::rawStringValue("id", line);
    if (id) scan.sessionID = std::move(*id);
    if (auto cwd = CodexTranscript::rawStringValue("cwd", line)) scan.projectPath = std::move(*cwd);
}

// Without an id, two lines that agree in their first 200 characters share a key, and the second is
// treated as a repeat.
std::string codexMessageKey(const json::Object& payload, std::string_view line) {
    if (auto id = json::string(payload, "id")) return std::string(*id);
    return std::string(text::characterPrefix(line, 200));
}

std::string codexContentText(const json::Object& payload) {
    auto content = json::array(payload, "content");
    if (!content) return {};
    std::string out;
    // A flag is used instead of testing out for emptiness, so an empty first part still gets its
    // line break: "" and "b" give "\nb". Parts without a text add nothing, not even a break.
    bool first = true;
    for (auto part : json::objectsOf(*content)) {
        auto t = json::string(part, "text");
        if (!t) continue;
        if (!first) out.push_back('\n');
        out.append(*t);
        first = false;
    }
    return out;
}

}  // namespace

bool codexPromptHead(std::string_view head) {
    // Most heads hold neither: one pass looks for both.
    static constexpr text::KeyMarkers kPrompt = {kUserMessage, kUserRole};
    std::array<std::size_t, text::KeyMarkers::capacity> at;
    // The slots of at follow the order of kPrompt, so a marker added there also needs its slot
    // tested below.
    text::findMarkers(head, kPrompt, at);
    return at[0] != std::string_view::npos || at[1] != std::string_view::npos;
}

// The order of the tests matters. A meta line ends the work at once, the token total is taken
// without returning so that the same line can still count as a message, and the assistant test
// precedes the prompt test. Only lines that pass the prompt test are decoded in full here.
void absorbCodexLine(std::string_view line, Scan& scan) {
    const auto head = lineHead(line);
    if (text::contains(head, kSessionMeta)) {
        absorbCodexMeta(line, scan);
        return;
    }
    // The count is searched for after the usage key, so a "total_tokens" standing earlier in the
    // line is not taken. Totals of 900, 1500 and 1200 leave 1500.
    if (auto at = text::find(head, kTotalTokenUsage); at != std::string_view::npos) {
        // A running total of the conversation: the largest is the latest.
        if (auto total = text::digitsAfter(head.substr(at + kTotalTokenUsage.size()), kTotalTokens))
            scan.tokens = std::max(scan.tokens, *total);
    }
    if (text::contains(head, kAssistant)) {
        // The key is the first id found in the head, or the head itself when there is none, so a
        // repeated line adds no second message.
        auto key = rawValueAfter(head, kId).value_or(head);
        if (scan.seenLines.emplace(key).second) scan.messages = saturatingAdd(scan.messages, 1);
        return;
    }
    if (!codexPromptHead(head)) return;

    auto o = lineParser().parseObjectLine(line);
    if (!o) return;
    auto payload = json::object(*o, "payload");
    if (!payload) return;
    auto type = json::string(*payload, "type");
    if (!type) return;
    // This branch leaves seenLines alone, so it cannot make the matching "message" line look like
    // a repeat.
    if (*type == "user_message") {
        auto message = json::string(*payload, "message");
        if (!message) return;
        // The same prompt also arrives as a "message" line; only that one counts.
        if (auto prompt = cleanPrompt(*message)) scan.notePrompt(*prompt, lineTime(line));
        return;
    }
    // The head markers may have matched inside a nested value, so type and role are checked on the
    // decoded payload. A missing role compares unequal and is skipped.
    if (*type != "message" || json::string(*payload, "role") != "user") return;
    // Recorded before the prompt is cleaned, so a repeat is dropped even when the first line gave
    // no usable prompt.
    if (!scan.seenLines.insert(codexMessageKey(*payload, line)).second) return;
    auto prompt = cleanPrompt(codexContentText(*payload));
    if (!prompt) return;
    // The line counts as a message only when notePrompt returns true.
    if (scan.notePrompt(*prompt, lineTime(line))) scan.messages = saturatingAdd(scan.messages, 1);
}

}  // namespace orvane::SessionHistory
