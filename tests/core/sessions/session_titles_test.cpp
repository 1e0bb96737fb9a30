#include "core/sessions/session_titles.hpp"

#include <gtest/gtest.h>

namespace orvane::SessionTitles {
namespace {

TEST(SessionTitles, StatusFromCodexTitle) {
    EXPECT_EQ(statusFromCodexTitle("codex - Action Required", true), SessionStatus::waiting);
    EXPECT_EQ(statusFromCodexTitle("codex - Action Required", false), SessionStatus::ready);
    EXPECT_EQ(statusFromCodexTitle("codex - action required", true), std::nullopt);
    EXPECT_EQ(statusFromCodexTitle("codex - fixing tests", true), std::nullopt);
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
