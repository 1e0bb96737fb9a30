/*
 * Checks how a session request becomes a process to start: which shell runs it, with which
 * arguments and command text, and in which environment. The plan is put together from commandText
 * and environment, and LoginShell supplies a shell that can take the command. Most tests begin
 * with the same request and change one field, so a difference in the result points to that field.
 * The rest cover reading the user's settings and turning an exit code into a session status.
 */
#include "core/sessions/session_launch.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/sessions/login_shell.hpp"

namespace orvane::SessionLaunch {
namespace {

using Entries = std::vector<std::string>;

const Entries kTerminal{"TERM=xterm-256color", "COLORTERM=truecolor", "HOME=/home/u"};
// Each entry tries a different rule. PATH is new to the terminal's list, TERM and LANG clash with
// values that must win, and the markers of a running agent session have to go. The last two must
// survive: one is a user's setting, the other merely begins like CLAUDECODE.
const Entries kCaptured{"PATH=/opt/agents/bin:/usr/bin", "TERM=dumb", "LANG=fr_FR.UTF-8",
                        "CLAUDECODE=1",  "CLAUDE_CODE_ENTRYPOINT=cli", "CLAUDE_CODE_SSE_PORT=4242",
                        "CLAUDE_CODE_SESSION_ID=x", "CLAUDE_CODE_CHILD_SESSION=1",
                        "CLAUDE_CODE_SKIP_PROMPT_HISTORY=1", "CLAUDE_CODE_USE_BEDROCK=1", "CLAUDECODEX=1"};

// The language is left at the request's default, which is where the LANG=en_US.UTF-8 expected
// further down comes from.
Request request(SessionKind kind, std::optional<std::string> command, bool captured) {
    Request r;
    r.kind = kind;
    r.command = std::move(command);
    r.terminalEnvironment = kTerminal;
    // The span owns nothing and points into kCaptured, which lives as long as the program, so the
    // returned request may outlast this call.
    if (captured) r.loginEnvironment = std::span<const std::string>(kCaptured);
    r.shell = "/usr/bin/zsh";
    return r;
}

TEST(SessionLaunch, Arguments) {
    struct Case {
        SessionKind kind;
        std::optional<std::string> command;
        bool captured;
        Entries arguments;
    };
    // With a captured environment "-c" is enough. Without one the shell is started with "-l -i" as
    // well, so that it reads the user's start files itself before running the command. A service
    // without a command falls back to the shell, and exec lets that shell replace the outer one
    // instead of running beneath it.
    const Case cases[] = {
        {SessionKind::claude, std::nullopt, true, {"-c", "claude"}},
        {SessionKind::codex, std::nullopt, false, {"-l", "-i", "-c", "codex"}},
        {SessionKind::gemini, std::nullopt, true, {"-c", "gemini"}},
        {SessionKind::codex, "codex resume abc", true, {"-c", "codex resume abc"}},
        {SessionKind::service, std::nullopt, true, {"-c", "exec /usr/bin/zsh -l"}},
        {SessionKind::service, std::nullopt, false, {"-l", "-i", "-c", "exec /usr/bin/zsh -l"}},
        {SessionKind::service, "npm run dev", false, {"-l", "-i", "-c", "npm run dev"}},
        {SessionKind::shell, std::nullopt, true, {"-l"}},
        {SessionKind::shell, "rm -rf ~", false, {"-l"}},  // a shell runs no command
    };
    for (const auto& c : cases) {
        const Plan p = plan(request(c.kind, c.command, c.captured));
        EXPECT_EQ(p.executable, "/usr/bin/zsh");
        EXPECT_EQ(p.arguments, c.arguments) << rawValue(c.kind) << " " << c.command.value_or("-");
        // A plain shell reports false even when a capture is at hand: as a login shell it builds
        // its own environment.
        EXPECT_EQ(p.usesLoginEnvironment, c.captured && c.kind != SessionKind::shell);
    }
}

// The path has a blank and an apostrophe, so it must be quoted to stay one word. An apostrophe
// can't stand inside single quotes: the quote is closed, an escaped apostrophe added and the quote
// opened again, which turns it's into it'\''s.
TEST(SessionLaunch, ServiceFallbackQuotesAnOddShell) {
    Request r = request(SessionKind::service, std::nullopt, true);
    r.shell = "/home/u/my shells/it's";
    EXPECT_EQ(commandText(r), R"(exec '/home/u/my shells/it'\''s' -l)");
}

TEST(SessionLaunch, EnvironmentByKind) {
    // Order counts in these comparisons: the terminal's entries first, then LANG, then whatever
    // the capture adds. A name already set is not replaced, so the captured TERM=dumb and
    // LANG=fr_FR.UTF-8 are gone.
    const Entries merged{"TERM=xterm-256color", "COLORTERM=truecolor", "HOME=/home/u", "LANG=en_US.UTF-8",
                         "PATH=/opt/agents/bin:/usr/bin", "CLAUDE_CODE_USE_BEDROCK=1", "CLAUDECODEX=1"};
    Entries claude = merged;
    claude.emplace_back("CLAUDE_CODE_HIDE_SETTINGS_HINT=1");
    // What remains without a merge: the terminal's entries and LANG. A plain shell gets this
    // despite its capture, gemini because it has none.
    const Entries own{"TERM=xterm-256color", "COLORTERM=truecolor", "HOME=/home/u", "LANG=en_US.UTF-8"};

    EXPECT_EQ(environment(request(SessionKind::claude, std::nullopt, true)), claude);
    EXPECT_EQ(environment(request(SessionKind::codex, std::nullopt, true)), merged);
    EXPECT_EQ(environment(request(SessionKind::service, "make", true)), merged);
    EXPECT_EQ(environment(request(SessionKind::shell, std::nullopt, true)), own);  // never merged
    EXPECT_EQ(environment(request(SessionKind::gemini, std::nullopt, false)), own);
}

// The session markers are filtered from the terminal's own entries too, not just from a capture,
// and for a plain shell as well as for an agent.
TEST(SessionLaunch, EnvironmentWithoutCaptureStillDropsAgentVariables) {
    Request r = request(SessionKind::shell, std::nullopt, false);
    r.terminalEnvironment = {"TERM=xterm-256color", "CLAUDECODE=1", "LANG=de_DE.UTF-8", "weird", "CLAUDE_CODE_SSE_PORT"};
    r.language = std::string(fallbackLanguage);
    // LANG is appended even after the engine's own; an entry without "=" stays.
    EXPECT_EQ(environment(r),
              (Entries{"TERM=xterm-256color", "LANG=de_DE.UTF-8", "weird", "CLAUDE_CODE_SSE_PORT", "LANG=C.UTF-8"}));
}

TEST(SessionLaunch, InheritedEnvironmentDropsThisProcessesOwn) {
    // Variables that describe this program's window or the terminal it was started from would
    // mislead the new session; LINES and COLUMNS, for one, give the size of another screen. QTDIR
    // stays because it lacks the underscore of the QT_ names. Entries without a name or without
    // "=" are dropped here, whereas environment() lets "weird" through.
    const Entries process{"SSH_AUTH_SOCK=/run/user/1000/ssh", "QT_QPA_PLATFORM=wayland", "QT_SCALE_FACTOR=2",
                          "QTDIR=/opt/qt", "DESKTOP_STARTUP_ID=x", "XDG_ACTIVATION_TOKEN=y", "https_proxy=http://p:3128",
                          "LC_TIME=de_DE.UTF-8", "TERM=xterm-kitty", "KITTY_WINDOW_ID=3", "LINES=40", "COLUMNS=120",
                          "TMUX=/tmp/tmux", "SHLVL=2", "EDITOR=vim", "noequals", "=odd", "GPG_AGENT_INFO=/g"};
    EXPECT_EQ(inheritedEnvironment(process),
              (Entries{"SSH_AUTH_SOCK=/run/user/1000/ssh", "QTDIR=/opt/qt", "https_proxy=http://p:3128",
                       "LC_TIME=de_DE.UTF-8", "EDITOR=vim", "GPG_AGENT_INFO=/g"}));
}

// The inherited base sits under the terminal's variables, LANG and the capture.
TEST(SessionLaunch, EnvironmentOverTheInheritedBase) {
    // Every entry but the first meets a rule: PATH loses to the capture, LANG to the request's
    // language, HOME to the terminal, and CLAUDECODE is dropped. Only SSH_AUTH_SOCK is left to be
    // added, at the very end.
    const Entries inherited{"SSH_AUTH_SOCK=/s", "PATH=/usr/bin", "LANG=de_DE.UTF-8", "HOME=/elsewhere", "CLAUDECODE=1"};
    Request r = request(SessionKind::codex, std::nullopt, true);
    r.inheritedEnvironment = inherited;
    EXPECT_EQ(environment(r), (Entries{"TERM=xterm-256color", "COLORTERM=truecolor", "HOME=/home/u",
                                       "LANG=en_US.UTF-8", "PATH=/opt/agents/bin:/usr/bin",
                                       "CLAUDE_CODE_USE_BEDROCK=1", "CLAUDECODEX=1", "SSH_AUTH_SOCK=/s"}));
    // Without a capture the inherited PATH comes through. The plain shell takes part here: it
    // refuses the capture, but not the inherited base.
    for (const SessionKind kind : {SessionKind::shell, SessionKind::claude}) {
        r = request(kind, std::nullopt, false);
        // Has to be set again in each round, since the line above replaces the whole request.
        r.inheritedEnvironment = inherited;
        Entries expected{"TERM=xterm-256color", "COLORTERM=truecolor", "HOME=/home/u", "LANG=en_US.UTF-8",
                         "SSH_AUTH_SOCK=/s", "PATH=/usr/bin"};
        if (kind == SessionKind::claude) expected.emplace_back(claudeAddedVariable);
        EXPECT_EQ(environment(r), expected) << rawValue(kind);
    }
}

TEST(SessionLaunch, StatusLineOverride) {
    struct Case {
        SessionKind kind;
        std::optional<std::string> command;
        bool configured;
        std::string expected;
    };
    const std::string suffix(statusLineSettings);
    // The settings are added only if the user has a status line configured and the command itself
    // begins with claude. "npx claude" begins with another program, which would be handed the
    // option, so it stays as it is.
    const Case cases[] = {
        {SessionKind::claude, std::nullopt, true, "claude" + suffix},
        {SessionKind::claude, "claude --resume abc", true, "claude --resume abc" + suffix},
        {SessionKind::claude, std::nullopt, false, "claude"},
        {SessionKind::claude, "npx claude", true, "npx claude"},
        {SessionKind::codex, std::nullopt, true, "codex"},
    };
    for (const auto& c : cases) {
        Request r = request(c.kind, c.command, true);
        r.userStatusLineConfigured = c.configured;
        EXPECT_EQ(commandText(r), c.expected);
    }
    // Pins the length of the text, so an accidental change to it shows up even though the rows
    // above build their expectations from the same constant.
    EXPECT_EQ(statusLineSettings.size(), 61u);
}

TEST(SessionLaunch, ClaudeIsStartedOnTheConversationIDWeChose) {
    const std::string id = "0190abcd-1234-7def-8123-456789abcdef";
    struct Case {
        SessionKind kind;
        std::optional<std::string> command;
        std::string expected;
    };
    const std::string suffix(statusLineSettings);
    // The ID goes directly behind the word claude, so in "claude && echo done" it reaches claude
    // and not echo. A command that already picks its conversation, by resuming, continuing or
    // naming an ID, is left without ours, as two choices would conflict. The word must match as a
    // whole: "claude-wrapper" gets no ID.
    const Case cases[] = {
        {SessionKind::claude, std::nullopt, "claude --session-id " + id + suffix},
        {SessionKind::claude, "claude --model opus", "claude --session-id " + id + " --model opus" + suffix},
        {SessionKind::claude, "claude && echo done", "claude --session-id " + id + " && echo done" + suffix},
        {SessionKind::claude, "claude --resume abc", "claude --resume abc" + suffix},
        {SessionKind::claude, "claude -r abc", "claude -r abc" + suffix},
        {SessionKind::claude, "claude --resume=abc", "claude --resume=abc" + suffix},
        {SessionKind::claude, "claude -c", "claude -c" + suffix},
        {SessionKind::claude, "claude --continue --fork-session", "claude --continue --fork-session" + suffix},
        {SessionKind::claude, "claude --session-id 1234", "claude --session-id 1234" + suffix},
        {SessionKind::claude, "claude-wrapper", "claude-wrapper" + suffix},
        {SessionKind::claude, "npx claude", "npx claude"},
        {SessionKind::codex, std::nullopt, "codex"},
    };
    for (const auto& c : cases) {
        Request r = request(c.kind, c.command, true);
        r.userStatusLineConfigured = true;
        r.conversationID = id;
        EXPECT_EQ(commandText(r), c.expected) << c.command.value_or("-");
        // The predicate must say yes exactly when the ID ends up in the command text; otherwise a
        // session could be recorded under a conversation that was never started.
        EXPECT_EQ(takesConversationID(c.kind, c.command), c.expected.find(id) != std::string::npos)
            << c.command.value_or("-");
    }
}

// The option as the agent's own help lists it (Claude Code 2.1.358).
TEST(SessionLaunch, ConversationIDOptionIsTheAgentsOwn) {
    std::ifstream help(std::string(ORVANE_FIXTURES_DIR) + "/sessions/claude-help.txt");
    // Stops here, because an unreadable file would give an empty text and the search below would
    // then fail with a misleading message.
    ASSERT_TRUE(help) << "missing fixture";
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function.
    const std::string text((std::istreambuf_iterator<char>(help)), std::istreambuf_iterator<char>());
    // The leading blanks and the "<uuid>" behind it tie the match to the option's own entry, so a
    // mere mention elsewhere in the help is not enough.
    EXPECT_NE(text.find("  " + std::string(conversationIDOption) + " <uuid>"), std::string::npos);
}

TEST(SessionLaunch, DefinesStatusLine) {
    struct Case {
        const char* text;
        bool expected;
    };
    // The key must sit in a top-level object. An explicit false counts as the user's choice, while
    // null counts as not set. JSON that is cut short and empty text give false as well, not an
    // error.
    const Case cases[] = {
        {R"({"statusLine":{"type":"command","command":"~/bin/line"}})", true},
        {R"({"statusLine":false})", true},
        {R"({"statusLine":null})", false},
        {R"({"model":"opus"})", false},
        {R"(["statusLine"])", false},
        {R"({"statusLine":)", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(definesStatusLine(c.text), c.expected) << c.text;
}

TEST(SessionLaunch, StatusAfterExit) {
    struct Case {
        std::optional<std::int32_t> code;
        SessionStatus expected;
    };
    // A value above 255 carries the exit code in its second byte: 256 is 0x100 and gives 1, 0x8200
    // gives 0x82, which is 130. Values up to 255 are taken as the code itself, and -1 passes
    // unchanged. No code at all counts as a normal end.
    const Case cases[] = {
        {std::nullopt, SessionStatus::done}, {0, SessionStatus::done},           {2, SessionStatus::failed(2)},
        {255, SessionStatus::failed(255)},   {256, SessionStatus::failed(1)},    {0x8200, SessionStatus::failed(0x82)},
        {130, SessionStatus::failed(130)},   {-1, SessionStatus::failed(-1)},
    };
    for (const auto& c : cases) EXPECT_EQ(statusAfterExit(c.code), c.expected) << c.code.value_or(-999);
}

TEST(LoginShell, ListedShells) {
    // Covers a comment line, a comment behind a path, blanks around a path, an empty line and a
    // last line without a line break. "bash" is left out because it is no absolute path.
    EXPECT_EQ(LoginShell::listedShells("# /etc/shells: valid login shells\n/bin/sh\n  /usr/bin/zsh  \n\nbash\n"
                                       "/bin/tcsh # the C shell\n/bin/dash"),
              (Entries{"/bin/sh", "/usr/bin/zsh", "/bin/tcsh", "/bin/dash"}));
}

TEST(LoginShell, Choose) {
    // nologin and false are listed on purpose, to show that being listed is not enough to be
    // chosen.
    const std::optional<Entries> listed = Entries{"/bin/sh", "/bin/bash", "/usr/bin/zsh", "/usr/sbin/nologin",
                                                  "/bin/false", "/usr/bin/fish"};
    // Stands in for the file system, so the result doesn't depend on the shells installed on the
    // test machine.
    const auto executable = [](const std::string& path) { return path != "/usr/bin/fish"; };
    struct Case {
        std::optional<std::string_view> passwd, environment;
        std::optional<Entries> listed;
        std::string expected;
    };
    // The passwd entry is tried first, then the environment, and /bin/sh is the last resort. A
    // candidate has to be an absolute path, executable, able to run commands and, if there is a
    // list, on it. With no list that one check is skipped, but /sbin/nologin is still refused.
    const Case cases[] = {
        {"/usr/bin/zsh", "/bin/bash", listed, "/usr/bin/zsh"},
        {std::nullopt, "/bin/bash", listed, "/bin/bash"},
        {"", "/bin/bash", listed, "/bin/bash"},
        {"zsh", "bash", listed, "/bin/sh"},  // no search path to resolve them
        {std::nullopt, std::nullopt, listed, "/bin/sh"},
        {"/usr/sbin/nologin", "/bin/bash", listed, "/bin/bash"},  // listed, but runs nothing
        {"/bin/false", "/usr/sbin/nologin", listed, "/bin/sh"},
        {"/opt/shells/mine", "/usr/bin/zsh", listed, "/usr/bin/zsh"},  // not listed
        {"/usr/bin/fish", "/bin/bash", listed, "/bin/bash"},           // not executable
        {"/opt/shells/mine", "/bin/bash", std::nullopt, "/opt/shells/mine"},  // no list to ask
        {"/sbin/nologin", std::nullopt, std::nullopt, "/bin/sh"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoginShell::choose(c.passwd, c.environment, c.listed, executable), c.expected)
            << c.passwd.value_or("-") << " " << c.environment.value_or("-");
    }
}

// A csh-family shell runs a plain shell session, but commands go through /bin/sh.
TEST(LoginShell, CshRunsCommandsThroughSh) {
    for (const std::string shell : {"/bin/tcsh", "/usr/bin/csh", "/usr/bin/bsd-csh"}) {
        EXPECT_EQ(LoginShell::commandShell(shell), "/bin/sh");
        Request r = request(SessionKind::shell, std::nullopt, false);
        r.shell = shell;
        EXPECT_EQ(plan(r).executable, shell);
        EXPECT_EQ(plan(r).arguments, (Entries{"-l"}));
        r = request(SessionKind::service, std::nullopt, false);
        r.shell = shell;
        // /bin/sh only carries the command here: its text is an exec of the user's own shell, so
        // the service still ends up in tcsh or csh.
        EXPECT_EQ(plan(r), (Plan{"/bin/sh", {"-l", "-i", "-c", "exec " + shell + " -l"}, environment(r), false}));
        r = request(SessionKind::claude, std::nullopt, true);
        r.shell = shell;
        EXPECT_EQ(plan(r).executable, "/bin/sh");
    }
    EXPECT_EQ(LoginShell::commandShell("/usr/bin/zsh"), "/usr/bin/zsh");
    // Only the file name decides; a folder with tcsh in its name must not turn bash into a csh.
    EXPECT_FALSE(LoginShell::isCshFamily("/opt/tcsh-tools/bash"));
}

}  // namespace
}  // namespace orvane::SessionLaunch
