/*
 * Builds the menu bar from the command table and keeps its titles and enabled states current. The
 * menus are made first, then an action for each listed command in the menu its place names. A
 * triggered action passes its command to hooks_.run; refresh() asks hooks_.state and rewrites
 * texts and states from the answer. Menus and actions start without text, so the constructor has
 * to end with a refresh().
 */
#include "app/shell/app_menus.hpp"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "core/l10n/l10n.hpp"

namespace orvane {

namespace {
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
}  // namespace

AppMenus::AppMenus(QMenuBar& bar, MenuHooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {
    for (MenuPlace place : {MenuPlace::application, MenuPlace::file, MenuPlace::terminalView}) {
        QMenu* m = bar.addMenu(QString());
        menus_[place] = m;
        // Enabled states are current whenever a menu opens, whatever missed a refresh.
        connect(m, &QMenu::aboutToShow, this, &AppMenus::refresh);
    }
    for (const auto& info : menuCommands()) {
        if (info.command == MenuCommand::checkForUpdates && !hooks_.withUpdates) continue;
        QMenu* m = menus_[info.place];
        // A menu that is still empty gets no divider, so no line stands at its top.
        if (info.dividerBefore && !m->isEmpty()) m->addSeparator();
        auto* a = m->addAction(QString());
        QList<QKeySequence> keys;
        for (auto s : info.shortcuts) keys << QKeySequence::fromString(text(s), QKeySequence::PortableText);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        if (info.command == MenuCommand::quit) a->setMenuRole(QAction::QuitRole);
        if (info.command == MenuCommand::settings) a->setMenuRole(QAction::PreferencesRole);
        const MenuCommand command = info.command;
        connect(a, &QAction::triggered, this, [this, command] {
            if (hooks_.run) hooks_.run(command);
        });
        actions_[command] = a;
    }
    refresh();
}

void AppMenus::refresh() {
    // Without a state hook, a default MenuState decides what is enabled.
    const MenuState state = hooks_.state ? hooks_.state() : MenuState{};
    for (auto [place, m] : menus_) {
        const MenuTitle title = menuTitle(place);
        // A title is either a key to look up in the current language or a text shown as it stands.
        m->setTitle(title.isKey ? QString::fromStdString(L10n::t(title.text)) : text(title.text));
    }
    for (auto [command, a] : actions_) {
        a->setText(QString::fromStdString(L10n::t(titleKey(command, state))));
        a->setEnabled(isEnabled(command, state));
    }
}

QAction* AppMenus::action(MenuCommand command) const {
    const auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* AppMenus::menu(MenuPlace place) const {
    const auto it = menus_.find(place);
    return it == menus_.end() ? nullptr : it->second;
}

}  // namespace orvane
