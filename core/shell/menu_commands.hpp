// The main menu's vocabulary: every command with its place, its title key,
// its shortcuts and the rule that enables it, as values the window's menu
// bar is built from. Shortcuts are Ctrl+Shift (or Ctrl+Alt) combinations so
// that plain Ctrl+key keeps reaching the terminal; Settings keeps Ctrl+,.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

enum class MenuPlace { application, file, terminalView };

enum class MenuCommand {
    settings,
    checkForUpdates,
    tour,
    quit,
    newSession,
    newIsolatedTask,
    goToSession,
    findInTerminal,
    closeSession,
    toggleSidebar,
    zoomIn,
    zoomOut,
    zoomReset,
    layoutSingle,
    layoutTwoColumns,
    layoutTwoRows,
    layoutOnePlusTwo,
    layoutGrid,
};

struct MenuCommandInfo {
    MenuCommand command;
    MenuPlace place;
    // Portable key-sequence texts ("Ctrl+Shift+N"); the first is the one the
    // menu shows, the others are the same key as other layouts report it.
    std::vector<std::string_view> shortcuts;
    // A divider goes above this item.
    bool dividerBefore = false;
};

// What the enabled states and the one changing title follow.
struct MenuState {
    bool hasSelectedProject = false;
    bool hasSelectedSession = false;
    bool sidebarHidden = false;
    bool canCheckForUpdates = false;
};

// In menu order, menu by menu.
[[nodiscard]] std::span<const MenuCommandInfo> menuCommands();
[[nodiscard]] const MenuCommandInfo& menuCommandInfo(MenuCommand command);

// The menu's own title: a localisation key, or the fixed application name.
struct MenuTitle {
    std::string_view text;
    bool isKey = false;
};
[[nodiscard]] MenuTitle menuTitle(MenuPlace place);

[[nodiscard]] std::string_view titleKey(MenuCommand command, const MenuState& state);
[[nodiscard]] bool isEnabled(MenuCommand command, const MenuState& state);

// Outside text (a session's title, a project's name) as a menu item's text:
// "&" doubled so it is no mnemonic, tabs and line breaks as blanks so nothing
// reads as a shortcut column or a second line.
[[nodiscard]] std::string menuItemText(std::string_view text);

}  // namespace orvane
