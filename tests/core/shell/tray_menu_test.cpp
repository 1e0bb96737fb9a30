/*
 * Checks the rows of the tray menu for a given list of sessions and a language. Session rows come
 * first in the order given, or a single placeholder if there are none, followed by a divider and
 * the two fixed commands. Tests read the labels through texts and then check kinds, ids and
 * enabled flags on the rows themselves.
 */
#include "core/shell/tray_menu.hpp"

#include <gtest/gtest.h>

#include "tests/core/model/pane_trees.hpp"

namespace orvane {
namespace {

using testing_trees::id;

// Dividers become "---", so their position can be compared along with the labels.
std::vector<std::string> texts(const std::vector<TrayRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.kind == TrayRow::Kind::divider ? "---" : r.text);
    return out;
}

TEST(TrayMenuRows, WithoutSessions) {
    const auto rows = trayMenuRows({}, AppLanguage::en);
    EXPECT_EQ(texts(rows), (std::vector<std::string>{"No sessions", "---", "New session", "Quit Orvane"}));
    // The placeholder is there to be read, not chosen.
    EXPECT_FALSE(rows[0].enabled);
    EXPECT_EQ(rows[2].kind, TrayRow::Kind::newSession);
    EXPECT_EQ(rows[3].kind, TrayRow::Kind::quit);
}

TEST(TrayMenuRows, OneRowPerSessionInStoreOrder) {
    // The flag in the last column adds the "● " mark. Ampersands are doubled, since a lone one in
    // a menu label commonly marks a shortcut letter, and the tab turns into a space. Without a
    // project name the separators stay, leaving two spaces.
    const std::vector<TraySession> sessions = {
        {id(1), "Claude", "api", SessionStatus::waiting, true},
        {id(2), "Claude", "api", SessionStatus::waiting, false},
        {id(3), "zsh", std::nullopt, SessionStatus::failed(2), false},
        {id(4), "Tom & Jerry\tx", "R&D", SessionStatus::working, false},
    };
    const auto rows = trayMenuRows(sessions, AppLanguage::en);
    EXPECT_EQ(texts(rows), (std::vector<std::string>{
                               "● Claude — api · Waiting for you",
                               "Claude — api · Waiting for you",
                               "zsh —  · Crashed (2)",
                               "Tom && Jerry x — R&&D · Working",
                               "---",
                               "New session",
                               "Quit Orvane",
                           }));
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].kind, TrayRow::Kind::session);
        EXPECT_EQ(rows[i].session, id(i + 1));
        EXPECT_TRUE(rows[i].enabled);
    }
}

// Only a difference from English is required here, so the French wording can change freely.
TEST(TrayMenuRows, FollowTheLanguage) {
    const auto rows = trayMenuRows({}, AppLanguage::fr);
    EXPECT_NE(rows[0].text, "No sessions");
    EXPECT_NE(rows[3].text, "Quit Orvane");
}

}  // namespace
}  // namespace orvane
