/*
 * Checks the two ways a session gets a title from what runs inside it: nameFromAgentTitle draws a
 * task name from the terminal title an agent sets, and folderTitle shows the folder a shell
 * announces. Both return nothing when the title should stay as it is, so an empty result means
 * "leave it", not "clear it".
 */
#include "core/sessions/session_titles.hpp"

#include <gtest/gtest.h>

namespace orvane::SessionTitles {
namespace {

TEST(SessionTitles, NameFromAgentTitle) {
    struct Case { const char* name; SessionKind kind; const char* title; std::optional<std::string> expected; };
    // For codex the leading spinner character and the last part behind " | ", the folder, are cut
    // off. Only the last bar separates, so "a | b | app" gives "a | b". Titles that merely report
    // a state are no names, but a word that starts like one is: "Readying the docs" must not be
    // taken for "Ready".
    const Case cases[] = {
        {"codex names its task", SessionKind::codex, "\xE2\xA0\x8B Fix the parser | app", "Fix the parser"},
        {"codex without a spinner", SessionKind::codex, "Fix the parser | app", "Fix the parser"},
        {"a task with a bar of its own", SessionKind::codex, "a | b | app", "a | b"},
        {"codex asking is no name", SessionKind::codex, "[ ! ] Action Required | Fix the parser | app", std::nullopt},
        {"codex's folder alone", SessionKind::codex, "\xE2\xA0\x99 app", std::nullopt},
        {"gemini asking", SessionKind::gemini, "\xE2\x9C\x8B  Action Required (app)", std::nullopt},
        {"gemini working", SessionKind::gemini, "\xE2\x9C\xA6  Working\xE2\x80\xA6 (app)", std::nullopt},
        {"gemini ready", SessionKind::gemini, "\xE2\x97\x87  Ready (app)", std::nullopt},
        {"gemini's other titles", SessionKind::gemini, "Readying the docs", "Readying the docs"},
        {"only a spinner", SessionKind::gemini, "\xE2\xA0\x8B", std::nullopt},
        {"blank", SessionKind::gemini, "   ", std::nullopt},
        {"claude's titles are read elsewhere", SessionKind::claude, "Fix it", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(nameFromAgentTitle(c.kind, c.title), c.expected) << c.name;
}

TEST(SessionTitles, FolderTitle) {
    struct Case {
        const char* name;
        SessionKind kind;
        const char* current;
        const char* announced;
        const char* home;
        std::optional<std::string> expected;
    };
    // Scheme, host and query are dropped and escapes decoded, so "/home/u/src%20dir" becomes
    // "~/src dir". The home folder matches only up to a path boundary: /home/user2 is not inside
    // /home/u. With "/" as home nothing is shortened, or every path would begin with "~". An
    // escape that can't be decoded leaves the announced text whole. The third value is the present
    // title: empty or itself a folder, it may be replaced, but "vim" was set by a program and
    // stays.
    const Case cases[] = {
        {"URL under home", SessionKind::shell, "", "file://host/home/u/src%20dir", "/home/u", "~/src dir"},
        {"home itself", SessionKind::shell, "/tmp", "file://host/home/u", "/home/u", "~"},
        {"a sibling of home", SessionKind::shell, "", "file://host/home/user2", "/home/u", "/home/user2"},
        {"plain path", SessionKind::shell, "~", "/var/log", "/home/u", "/var/log"},
        {"empty host", SessionKind::shell, "", "file:///tmp/x", "", "/tmp/x"},
        {"other scheme", SessionKind::shell, "", "kitty-shell-cwd://h/srv", "/home/u", "/srv"},
        {"malformed escape kept as is", SessionKind::shell, "", "file://h/a%zz", "/", "file://h/a%zz"},
        {"cut escape kept as is", SessionKind::shell, "", "file://h/a%2", "/", "file://h/a%2"},
        {"root home never abbreviates", SessionKind::shell, "", "file://h/etc", "/", "/etc"},
        {"query dropped", SessionKind::shell, "", "file://h/srv?x=1", "", "/srv"},
        {"a title the program set stays", SessionKind::shell, "vim", "file://h/tmp", "/home/u", std::nullopt},
        {"not a shell", SessionKind::service, "", "file://h/tmp", "/home/u", std::nullopt},
        {"nothing announced", SessionKind::shell, "", "", "/home/u", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(folderTitle(c.kind, c.current, c.announced, c.home), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace orvane::SessionTitles
