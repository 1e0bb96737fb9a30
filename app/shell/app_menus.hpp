// The main window's menu bar: "Orvane", File and Terminal View, built from
// the command table with one QAction per command (its shortcuts belong to
// it alone). refresh() re-reads the titles in the current language and the
// enabled states; the application calls it on every change of the store.
#pragma once

#include <QObject>

#include <functional>
#include <map>

#include "core/shell/menu_commands.hpp"

class QAction;
class QMenu;
class QMenuBar;

namespace orvane {

struct MenuHooks {
    std::function<MenuState()> state;
    std::function<void(MenuCommand)> run;
    // "Check for Updates…" is listed only with an update service.
    bool withUpdates = false;
};

class AppMenus : public QObject {
    Q_OBJECT
public:
    AppMenus(QMenuBar& bar, MenuHooks hooks, QObject* parent = nullptr);

    void refresh();
    // Nothing for a command that is not listed.
    [[nodiscard]] QAction* action(MenuCommand command) const;
    [[nodiscard]] QMenu* menu(MenuPlace place) const;

private:
    MenuHooks hooks_;
    std::map<MenuCommand, QAction*> actions_;
    std::map<MenuPlace, QMenu*> menus_;
};

}  // namespace orvane
