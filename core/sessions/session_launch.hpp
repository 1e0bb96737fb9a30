// How a session's process is started: the executable, its arguments and its
// environment, from the session's kind and command, the terminal's default
// variables, the captured login environment and the user's shell. The
// application gathers those values and starts what this decides.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/session_kind.hpp"
#include "core/model/session_status.hpp"

namespace orvane::SessionLaunch {

// Variables a running Claude agent sets for its own children; an agent
// started here must not believe it runs inside another one.
inline constexpr std::array<std::string_view, 6> removedVariables{
    "CLAUDECODE",           "CLAUDE_CODE_CHILD_SESSION", "CLAUDE_CODE_SKIP_PROMPT_HISTORY",
    "CLAUDE_CODE_ENTRYPOINT", "CLAUDE_CODE_SSE_PORT",    "CLAUDE_CODE_SESSION_ID",
};
inline constexpr std::string_view claudeAddedVariable = "CLAUDE_CODE_HIDE_SETTINGS_HINT=1";
// Turns off the user's own status line, which would draw over the agent's
// input box in a pane.
inline constexpr std::string_view statusLineSettings =
    R"( --settings '{"statusLine":{"type":"command","command":":"}}')";
inline constexpr std::string_view preferredLanguage = "en_US.UTF-8";
// For systems without the preferred locale.
inline constexpr std::string_view fallbackLanguage = "C.UTF-8";

// This program's environment as a session inherits it: what the desktop
// session set (the agent socket, proxies, LC_*, EDITOR, …), less what belongs
// to this process alone (Qt's variables, the launcher's start-up token) or
// to a terminal it was started from (TERM, LINES, TMUX, …). Entries without
// "=" are dropped.
[[nodiscard]] std::vector<std::string> inheritedEnvironment(std::span<const std::string> processEnvironment);
// Whether a variable is this process's own, in the sense above.
[[nodiscard]] bool isProcessOwnVariable(std::string_view key);

struct Request {
    SessionKind kind = SessionKind::shell;
    // Absent: the kind's default command.
    std::optional<std::string> command;
    // The terminal engine's defaults (TERM, COLORTERM, …).
    std::vector<std::string> terminalEnvironment;
    // The base under everything else (see inheritedEnvironment).
    std::vector<std::string> inheritedEnvironment;
    std::string language{preferredLanguage};
    // Absent while the capture runs or after it failed.
    std::optional<std::span<const std::string>> loginEnvironment;
    // The user's login shell; it runs every session (a command of a
    // csh-family shell's session runs through /bin/sh).
    std::string shell = "/bin/sh";
    // The user's own Claude settings define a status line.
    bool userStatusLineConfigured = false;
    // The conversation id the agent is told to use (see takesConversationID);
    // its transcript is then known by name.
    std::optional<std::string> conversationID;
};

struct Plan {
    std::string executable;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    // The captured environment was merged in, so the shell need not log in.
    bool usesLoginEnvironment = false;

    bool operator==(const Plan&) const = default;
};

[[nodiscard]] Plan plan(const Request& request);

// The variables of `plan`: the terminal's, LANG, the login environment under
// them (not for the plain shell), the inherited environment under all of
// those, without the removed ones, and the Claude addition.
[[nodiscard]] std::vector<std::string> environment(const Request& request);
// The command line the shell runs; nothing for the plain shell, which runs
// no command.
[[nodiscard]] std::optional<std::string> commandText(const Request& request);
// The option that starts Claude on a conversation id of our choosing.
inline constexpr std::string_view conversationIDOption = "--session-id";
// Whether a session's command can be given the conversation id: Claude's
// default command, or one whose first word is "claude" and that neither
// resumes, continues nor names a conversation itself.
[[nodiscard]] bool takesConversationID(SessionKind kind, const std::optional<std::string>& command);
// Whether the status-line override can apply, so the settings file is read
// only then.
[[nodiscard]] bool wantsStatusLineOverride(SessionKind kind, const std::optional<std::string>& command);
// A settings file's text: a JSON object with a non-null "statusLine".
[[nodiscard]] bool definesStatusLine(std::string_view settingsText);

// An exit code as the process reported it (none counts as 0); a raw wait
// status above 255 carries the code in its second byte.
[[nodiscard]] SessionStatus statusAfterExit(std::optional<std::int32_t> exitCode);

// One word of a shell command line: as it is when it holds only safe
// characters, else single-quoted.
[[nodiscard]] std::string shellWord(std::string_view text);

}  // namespace orvane::SessionLaunch
