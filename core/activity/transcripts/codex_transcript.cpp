#include "core/activity/transcripts/codex_transcript.hpp"

#include <algorithm>
#include <vector>

#include "core/activity/transcripts/tab_title.hpp"
#include "core/foundation/json.hpp"
#include "core/foundation/saturating.hpp"
#include "core/foundation/text.hpp"

namespace orvane::CodexTranscript {
namespace {

// Rollout lines are compact JSON, so these exact needles are safe pre-tests.
constexpr std::string_view kTaskComplete = "\"type\":\"task_complete\"";
constexpr std::string_view kTaskStarted = "\"type\":\"task_started\"";
constexpr std::string_view kUserMessage = "\"type\":\"user_message\"";
constexpr std::string_view kTurnAborted = "\"type\":\"turn_aborted\"";
constexpr std::string_view kCommentary = "\"phase\":\"commentary\"";
constexpr std::string_view kTokenUsage = "token_usage";
constexpr std::string_view kModel = "\"model\"";
constexpr std::string_view kCwd = "\"cwd\"";
constexpr std::string_view kFunctionCall = "\"type\":\"function_call\"";
constexpr std::string_view kFunctionCallOutput = "\"type\":\"function_call_output\"";
constexpr std::string_view kCustomToolCall = "\"type\":\"custom_tool_call\"";
constexpr std::string_view kCustomToolCallOutput = "\"type\":\"custom_tool_call_output\"";

// Payloads nest their fields a few objects deep; the top object is depth 0.
constexpr int kMaxDepth = 4;

// The value of `key` in `o` or in the objects below it (arrays are not
// entered), whatever its type; the first hit wins.
std::optional<json::Element> nested(const json::Object& o, std::string_view key, int depth = 0) {
    if (auto value = json::member(o, key)) return value;
    if (depth >= kMaxDepth) return std::nullopt;
    for (auto field : o) {
        const auto child = json::asObject(field.value);
        if (!child) continue;
        if (auto value = nested(*child, key, depth + 1)) return value;
    }
    return std::nullopt;
}

std::optional<std::string_view> nestedString(const json::Object& o, std::string_view key) {
    const auto value = nested(o, key);
    return value ? json::asString(*value) : std::nullopt;
}

std::optional<std::int64_t> nestedInteger(const json::Object& o, std::string_view key) {
    const auto value = nested(o, key);
    return value ? json::asInteger(*value) : std::nullopt;
}

// What a call acts on: its command line (the script of a "bash -lc"
// wrapper), then " — " and the reason Codex gives for asking.
std::string callTarget(std::string_view arguments) {
    json::Parser parser;
    const auto root = parser.parse(arguments);
    const auto args = root ? json::asObject(*root) : std::nullopt;
    if (!args) return {};
    std::string command;
    if (const auto line = json::string(*args, "cmd")) {
        command = std::string(*line);
    } else if (const auto commandLine = json::string(*args, "command")) {
        command = std::string(*commandLine);
    } else if (const auto argv = json::array(*args, "command")) {
        std::vector<std::string_view> words;
        for (auto word : *argv) {
            if (const auto w = json::asString(word)) words.push_back(*w);
        }
        const bool wrapped = words.size() == 3 && (words[1] == "-lc" || words[1] == "-c");
        if (wrapped) {
            command = std::string(words[2]);
        } else {
            for (std::string_view w : words) command += (command.empty() ? "" : " ") + std::string(w);
        }
    }
    if (const auto why = json::string(*args, "justification"); why && !why->empty())
        command += (command.empty() ? "" : " \xE2\x80\x94 ") + std::string(*why);
    return command;
}

// The first file a patch touches.
std::string patchTarget(std::string_view patch) {
    for (std::string_view marker : {"*** Update File: ", "*** Add File: ", "*** Delete File: "}) {
        const std::size_t at = patch.find(marker);
        if (at == std::string_view::npos) continue;
        const std::string_view rest = patch.substr(at + marker.size());
        return std::string(text::trimWhitespace(rest.substr(0, rest.find('\n'))));
    }
    return {};
}

}  // namespace

std::optional<TranscriptReading> parse(std::span<const std::string> lines) {
    TranscriptReading reading;
    bool needPhase = true, needTitle = true, needUsage = true, needModel = true, needWindow = true;
    // Progress messages seen so far, newest first. The earliest one that
    // yields a sentence names the conversation better than the prompt; they
    // are decoded only once a prompt is reached, and oldest first.
    std::vector<std::string_view> commentaries;
    // Calls answered by an output line newer than the one being read.
    std::vector<std::string> answeredCalls;
    const auto titleCandidate = [&]() -> std::optional<std::string> {
        for (auto c = commentaries.rbegin(); c != commentaries.rend(); ++c) {
            if (auto title = TabTitle::fromCodexAgentMessageLine(*c)) return title;
        }
        return std::nullopt;
    };
    json::Parser parser;

    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (!needPhase && !needTitle && !needUsage && !needModel && !needWindow) break;
        const std::string_view line = *it;
        if (line.empty() || line.front() != '{') continue;

        // Each line is decoded at most once, and only when a test below asks.
        bool parsed = false;
        std::optional<json::Object> object;
        const auto decoded = [&]() -> const std::optional<json::Object>& {
            if (!parsed) object = parser.parseObjectLine(line), parsed = true;
            return object;
        };

        if (needTitle && text::contains(line, kCommentary)) commentaries.push_back(line);

        // A call of the current turn that has no output yet is what Codex
        // asks about while its approval prompt stands.
        if (needPhase && !reading.pendingToolName) {
            const bool isOutput = text::contains(line, kFunctionCallOutput) || text::contains(line, kCustomToolCallOutput);
            const bool isCall = !isOutput && (text::contains(line, kFunctionCall) || text::contains(line, kCustomToolCall));
            const auto payload = (isOutput || isCall) && decoded() ? json::object(*object, "payload") : std::nullopt;
            const auto callID = payload ? json::string(*payload, "call_id") : std::nullopt;
            if (callID && isOutput) {
                answeredCalls.emplace_back(*callID);
            } else if (callID && std::ranges::find(answeredCalls, *callID) == answeredCalls.end()) {
                const auto name = json::string(*payload, "name");
                if (name && !name->empty()) {
                    reading.pendingToolName = std::string(*name);
                    const auto arguments = json::string(*payload, "arguments");
                    const auto input = json::string(*payload, "input");
                    reading.pendingToolTarget = arguments ? callTarget(*arguments)
                                                : input   ? patchTarget(*input)
                                                          : std::string();
                }
            }
        }

        const bool isUserMessage = text::contains(line, kUserMessage);
        if (needPhase) {
            if (text::contains(line, kTaskComplete)) {
                reading.phase = AgentPhase::turnEnded;
            } else if (isUserMessage || text::contains(line, kTaskStarted) || text::contains(line, kTurnAborted)) {
                // An interrupted turn reads as running: the agent may go on.
                reading.phase = AgentPhase::running;
            }
            if (reading.phase) needPhase = false;
        }

        if (needTitle && isUserMessage && decoded()) {
            const auto message = nestedString(*object, "message");
            if (auto cleaned = message ? TabTitle::clean(*message) : std::nullopt) {
                auto candidate = titleCandidate();
                reading.sessionTitle = candidate ? std::move(candidate) : std::move(cleaned);
                needTitle = false;
            }
        }

        const bool mayHoldUsage = needUsage && text::contains(line, kTokenUsage);
        const bool mayHoldModel = (needModel || needWindow) && text::contains(line, kModel);
        if (!(mayHoldUsage || mayHoldModel) || !decoded()) continue;

        if (needModel) {
            const auto model = nestedString(*object, "model");
            if (model && !model->empty()) {
                reading.model = std::string(*model);
                needModel = false;
            }
        }
        if (needUsage) {
            const auto usageValue = nested(*object, "last_token_usage");
            if (const auto usage = usageValue ? json::asObject(*usageValue) : std::nullopt) {
                const std::int64_t used = saturatingAdd(json::integer(*usage, "input_tokens").value_or(0),
                                                        json::integer(*usage, "output_tokens").value_or(0));
                // An empty count says nothing; an older one may.
                if (used >= 1) {
                    reading.contextUsed = used;
                    needUsage = false;
                }
            }
        }
        if (needWindow) {
            const auto window = nestedInteger(*object, "model_context_window");
            if (window && *window >= 1) {
                reading.contextWindow = *window;
                needWindow = false;
            }
        }
    }
    // Fields are only ever set to a value, so an untouched reading found nothing.
    if (reading == TranscriptReading{}) return std::nullopt;
    return reading;
}

bool belongsToProject(std::span<const std::string> headLines, std::string_view projectPath) {
    json::Parser parser;
    for (const std::string& line : headLines) {
        if (line.empty() || line.front() != '{' || !text::contains(line, kCwd)) continue;
        std::optional<std::string> cwd;
        if (const auto object = parser.parseObjectLine(line)) {
            if (const auto value = nestedString(*object, "cwd")) cwd = std::string(*value);
        }
        if (!cwd) cwd = rawStringValue("cwd", line);
        if (cwd) return *cwd == projectPath;
    }
    return false;
}

std::optional<std::string> rawStringValue(std::string_view key, std::string_view line) {
    std::string needle;
    needle.reserve(key.size() + 2);
    needle.push_back('"');
    needle.append(key);
    needle.push_back('"');
    std::size_t i = line.find(needle);
    if (i == std::string_view::npos) return std::nullopt;
    i += needle.size();

    const auto skipSpaces = [&] {
        while (i < line.size() && line[i] == ' ') ++i;
    };
    skipSpaces();
    if (i >= line.size() || line[i] != ':') return std::nullopt;
    ++i;
    skipSpaces();
    if (i >= line.size() || line[i] != '"') return std::nullopt;
    ++i;

    // Quotes and backslashes are ASCII, so walking bytes never splits a
    // character: continuation bytes can match neither.
    std::string value;
    while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') return value;
        if (c == '\\') {
            if (i >= line.size()) return std::nullopt;
            value.push_back(line[i++]);
        } else {
            value.push_back(c);
        }
    }
    return std::nullopt;
}

}  // namespace orvane::CodexTranscript
