/*
 * Keeps the menu's commands in one constant table and answers questions about them. The table
 * fixes order, place, shortcuts and dividers, while title keys and enabled states are worked out
 * on request from the state passed in, so they have to be asked for again when that state changes.
 * Menu titles and outside text are handled by functions that do not use the table.
 */
#include "core/shell/menu_commands.hpp"

#include <algorithm>

namespace orvane {

namespace {

// Built on first use and kept until the program ends, which is why spans and references into it
// can be handed out. Row order is menu order, with the rows of one place kept together.
const std::vector<MenuCommandInfo>& table() {
    static const std::vector<MenuCommandInfo> commands = {
        {MenuCommand::settings, MenuPlace::application, {"Ctrl+,"}},
        {MenuCommand::checkForUpdates, MenuPlace::application, {}},
        {MenuCommand::tour, MenuPlace::application, {}},
        {MenuCommand::quit, MenuPlace::application, {"Ctrl+Shift+Q"}, true},
        {MenuCommand::newSession, MenuPlace::file, {"Ctrl+Shift+N"}},
        {MenuCommand::newIsolatedTask, MenuPlace::file, {"Ctrl+Shift+Alt+N"}},
        {MenuCommand::goToSession, MenuPlace::file, {"Ctrl+Shift+K"}},
        {MenuCommand::findInTerminal, MenuPlace::file, {"Ctrl+Shift+F"}},
        {MenuCommand::closeSession, MenuPlace::file, {"Ctrl+Shift+W"}, true},
        {MenuCommand::toggleSidebar, MenuPlace::terminalView, {"Ctrl+Shift+B"}},
        // Shift turns "=" into "+", "-" into "_" and "0" into ")" on most
        // layouts; the key is the same either way it is reported.
        {MenuCommand::zoomIn, MenuPlace::terminalView, {"Ctrl+Shift++", "Ctrl+Shift+="}, true},
        {MenuCommand::zoomOut, MenuPlace::terminalView, {"Ctrl+Shift+-", "Ctrl+Shift+_"}},
        {MenuCommand::zoomReset, MenuPlace::terminalView, {"Ctrl+Shift+0", "Ctrl+Shift+)"}},
        {MenuCommand::layoutSingle, MenuPlace::terminalView, {"Ctrl+Alt+1"}, true},
        {MenuCommand::layoutTwoColumns, MenuPlace::terminalView, {"Ctrl+Alt+2"}},
        {MenuCommand::layoutTwoRows, MenuPlace::terminalView, {"Ctrl+Alt+3"}},
        {MenuCommand::layoutOnePlusTwo, MenuPlace::terminalView, {"Ctrl+Alt+4"}},
        {MenuCommand::layoutGrid, MenuPlace::terminalView, {"Ctrl+Alt+5"}},
    };
    return commands;
}

}  // namespace

std::span<const MenuCommandInfo> menuCommands() { return table(); }

// Searches the table from the start and dereferences the result without a test against the end, so
// each command must have a row.
const MenuCommandInfo& menuCommandInfo(MenuCommand command) {
    const auto& commands = table();
    return *std::find_if(commands.begin(), commands.end(),
                         [command](const MenuCommandInfo& info) { return info.command == command; });
}

MenuTitle menuTitle(MenuPlace place) {
    switch (place) {
        // The name is to be shown as it stands; the other two texts are keys to look up.
        case MenuPlace::application: return {"Orvane", false};
        case MenuPlace::file: return {"menu.file", true};
        case MenuPlace::terminalView: return {"menu.terminalView", true};
    }
    return {"Orvane", false};
}

std::string_view titleKey(MenuCommand command, const MenuState& state) {
    switch (command) {
        case MenuCommand::settings: return "menu.settings";
        case MenuCommand::checkForUpdates: return "menu.checkUpdates";
        case MenuCommand::tour: return "menu.tour";
        case MenuCommand::quit: return "menubar.quit";
        case MenuCommand::newSession: return "common.newSession";
        case MenuCommand::newIsolatedTask: return "worktree.new.menu";
        case MenuCommand::goToSession: return "menu.goToSession";
        case MenuCommand::findInTerminal: return "search.menu";
        case MenuCommand::closeSession: return "menu.closeSession";
        // The title names what the command will do next: a hidden sidebar gives the "show" key.
        case MenuCommand::toggleSidebar: return state.sidebarHidden ? "sidebar.show" : "sidebar.hide";
        case MenuCommand::zoomIn: return "menu.zoomIn";
        case MenuCommand::zoomOut: return "menu.zoomOut";
        case MenuCommand::zoomReset: return "menu.zoomReset";
        case MenuCommand::layoutSingle: return "menu.layout.single";
        case MenuCommand::layoutTwoColumns: return "menu.layout.twoColumns";
        case MenuCommand::layoutTwoRows: return "menu.layout.twoRows";
        case MenuCommand::layoutOnePlusTwo: return "menu.layout.onePlusTwo";
        case MenuCommand::layoutGrid: return "menu.layout.grid";
    }
    return "";
}

bool isEnabled(MenuCommand command, const MenuState& state) {
    switch (command) {
        case MenuCommand::checkForUpdates: return state.canCheckForUpdates;
        case MenuCommand::newIsolatedTask: return state.hasSelectedProject;
        case MenuCommand::findInTerminal: return state.hasSelectedSession;
        // A command not named above is enabled in any state, so a new one that depends on the
        // state needs its own case.
        default: return true;
    }
}

// Works byte by byte, which suits UTF-8 because the bytes of a multibyte character never equal
// these ASCII ones. "R&D" followed by a tab and "x" becomes "R&&D x", and a carriage return with a
// line feed becomes two blanks.
std::string menuItemText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&') {
            out += "&&";
        } else if (c == '\t' || c == '\n' || c == '\r') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace orvane
