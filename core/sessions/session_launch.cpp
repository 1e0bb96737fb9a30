/*
 * Turns a request into the executable, arguments and variables of a session's process. plan builds
 * the environment first, then asks commandText for the command line; without one it starts a login
 * shell, otherwise it hands the text to a shell's -c. commandText takes the command or the kind's
 * default and adds the Claude options that takesConversationID and wantsStatusLineOverride allow.
 * Its result is shell source, so the shell path and the conversation id put into it go through
 * shellWord.
 */
#include "core/sessions/session_launch.hpp"

#include <algorithm>
#include <array>

#include "core/activity/history/history_search.hpp"
#include "core/foundation/json.hpp"
#include "core/foundation/text.hpp"
#include "core/sessions/login_env.hpp"
#include "core/sessions/login_shell.hpp"

namespace orvane::SessionLaunch {
namespace {

std::string_view keyOf(std::string_view entry) {
    const std::size_t eq = entry.find('=');
    return eq == std::string_view::npos ? std::string_view{} : entry.substr(0, eq);
}

// An entry without '=' has the empty key, which no removed name is.
bool isRemoved(std::string_view entry) {
    return std::ranges::find(removedVariables, keyOf(entry)) != removedVariables.end();
}

// Set for this process by Qt, its launcher or its build; or by the terminal
// the program was started from, which a session's terminal is not.
constexpr std::array<std::string_view, 27> kOwnVariables{
    "DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN", "GIO_LAUNCHED_DESKTOP_FILE", "GIO_LAUNCHED_DESKTOP_FILE_PID",
    "BAMF_DESKTOP_FILE_HINT", "TERM", "COLORTERM", "TERM_PROGRAM", "TERM_PROGRAM_VERSION", "TERM_SESSION_ID",
    "LINES", "COLUMNS", "WINDOWID", "TMUX", "TMUX_PANE", "STY", "WINDOW", "VTE_VERSION", "SHLVL", "_", "PWD", "OLDPWD",
    "TERMINATOR_UUID", "ZELLIJ", "ZELLIJ_SESSION_NAME", "ZELLIJ_PANE_ID", "INSIDE_EMACS",
};
constexpr std::array<std::string_view, 8> kOwnPrefixes{
    "QT_", "KONSOLE_", "KITTY_", "ALACRITTY_", "WEZTERM_", "GNOME_TERMINAL_", "ITERM_", "GHOSTTY_",
};

}  // namespace

bool isProcessOwnVariable(std::string_view key) {
    return std::ranges::find(kOwnVariables, key) != kOwnVariables.end() ||
           std::ranges::any_of(kOwnPrefixes, [&](std::string_view prefix) { return key.starts_with(prefix); });
}

std::vector<std::string> inheritedEnvironment(std::span<const std::string> processEnvironment) {
    std::vector<std::string> out;
    out.reserve(processEnvironment.size());
    for (const std::string& entry : processEnvironment) {
        const std::size_t eq = entry.find('=');
        // An entry that begins with '=' has no name and is dropped too; a value may hold further
        // '=' signs, since the first one ends the key.
        if (eq == std::string::npos || eq == 0 || isProcessOwnVariable(std::string_view(entry).substr(0, eq))) continue;
        out.push_back(entry);
    }
    return out;
}

std::vector<std::string> environment(const Request& request) {
    std::vector<std::string> env = request.terminalEnvironment;
    env.push_back("LANG=" + request.language);
    if (request.kind != SessionKind::shell && request.loginEnvironment) {
        env = LoginEnv::merged(env, *request.loginEnvironment);
    }
    if (!request.inheritedEnvironment.empty()) env = LoginEnv::merged(env, request.inheritedEnvironment);
    // The removal follows both merges, because either merged environment can bring these variables
    // in; the Claude addition comes after it.
    std::erase_if(env, [](const std::string& entry) { return isRemoved(entry); });
    if (request.kind == SessionKind::claude) env.emplace_back(claudeAddedVariable);
    return env;
}

bool wantsStatusLineOverride(SessionKind kind, const std::optional<std::string>& command) {
    return kind == SessionKind::claude && (!command || text::startsWith(*command, "claude"));
}

bool takesConversationID(SessionKind kind, const std::optional<std::string>& command) {
    if (kind != SessionKind::claude) return false;
    if (!command) return true;
    const std::string_view text = *command;
    constexpr std::string_view word = "claude";
    // "claude" alone or followed by a space or tab passes; "claude-dev" is another program's name
    // and does not.
    if (!text.starts_with(word) || (text.size() > word.size() && text[word.size()] != ' ' && text[word.size()] != '\t'))
        return false;
    // Each of these picks the conversation already.
    constexpr std::array<std::string_view, 7> naming{"--resume", "-r", "--continue", "-c", "--session-id", "--from-pr",
                                                     "--fork-session"};
    for (const std::string& w : SessionHistory::shellWords(text)) {
        // Cuts "--resume=abc" to "--resume"; a word without '=' stays whole, since find then gives
        // npos.
        const std::string_view name = std::string_view(w).substr(0, w.find('='));
        if (std::ranges::find(naming, name) != naming.end()) return false;
        // Grouped short options such as "-rc".
        if (w.size() > 2 && w[0] == '-' && w[1] != '-' && w.find_first_of("rc") != std::string::npos) return false;
    }
    return true;
}

std::optional<std::string> commandText(const Request& request) {
    if (request.kind == SessionKind::shell) return std::nullopt;
    std::string command;
    if (request.command) {
        command = *request.command;
    } else if (auto fallback = defaultCommand(request.kind)) {
        command = *fallback;
    } else {
        // A kind without a default command gets a login shell, for example "exec /bin/zsh -l";
        // exec puts it in place of the shell that reads the line.
        command = "exec " + shellWord(request.shell) + " -l";
    }
    // For a command given in the request, the check of its first word is what makes the fixed
    // insert position fit: "claude -p hi" with the id abc becomes "claude --session-id abc -p hi".
    if (request.conversationID && takesConversationID(request.kind, request.command)) {
        // Right after the program's name, so it reaches claude whatever follows.
        command.insert(std::string_view("claude").size(),
                       " " + std::string(conversationIDOption) + " " + shellWord(*request.conversationID));
    }
    if (request.userStatusLineConfigured && wantsStatusLineOverride(request.kind, request.command)) {
        command += statusLineSettings;
    }
    return command;
}

Plan plan(const Request& request) {
    Plan out;
    out.executable = request.shell;
    out.environment = environment(request);
    auto command = commandText(request);
    if (!command) {
        out.arguments = {"-l"};
        return out;
    }
    // csh and tcsh do not take "-l -i -c": the command runs through /bin/sh.
    out.executable = LoginShell::commandShell(request.shell);
    out.usesLoginEnvironment = request.loginEnvironment.has_value();
    // With a captured environment the arguments are -c and the command alone; without it the shell
    // logs in and runs interactively, so that it reads the user's start-up files itself.
    if (!out.usesLoginEnvironment) out.arguments = {"-l", "-i"};
    out.arguments.emplace_back("-c");
    out.arguments.push_back(std::move(*command));
    return out;
}

bool definesStatusLine(std::string_view settingsText) {
    json::Parser parser;
    auto root = parser.parse(settingsText);
    if (!root) return false;
    auto object = json::asObject(*root);
    if (!object) return false;
    auto value = json::member(*object, "statusLine");
    return value && !json::isNull(*value);
}

SessionStatus statusAfterExit(std::optional<std::int32_t> exitCode) {
    std::int32_t code = exitCode.value_or(0);
    // 512 becomes 2, while 255 and below, negative codes included, stay as they are; a code other
    // than 0 then counts as failed.
    if (code > 255) code >>= 8;
    return code == 0 ? SessionStatus::done : SessionStatus::failed(code);
}

std::string shellWord(std::string_view text) {
    // The empty text is quoted as '' because unquoted it would vanish from the command line.
    const bool safe = !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("/._+-,:=@%").find(c) != std::string_view::npos;
    });
    if (safe) return std::string(text);
    // A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += '\'';
    return out;
}

}  // namespace orvane::SessionLaunch
