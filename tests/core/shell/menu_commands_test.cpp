/*
 * Checks the table of menu commands and the functions that turn a command and the current state
 * into what a menu shows. The table fixes order, menu, shortcuts and dividers, while isEnabled and
 * titleKey depend on a MenuState passed in by the caller. The last test covers the escaping of
 * text that comes from outside the table.
 */
#include "core/shell/menu_commands.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace orvane {
namespace {

TEST(MenuCommands, EveryShortcutBelongsToOneCommandAndKeepsPlainCtrlForTheTerminal) {
    // The set holds views, not copies, so the shortcut text has to outlive the loop.
    std::set<std::string_view> seen;
    for (const auto& info : menuCommands()) {
        for (auto s : info.shortcuts) {
            EXPECT_TRUE(seen.insert(s).second) << s << " twice";
            // Plain Ctrl with a letter is what terminal programs expect to receive, Ctrl+C for
            // example, so a shortcut needs Shift or Alt as well. Ctrl+, is the one exception.
            const bool appOwned = s.starts_with("Ctrl+Shift+") || s.starts_with("Ctrl+Alt+") || s == "Ctrl+,";
            EXPECT_TRUE(appOwned) << s;
        }
    }
}

// The position in this list is part of the expectation, so a command that is added, moved or given
// another first shortcut has to be changed here too.
TEST(MenuCommands, OrderAndShortcutsPerMenu) {
    const struct {
        MenuCommand command;
        MenuPlace place;
        std::string_view shortcut;  // the one shown; "" for none
    } want[] = {
        {MenuCommand::settings, MenuPlace::application, "Ctrl+,"},
        {MenuCommand::checkForUpdates, MenuPlace::application, ""},
        {MenuCommand::tour, MenuPlace::application, ""},
        {MenuCommand::quit, MenuPlace::application, "Ctrl+Shift+Q"},
        {MenuCommand::newSession, MenuPlace::file, "Ctrl+Shift+N"},
        {MenuCommand::newIsolatedTask, MenuPlace::file, "Ctrl+Shift+Alt+N"},
        {MenuCommand::goToSession, MenuPlace::file, "Ctrl+Shift+K"},
        {MenuCommand::findInTerminal, MenuPlace::file, "Ctrl+Shift+F"},
        {MenuCommand::closeSession, MenuPlace::file, "Ctrl+Shift+W"},
        {MenuCommand::toggleSidebar, MenuPlace::terminalView, "Ctrl+Shift+B"},
        {MenuCommand::zoomIn, MenuPlace::terminalView, "Ctrl+Shift++"},
        {MenuCommand::zoomOut, MenuPlace::terminalView, "Ctrl+Shift+-"},
        {MenuCommand::zoomReset, MenuPlace::terminalView, "Ctrl+Shift+0"},
        {MenuCommand::layoutSingle, MenuPlace::terminalView, "Ctrl+Alt+1"},
        {MenuCommand::layoutTwoColumns, MenuPlace::terminalView, "Ctrl+Alt+2"},
        {MenuCommand::layoutTwoRows, MenuPlace::terminalView, "Ctrl+Alt+3"},
        {MenuCommand::layoutOnePlusTwo, MenuPlace::terminalView, "Ctrl+Alt+4"},
        {MenuCommand::layoutGrid, MenuPlace::terminalView, "Ctrl+Alt+5"},
    };
    const auto commands = menuCommands();
    // Stops the test on a different count, since the loop below indexes want by the position in
    // commands.
    ASSERT_EQ(commands.size(), std::size(want));
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].command, want[i].command) << i;
        EXPECT_EQ(commands[i].place, want[i].place) << i;
        // A command may have several shortcuts, and the first is the one compared as shown, so
        // their order in the table matters.
        EXPECT_EQ(commands[i].shortcuts.empty() ? "" : commands[i].shortcuts[0], want[i].shortcut) << i;
    }
    // The Terminal View menu: sidebar, divider, three zooms, divider, five layouts.
    EXPECT_TRUE(menuCommandInfo(MenuCommand::zoomIn).dividerBefore);
    EXPECT_TRUE(menuCommandInfo(MenuCommand::layoutSingle).dividerBefore);
    EXPECT_FALSE(menuCommandInfo(MenuCommand::zoomOut).dividerBefore);
}

// The first three commands depend on the state; closing, zooming and the layouts stay enabled even
// when no flag is set.
TEST(MenuCommands, EnabledStatesAndTheSidebarTitleFollowTheState) {
    const MenuState none{};
    const MenuState all{true, true, true, true};
    const struct {
        MenuCommand command;
        bool withNothing, withEverything;
    } cases[] = {
        {MenuCommand::newIsolatedTask, false, true},
        {MenuCommand::findInTerminal, false, true},
        {MenuCommand::checkForUpdates, false, true},
        {MenuCommand::closeSession, true, true},
        {MenuCommand::zoomIn, true, true},
        {MenuCommand::layoutGrid, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isEnabled(c.command, none), c.withNothing) << titleKey(c.command, none);
        EXPECT_EQ(isEnabled(c.command, all), c.withEverything) << titleKey(c.command, all);
    }
    // The title names what a click would do, so a visible sidebar gives the "hide" key.
    EXPECT_EQ(titleKey(MenuCommand::toggleSidebar, none), "sidebar.hide");
    EXPECT_EQ(titleKey(MenuCommand::toggleSidebar, MenuState{.sidebarHidden = true}), "sidebar.show");
}

// Each ampersand is doubled, so two become four, and a tab, newline or carriage return becomes one
// space.
TEST(MenuItemText, OutsideTextIsPlain) {
    const struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"api", "api"},
        {"R&D", "R&&D"},
        {"&&", "&&&&"},
        {"a\tb\nc\rd", "a b c d"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(menuItemText(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace orvane
