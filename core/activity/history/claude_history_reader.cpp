// The Claude reader of the session history.
#include "core/activity/history/history_readers.hpp"

#include <algorithm>

#include "core/activity/transcripts/tab_title.hpp"
#include "core/activity/transcripts/timestamp.hpp"
#include "core/foundation/json.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/text.hpp"

namespace orvane::SessionHistory {
namespace {

// Matched at the very start of the line, so a title line is recognised only when "type" is its
// first key.
constexpr std::string_view kAiTitle = "{\"type\":\"ai-title\"";
constexpr std::string_view kCwd = "\"cwd\":\"";
constexpr std::string_view kSessionId = "\"sessionId\":\"";
constexpr std::string_view kSidechain = "\"isSidechain\":true";
constexpr std::string_view kAssistant = "\"type\":\"assistant\"";
constexpr std::string_view kUuid = "\"uuid\":\"";
constexpr std::string_view kUser = "\"type\":\"user\"";
constexpr std::string_view kToolResult = "\"type\":\"tool_result\"";

}  // namespace

// Tool results also arrive on user lines, so the user marker alone does not show a prompt. This
// looks at the head only; absorbClaudeLine decodes the line and checks further.
bool claudePromptHead(std::string_view head) {
    return text::contains(head, kUser) && !text::contains(head, kToolResult);
}

std::optional<std::string_view> claudePromptText(const json::Object& line) {
    auto message = json::object(line, "message");
    return message ? TabTitle::detail::claudeMessageText(*message) : std::nullopt;
}

// Adds the four counters after the first usage marker: 10, 200, 30 and 5 give 245. If one is
// missing the result is 0, not a partial sum. The opening quote in each key keeps "input_tokens"
// from matching inside "cache_read_input_tokens".
std::int64_t claudeUsageTokens(std::string_view text) {
    constexpr std::string_view kUsage = "\"usage\":{";
    auto at = text::find(text, kUsage);
    if (at == std::string_view::npos) return 0;
    auto rest = text.substr(at + kUsage.size());
    std::int64_t sum = 0;
    for (auto key : {"\"input_tokens\":", "\"cache_read_input_tokens\":", "\"cache_creation_input_tokens\":",
                     "\"output_tokens\":"}) {
        auto n = text::digitsAfter(rest, key);
        if (!n) return 0;
        sum = saturatingAdd(sum, *n);
    }
    return sum;
}

std::optional<double> recordTime(const json::Object& line) {
    auto s = json::string(line, "timestamp");
    if (!s) return std::nullopt;
    return parseTimestamp(*s);
}

void absorbClaudeLine(std::string_view line, Scan& scan) {
    if (text::startsWith(line, kAiTitle)) {
        auto o = lineParser().parseObjectLine(line);
        if (!o) return;
        // A later title replaces an earlier one, but a blank title leaves it in place.
        if (auto title = json::string(*o, "aiTitle"); title && !text::trimWhitespace(*title).empty())
            scan.summaryTitle = std::string(*title);
        return;
    }
    const auto head = lineHead(line);
    const auto tail = lineTail(line);
    // The first line that has a value wins. This comes before the sidechain check, so a sub-agent
    // line can still supply the project path and the session id.
    if (!scan.projectPath) {
        if (auto cwd = rawValueAfter(tail, kCwd)) scan.projectPath = std::string(*cwd);
    }
    if (!scan.sessionID) {
        if (auto id = rawValueAfter(tail, kSessionId)) scan.sessionID = std::string(*id);
    }
    // Sub-agent conversations are neither counted nor read for prompts.
    if (text::contains(head, kSidechain)) return;

    if (text::contains(tail, kAssistant)) {
        // Without a uuid the head serves as the key, so lines with equal heads count once.
        auto key = rawValueAfter(tail, kUuid).value_or(head);
        if (!scan.seenLines.emplace(key).second) return;
        scan.messages = saturatingAdd(scan.messages, 1);
        // Keeps the largest total of a single line, not a sum over lines: 245 followed by 180
        // stays 245.
        scan.tokens = std::max(scan.tokens, claudeUsageTokens(tail));
        return;
    }
    if (!claudePromptHead(head)) return;

    auto o = lineParser().parseObjectLine(line);
    if (!o) return;
    // Sidechain is tested again on the decoded value, because the marker above matches just one
    // spelling, and only within the head.
    if (json::isTrue(*o, "isMeta") || json::isTrue(*o, "isSidechain") || json::member(*o, "toolUseResult") ||
        json::isTrue(*o, "isCompactSummary"))
        return;
    auto key = json::string(*o, "uuid").value_or(head);
    // The key is recorded before the text is examined, so a repeated line is skipped even if the
    // first gave no prompt.
    if (!scan.seenLines.emplace(key).second) return;
    auto text = claudePromptText(*o);
    if (!text) return;
    auto prompt = cleanPrompt(*text);
    if (!prompt) return;
    // Prompts add to the message count only when notePrompt returns true.
    if (scan.notePrompt(*prompt, recordTime(*o))) scan.messages = saturatingAdd(scan.messages, 1);
}

}  // namespace orvane::SessionHistory
