/*
 * Scans Claude transcript lines from newest to oldest and keeps the first value found for each
 * field. Cheap substring tests pick the lines worth decoding; the decoded object then decides what
 * the line really is. Four need flags track the open fields (usage with model, phase with pending
 * tool, mode, title), and the scan ends once all are closed. A separate check reads the head of a
 * transcript forwards to see whether its first prompt was a clear command.
 */
#include "core/activity/transcripts/claude_transcript.hpp"

#include <array>

#include "core/activity/transcripts/tab_title.hpp"
#include "core/foundation/json.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/text.hpp"

namespace orvane::ClaudeTranscript {
namespace {

// The needles contain no spaces, so they match compact JSON only. A hit merely admits a line to
// decoding, because the same text can also occur in a nested object.
constexpr std::string_view kAssistantNeedle = "\"type\":\"assistant\"";
constexpr std::string_view kUserNeedle = "\"type\":\"user\"";
constexpr std::string_view kUsageNeedle = "\"input_tokens\"";
constexpr std::string_view kModeNeedle = "\"permissionMode\"";
constexpr std::string_view kClearMarker = "<command-name>/clear</command-name>";
// What the agent writes when the user stops it (Escape, or refusing a tool).
constexpr std::string_view kInterruptMarker = "[Request interrupted by user";

// The order is the priority: an input holding both "command" and "description" shows the command.
constexpr std::array<std::string_view, 11> kTargetKeys = {
    "file_path", "notebook_path", "pattern", "url", "query", "command", "cmd", "path", "skill", "description", "prompt",
};

struct PendingTool {
    std::string name;
    std::string target;
};

// A tool_use block outweighs text wherever it stands, so text followed by tool_use gives
// awaitingApproval. Missing or empty content, or blocks of neither type, read as running.
AgentPhase phaseOfContent(const std::optional<json::Element>& content) {
    if (!content) return AgentPhase::running;
    if (const auto s = json::asString(*content)) return s->empty() ? AgentPhase::running : AgentPhase::turnEnded;
    const auto blocks = json::asArray(*content);
    if (!blocks) return AgentPhase::running;
    bool hasText = false;
    for (const json::Object& block : json::objectsOf(*blocks)) {
        const auto type = json::string(block, "type");
        if (type == "tool_use") return AgentPhase::awaitingApproval;
        if (type == "text") hasText = true;
    }
    return hasText ? AgentPhase::turnEnded : AgentPhase::running;
}

std::optional<PendingTool> pendingToolOfContent(const std::optional<json::Element>& content) {
    const auto blocks = content ? json::asArray(*content) : std::nullopt;
    if (!blocks) return std::nullopt;
    const std::vector<json::Object> objects = json::objectsOf(*blocks);
    // Walking from the back picks the last call that has a name. A nameless call is passed over,
    // so the result can be empty even though phaseOfContent reported awaitingApproval.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (json::string(*it, "type") != "tool_use") continue;
        const auto name = json::string(*it, "name");
        if (!name) continue;
        PendingTool tool{std::string(*name), {}};
        if (const auto input = json::object(*it, "input")) {
            for (std::string_view key : kTargetKeys) {
                const auto value = json::string(*input, key);
                if (value && !value->empty()) {
                    tool.target = std::string(*value);
                    break;
                }
            }
        }
        return tool;
    }
    return std::nullopt;
}

// Cached input is reported apart from input_tokens, so the three parts must be added: 10 fresh,
// 5000 read from cache and 200 written to it give 5210. A missing part counts as 0.
std::int64_t tokensInContext(const json::Object& usage) {
    std::int64_t sum = 0;
    for (std::string_view key : {"input_tokens", "cache_read_input_tokens", "cache_creation_input_tokens"})
        sum = saturatingAdd(sum, json::integer(usage, key).value_or(0));
    return sum;
}

}  // namespace

std::optional<TranscriptReading> parse(std::span<const std::string> lines) {
    TranscriptReading reading;
    bool needUsage = true, needPhase = true, needMode = true, needTitle = true;
    json::Parser parser;

    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (!needUsage && !needPhase && !needMode && !needTitle) break;
        const std::string_view line = *it;
        if (line.empty() || line.front() != '{') continue;

        const bool isAssistant = text::contains(line, kAssistantNeedle);
        const bool isUser = !isAssistant && text::contains(line, kUserNeedle);
        const bool hasUsage = needUsage && text::contains(line, kUsageNeedle);
        const bool hasMode = needMode && text::contains(line, kModeNeedle);
        if (!isAssistant && !isUser && !hasUsage && !hasMode) continue;

        const auto object = parser.parseObjectLine(line);
        if (!object || json::isTrue(*object, "isSidechain")) continue;

        if (hasMode) {
            if (const auto mode = json::string(*object, "permissionMode")) {
                reading.permissionMode = std::string(*mode);
                needMode = false;
            }
        }

        const auto message = json::object(*object, "message");
        if (hasUsage && message) {
            if (const auto usage = json::object(*message, "usage")) {
                const std::int64_t used = tokensInContext(*usage);
                // An empty usage says nothing; an older message may.
                if (used >= 1) {
                    reading.contextUsed = used;
                    const auto model = json::string(*message, "model");
                    // The model comes from the same message as the usage. If that message names
                    // none, the model stays empty, since closing needUsage stops the search in
                    // older messages.
                    reading.model = model ? std::optional<std::string>(*model) : std::nullopt;
                    needUsage = false;
                }
            }
        }

        const auto type = json::string(*object, "type");
        // Mode and usage are read before this test, so a line without a type can still supply
        // them.
        if (!type) continue;
        const auto content = message ? json::member(*message, "content") : std::nullopt;

        if (*type == "assistant") {
            // Assistant and user lines share needPhase, so whichever is newer sets the phase and
            // older ones cannot overwrite it.
            if (!needPhase) continue;
            reading.phase = phaseOfContent(content);
            if (reading.phase == AgentPhase::awaitingApproval) {
                if (auto tool = pendingToolOfContent(content)) {
                    reading.pendingToolName = std::move(tool->name);
                    reading.pendingToolTarget = std::move(tool->target);
                }
            }
            needPhase = false;
        } else if (*type == "user") {
            // A meta line counts for neither phase nor title, though a permission mode on it has
            // already been taken above.
            if (json::isTrue(*object, "isMeta")) continue;
            const auto contentText = content ? json::asString(*content) : std::nullopt;
            const bool isClear = contentText && text::contains(*contentText, kClearMarker);
            if (needPhase) {
                const auto said = message ? TabTitle::detail::claudeMessageText(*message) : std::nullopt;
                const bool interrupted = said && text::startsWith(text::trimWhitespace(*said), kInterruptMarker);
                // A user line as the newest word means the agent still has to answer, hence
                // running. A clear command or an interruption leaves nothing to answer, but only
                // the interruption sets endedByUser.
                reading.phase = isClear || interrupted ? AgentPhase::turnEnded : AgentPhase::running;
                reading.endedByUser = interrupted;
                needPhase = false;
            }
            // Context from before a "/clear" no longer applies.
            if (isClear && needUsage) {
                reading.contextUsed = 0;
                // Closing the search keeps usage from before the clear from replacing the 0. The
                // model then stays empty too, as it is read only together with usage.
                needUsage = false;
            }
            if (needTitle && !json::member(*object, "toolUseResult")) {
                if (auto title = TabTitle::detail::fromClaudeUserObject(*object)) {
                    reading.sessionTitle = std::move(title);
                    needTitle = false;
                }
            }
        }
    }
    // Fields are only ever set to a value, so an untouched reading found nothing.
    if (reading == TranscriptReading{}) return std::nullopt;
    return reading;
}

// Reads forwards, unlike parse: the first user line that is neither meta nor sidechain and yields
// message text decides the answer, and later lines are not consulted.
bool isClearSuccessor(std::span<const std::string> headLines) {
    json::Parser parser;
    for (const std::string& line : headLines) {
        if (line.empty() || line.front() != '{' || !text::contains(line, kUserNeedle)) continue;
        const auto object = parser.parseObjectLine(line);
        if (!object || json::string(*object, "type") != "user") continue;
        if (json::isTrue(*object, "isMeta") || json::isTrue(*object, "isSidechain")) continue;
        const auto message = json::object(*object, "message");
        const auto prompt = message ? TabTitle::detail::claudeMessageText(*message) : std::nullopt;
        if (!prompt) continue;
        return text::contains(*prompt, kClearMarker);
    }
    return false;
}

}  // namespace orvane::ClaudeTranscript
