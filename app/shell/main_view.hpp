// The main window's root: the sidebar at its width, the divider that drags
// it, and the column that shows one thing at a time (the first shown panel,
// else the selected project's workspace, else the empty state); above them
// the sidebar toggle, the session palette and the tour, and the launcher and
// worktree sheets. What is shown follows the store's flags; the view keeps
// only the sidebar width. Panels come from the window's registry, built when
// shown and deleted when closed; a panel nobody registered shows a titled
// stand-in with its close button.
#pragma once

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/settings/welcome_tour.hpp"
#include "app/sidebar/sidebar_view.hpp"
#include "core/foundation/uuid.hpp"
#include "core/workspace/main_view_layout.hpp"

class QDialog;
class QShortcut;

namespace orvane {

class AppStore;
class CommandPalette;
class LauncherSheet;
class PanelRegistry;
class ServerMonitor;
class ServersStrip;
class SettingsStore;
class TerminalFontChoice;
class WorkspaceView;
class WorktreeService;

struct MainViewSources {
    // The tools, the live values, the folder chooser and the clock, shared
    // by the sidebar, the empty state and the launcher.
    SidebarSources sidebar;
    // The sidebar's width and the seen tour; nothing is read or stored
    // without it, and the tour is not offered.
    SettingsStore* settings = nullptr;
    const PanelRegistry* panels = nullptr;
    // What the tour reads; its tools are the sidebar's when it names none.
    WelcomeTourSources tour;
    // The dev servers, whose ports the new-task sheet keeps clear of; none
    // takes no port.
    ServerMonitor* servers = nullptr;
    // The terminal font the new-task sheet's command field is in; none: the
    // system's fixed-pitch font.
    std::shared_ptr<const TerminalFontChoice> terminalFont;
    // The worktrees of the projects, for the bars and the new-task sheet;
    // none: one of the view's own, whose git starts from an empty environment.
    WorktreeService* worktrees = nullptr;
    // The user's home: the folder dialogs open there, and the new-task sheet
    // shows paths under it from "~".
    std::string home;
};

// The 9-point strip with its hairline between the sidebar and the column.
class SidebarDivider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 9;
    explicit SidebarDivider(QWidget* parent = nullptr);

signals:
    // The horizontal move since the press, in points.
    void dragged(double translation);
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<double> pressX_;
};

class MainView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTourSeenKey = "welcomeTourSeen";

    MainView(AppStore& store, MainViewSources sources, QWidget* parent = nullptr);
    ~MainView() override;

    // The sidebar reads its texts when it is built: a new language builds it
    // again, in the old one's place.
    void retranslate();

    [[nodiscard]] double sidebarWidth() const { return sidebarWidth_; }
    [[nodiscard]] SidebarView* sidebar() const { return sidebar_; }
    [[nodiscard]] SidebarDivider* divider() const { return divider_; }
    [[nodiscard]] QToolButton* sidebarToggle() const { return toggle_; }
    [[nodiscard]] QWidget* column() const { return column_; }
    [[nodiscard]] ServersStrip* serversStrip() const { return strip_; }
    // What the column shows, and its widget.
    [[nodiscard]] MainViewLayout::Content content() const { return content_; }
    [[nodiscard]] QWidget* contentWidget() const { return contentWidget_; }
    [[nodiscard]] WorkspaceView* workspace() const;
    [[nodiscard]] CommandPalette* commandPalette() const;
    [[nodiscard]] LauncherSheet* launcher() const;
    [[nodiscard]] QDialog* worktreeSheet() const;
    [[nodiscard]] WelcomeTour* tour() const { return tour_; }

    // Offers the tour unless the settings say it was seen; the window's
    // first show calls it.
    void checkTour();
    void finishTour();

signals:
    // At the end of each divider drag, with the width handed to the settings.
    void sidebarWidthCommitted(double width);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void syncColumn();
    void syncPalette();
    void syncTour();
    void syncLauncher();
    void syncWorktree();
    void relayout();
    [[nodiscard]] MainViewLayout::PanelFlags panelFlags() const;
    [[nodiscard]] QWidget* makeContent(MainViewLayout::Content content);

    AppStore& store_;
    MainViewSources sources_;
    double sidebarWidth_;
    std::optional<double> dragStart_;
    bool shownOnce_ = false;

    SidebarView* sidebar_;
    // Above the column's content; none without a server monitor.
    ServersStrip* strip_ = nullptr;
    SidebarDivider* divider_;
    QWidget* column_;
    QToolButton* toggle_;
    std::function<QColor(bool hovering)> toggleInk_;
    QShortcut* escape_;
    MainViewLayout::Content content_ = MainViewLayout::Content::emptyState;
    // The project the workspace shows, or whether the empty state had projects.
    std::optional<Uuid> contentProject_;
    bool contentHadProjects_ = false;
    QPointer<QWidget> contentWidget_;
    QPointer<CommandPalette> palette_;
    QPointer<LauncherSheet> launcher_;
    QPointer<QDialog> worktreeSheet_;
    QPointer<WelcomeTour> tour_;
};

}  // namespace orvane
