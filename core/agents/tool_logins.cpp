/*
 * Decides for each of three agent tools whether the user looks logged in. For one tool,
 * connected() first asks the caller's exists callback about the paths from credentialFiles, then
 * looks for the names from keyVariables in the process environment and in the captured one. The
 * first hit settles it, so the environment is not searched once a file is found. Nothing is kept
 * between calls.
 */
#include "core/agents/tool_logins.hpp"

#include <array>

namespace orvane::ToolLogins {
namespace {

bool holdsValue(std::span<const std::string> entries, std::string_view name) {
    for (const auto& entry : entries) {
        // The size test demands at least one character after the "=": "OPENAI_API_KEY=" is one
        // longer than the name and fails. It also keeps entry[name.size()] in range, and the "="
        // test stops a longer variable that merely begins with the name.
        if (entry.size() > name.size() + 1 && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') {
            return true;
        }
    }
    return false;
}

constexpr std::array<std::string_view, 1> kClaudeKeys{"ANTHROPIC_API_KEY"};
constexpr std::array<std::string_view, 1> kCodexKeys{"OPENAI_API_KEY"};
constexpr std::array<std::string_view, 2> kGeminiKeys{"GEMINI_API_KEY", "GOOGLE_API_KEY"};

bool connected(std::string_view id, std::string_view home, const std::function<bool(const std::string&)>& exists,
               std::span<const std::string> processEnvironment, std::span<const std::string> captured) {
    for (const auto& file : credentialFiles(id, home)) {
        if (exists(file)) return true;
    }
    for (const auto name : keyVariables(id)) {
        if (hasEnvironmentValue(name, processEnvironment, captured)) return true;
    }
    return false;
}

}  // namespace

bool hasEnvironmentValue(std::string_view name, std::span<const std::string> processEnvironment,
                         std::span<const std::string> captured) {
    return holdsValue(processEnvironment, name) || holdsValue(captured, name);
}

std::vector<std::string> credentialFiles(std::string_view toolID, std::string_view home) {
    // Trailing slashes go so that "/home/u/" and "/home/u" give the same paths.
    std::string base(home);
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (toolID == "claude") return {base + "/.claude/.credentials.json"};
    if (toolID == "codex") return {base + "/.codex/auth.json"};
    if (toolID == "gemini") return {base + "/.gemini/oauth_creds.json", base + "/.gemini/google_accounts.json"};
    return {};
}

std::span<const std::string_view> keyVariables(std::string_view toolID) {
    if (toolID == "claude") return kClaudeKeys;
    if (toolID == "codex") return kCodexKeys;
    if (toolID == "gemini") return kGeminiKeys;
    // An unknown id has neither variables nor files, so it can never count as connected.
    return {};
}

Results detect(std::string_view home, const std::function<bool(const std::string&)>& exists,
               std::span<const std::string> processEnvironment, std::span<const std::string> captured) {
    return {connected("claude", home, exists, processEnvironment, captured),
            connected("codex", home, exists, processEnvironment, captured),
            connected("gemini", home, exists, processEnvironment, captured)};
}

}  // namespace orvane::ToolLogins
