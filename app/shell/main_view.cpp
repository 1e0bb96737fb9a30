/*
 * Arranges the main window's content: the sidebar, a draggable divider, and a column holding a
 * panel, the workspace or an empty state, with the palette, the tour and the sheets above them.
 * Control runs in a circle: a click changes the store, the store's signals call sync, and sync
 * compares the store's flags with the widgets that exist, makes or retires what differs and lays
 * out the rest. An overlay that closes by itself clears its flag in the store, so both stay in
 * agreement. The sidebar width is kept here and stored when a drag ends.
 */
#include "app/shell/main_view.hpp"

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/agents/tools_manager.hpp"
#include "app/git/worktree_service.hpp"
#include "app/git/worktree_sheet.hpp"
#include "app/platform/settings_store.hpp"
#include "app/platform/terminal_font_choice.hpp"
#include "app/servers/server_monitor.hpp"
#include "app/servers/servers_strip.hpp"
#include "app/shell/panel_registry.hpp"
#include "app/sidebar/sidebar_width.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/panel_frame.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "app/workspace/command_palette.hpp"
#include "app/workspace/launcher_sheet.hpp"
#include "app/workspace/pane_store.hpp"
#include "app/workspace/workspace_view.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {

using MainViewLayout::Content;

namespace {


// The panel each content case is, for the registry.
std::optional<AppStore::Panel> panelOf(Content content) {
    // There is no default case, so a compiler can point out a new content value that was not
    // handled. An empty result marks the two contents makeContent builds without the registry.
    switch (content) {
        case Content::settings: return AppStore::Panel::settings;
        case Content::config: return AppStore::Panel::config;
        case Content::quota: return AppStore::Panel::quota;
        case Content::shipped: return AppStore::Panel::shipped;
        case Content::servers: return AppStore::Panel::servers;
        case Content::discover: return AppStore::Panel::discover;
        case Content::diff: return AppStore::Panel::diff;
        case Content::history: return AppStore::Panel::history;
        case Content::cost: return AppStore::Panel::cost;
        case Content::workspace:
        case Content::emptyState: return std::nullopt;
    }
    return std::nullopt;
}

// The sidebar row's title and subtitle of each panel, for its stand-in.
std::pair<QString, QString> panelTitles(Content content) {
    // An empty subtitle means the panel has none. The two contents that are not panels end in an
    // empty pair.
    switch (content) {
        case Content::settings: return {localized("sidebar.settings"), QString()};
        case Content::config: return {localized("sidebar.config"), QString()};
        case Content::quota: return {localized("sidebar.quota"), localized("sidebar.quotaSub")};
        case Content::shipped: return {QStringLiteral("Shipped"), localized("sidebar.shippedSub")};
        case Content::servers: return {localized("sidebar.servers"), localized("sidebar.serversSub")};
        case Content::discover: return {localized("sidebar.discover"), localized("sidebar.discoverSub")};
        case Content::diff: return {localized("sidebar.diff"), localized("sidebar.diffSub")};
        case Content::history: return {localized("sidebar.history"), localized("sidebar.historySub")};
        case Content::cost: return {localized("sidebar.cost"), localized("sidebar.costSub")};
        case Content::workspace:
        case Content::emptyState: break;
    }
    return {};
}

// A capsule in the accent colour, as the empty state's one action.
QPushButton* accentCapsule(const QString& text, std::string_view symbol, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setIcon(symbolIcon(symbol, qColor(Theme::accent)));
    b->setIconSize(QSize(15, 15));
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    // The same accent at three strengths: solid for the text, 25% for the fill and 32% under the
    // pointer.
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 16px; "
                                    "padding: 8px 14px; font-size: 14pt; font-weight: 600; }"
                                    "QPushButton:hover { background: %3; }")
                         .arg(rgba(Theme::accent, 1), rgba(Theme::accent, 0.25), rgba(Theme::accent, 0.32)));
    return b;
}

// No project yet: choose a folder, which becomes the selected project, and
// the launcher opens. Projects but none selected: a new session.
class EmptyState : public QWidget {
public:
    EmptyState(AppStore& store, LauncherSheet::FolderChooser chooser, std::string home, QWidget* parent)
        : QWidget(parent), store_(store), chooser_(std::move(chooser)), home_(std::move(home)) {
        // Read once while building. The view does not follow the project list; syncColumn makes a
        // new one when the list goes from empty to filled or back.
        const bool first = store.projects().empty();
        auto* column = new QVBoxLayout(this);
        column->setSpacing(16);
        column->addStretch();
        auto* icon = new QLabel(this);
        icon->setPixmap(symbolPixmap(first ? "folder.badge.plus" : "airplane.departure", 40,
                                     qColor(Theme::textSecondary), devicePixelRatioF()));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto* title = plainLabel(localized(first ? "empty.firstTitle" : "empty.noSessionTitle"), 16,
                                 qColor(Theme::textPrimary), false, this);
        QFont tf = title->font();
        tf.setWeight(QFont::Medium);
        title->setFont(tf);
        column->addWidget(title, 0, Qt::AlignHCenter);
        auto* desc = plainLabel(localized(first ? "empty.firstDesc" : "empty.noSessionDesc"), 13,
                                qColor(Theme::textSecondary), false, this);
        QFont df = desc->font();
        df.setPointSizeF(13.5);
        desc->setFont(df);
        desc->setAlignment(Qt::AlignHCenter);
        column->addWidget(desc, 0, Qt::AlignHCenter);
        auto* button = first ? accentCapsule(localized("empty.chooseFolder"), "folder.badge.plus", this)
                             : accentCapsule(localized("common.newSession"), "plus.circle.fill", this);
        button->setObjectName(QStringLiteral("emptyStateAction"));
        connect(button, &QPushButton::clicked, this, [this, first] { first ? chooseFolder() : newSession(); });
        column->addWidget(button, 0, Qt::AlignHCenter);
        column->addStretch();
    }

private:
    void chooseFolder() {
        // A supplied chooser replaces the dialog. No folder means the user cancelled, and nothing
        // changes.
        const std::optional<std::string> folder = chooser_ ? chooser_(this) : chooseFolderWithDialog(this, home_);
        if (!folder) return;
        AppStore& store = store_;
        const auto project = addChosenFolder(store, *folder, this);
        if (!project) return;
        // This view goes as the selection changes; only the store from here on.
        store.selectProject(project->id);
        // After the selection, so the launcher opens with the new project already selected.
        store.setPanelShown(AppStore::Panel::launcher, true);
    }
    void newSession() {
        // Drops a pane target left from an earlier request, so the new session is not aimed at it.
        store_.setPendingPane(std::nullopt);
        store_.setPanelShown(AppStore::Panel::launcher, true);
    }

    AppStore& store_;
    LauncherSheet::FolderChooser chooser_;
    std::string home_;
};

// A panel whose view is not built yet: its title and its close button.
class PanelStandIn : public ScrollingPanel {
public:
    PanelStandIn(AppStore& store, const QString& title, const QString& subtitle, QWidget* parent)
        : ScrollingPanel(760, parent) {
        column()->addWidget(new PanelHeader(store, title, subtitle, this));
        column()->addStretch();
    }
};

// Deleted on the next turn: what goes may hold the click being handled.
void retire(QWidget* widget) {
    // Null is accepted because syncColumn retires the old content before the first one exists.
    if (widget == nullptr) return;
    widget->hide();
    // Taking the parent away also takes the widget out of its layout at once, making room for the
    // replacement. It is hidden first, since a widget without a parent is a window of its own.
    widget->setParent(nullptr);
    widget->deleteLater();
}

// Fades `widget` out over `milliseconds`, then retires it.
void fadeOutAndRetire(QWidget* widget, int milliseconds) {
    // Disabled for the whole fade, so clicks and keys no longer act on something that is on its
    // way out.
    widget->setEnabled(false);
    auto* effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    // The animation and the effect belong to the widget, and the widget is the context of the
    // connection. If it is destroyed early, they go with it and the retire step does not run.
    auto* fade = new QPropertyAnimation(effect, "opacity", widget);
    fade->setDuration(milliseconds);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QPropertyAnimation::finished, widget, [widget] { retire(widget); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

SidebarDivider::SidebarDivider(QWidget* parent) : QWidget(parent) {
    setFixedWidth(kWidth);
    setCursor(Qt::SplitHCursor);
    setAttribute(Qt::WA_Hover);
}

void SidebarDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A one-unit line in the middle of a wider grab area: a width of 9 would put it at x = 4.
    p.fillRect(QRectF((kWidth - 1) / 2.0, 0, 1, height()), qColor(Theme::hairline));
}

void SidebarDivider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Global coordinates, because the divider moves with the drag and a local x would shift along
    // with it.
    pressX_ = event->globalPosition().x();
    event->accept();
}

void SidebarDivider::mouseMoveEvent(QMouseEvent* event) {
    if (!pressX_) return QWidget::mouseMoveEvent(event);
    // The distance since the press, not since the last move: pressed at 300, moves to 340 and 350
    // emit 40 and then 50.
    emit dragged(event->globalPosition().x() - *pressX_);
}

void SidebarDivider::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressX_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // The final position goes out before `released`, so the width stored at the end matches where
    // the button came up.
    emit dragged(event->globalPosition().x() - *pressX_);
    pressX_.reset();
    emit released();
}

MainView::MainView(AppStore& store, MainViewSources sources, QWidget* parent)
    : QWidget(parent), store_(store), sources_(std::move(sources)) {
    // makeContent and syncWorktree dereference the service without a check, so one is made here
    // when none was given. This view owns that one.
    if (sources_.worktrees == nullptr) sources_.worktrees = new WorktreeService({}, this);
    sidebarWidth_ = sources_.settings != nullptr ? storedSidebarWidth(*sources_.settings) : MainViewLayout::minSidebarWidth;
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, qColor(Theme::windowBackground));
    setPalette(pal);

    sidebar_ = new SidebarView(store_, sources_.sidebar, this);
    divider_ = new SidebarDivider(this);
    connect(divider_, &SidebarDivider::dragged, this, [this](double translation) {
        // The width at the start of the drag is the base for the whole drag. With 260 at the
        // start, distances of 40 and 50 are both applied to 260; adding them to the current width
        // would count the first 40 twice.
        if (!dragStart_) dragStart_ = sidebarWidth_;
        sidebarWidth_ = MainViewLayout::draggedSidebarWidth(*dragStart_, translation);
        relayout();
    });
    connect(divider_, &SidebarDivider::released, this, [this] {
        // The next drag has to take its base from the width this one ended with.
        dragStart_.reset();
        // Once per drag: the settings keep it only 1 point or more away.
        if (sources_.settings != nullptr) storeSidebarWidth(*sources_.settings, sidebarWidth_);
        emit sidebarWidthCommitted(sidebarWidth_);
    });

    column_ = new QWidget(this);
    auto* columnLayout = new QVBoxLayout(column_);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    column_->setAutoFillBackground(true);
    QPalette cp = column_->palette();
    // The workspace colour is laid over the window colour at its own opacity, which gives the
    // column one fill colour to paint itself with.
    cp.setColor(QPalette::Window, qColor(blended(Theme::windowBackground,
                                                 Color{Theme::workspaceBackground.red, Theme::workspaceBackground.green,
                                                       Theme::workspaceBackground.blue, 1},
                                                 Theme::workspaceBackground.opacity)));
    column_->setPalette(cp);
    if (sources_.servers != nullptr) {
        strip_ = new ServersStrip(store_, *sources_.servers, column_);
        columnLayout->addWidget(strip_);
        // A change in the servers concerns the strip and the gutters, so the column alone is
        // brought up to date.
        connect(sources_.servers, &ServerMonitor::serversChanged, this, &MainView::syncColumn);
    }

    toggle_ = new QToolButton(this);
    toggle_->setAutoRaise(true);
    toggle_->setFixedSize(26, 24);
    // The secondary colour at 70% at rest and the primary one under the pointer. The function is
    // kept in a member so that eventFilter can choose the same inks later.
    auto toggleInk = [](bool hovering) {
        return hovering ? qColor(Theme::textPrimary) : qColor(Color{Theme::textSecondary.red, Theme::textSecondary.green,
                                                                    Theme::textSecondary.blue, 0.7});
    };
    toggle_->setIcon(symbolIcon("sidebar.leading", toggleInk(false)));
    toggle_->setIconSize(QSize(15, 15));
    toggle_->setCursor(Qt::PointingHandCursor);
    // A click on the toggle leaves the keyboard with whatever had it, such as a terminal.
    toggle_->setFocusPolicy(Qt::NoFocus);
    toggle_->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 6px; background: transparent; }"
                                          "QToolButton:hover { background: rgba(255, 255, 255, 0.09); }"));
    // Changes the store alone; the sidebar itself is shown or hidden by sync.
    connect(toggle_, &QToolButton::clicked, this, [this] { store_.setSidebarHidden(!store_.sidebarHidden()); });
    // The style sheet changes the background on hover but not the icon, so the icon is swapped in
    // eventFilter.
    toggle_->installEventFilter(this);
    toggleInk_ = toggleInk;

    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Works wherever the focus is in the window. sync switches the shortcut off when Escape should
    // not close panels, and the key then goes to the focused widget.
    escape_->setContext(Qt::WindowShortcut);
    connect(escape_, &QShortcut::activated, this, [this] { store_.closeOverlays(); });

    // The panels, the sidebar's visibility and the selected project.
    for (auto signal : {&AppStore::overlayChanged, &AppStore::selectionChanged, &AppStore::projectsChanged}) {
        connect(&store_, signal, this, &MainView::sync);
    }
    // Nothing has been signalled yet, so the first content, visibility and geometry are set by
    // this direct call.
    sync();
}

MainView::~MainView() {
    // The palette and the sheets read the store: they go first.
    delete palette_.data();
    // The launcher and the worktree sheet are children of the window, not of this view, so they
    // would not be deleted along with it. Deleting an empty pointer does nothing.
    delete launcher_.data();
    delete worktreeSheet_.data();
}

CommandPalette* MainView::commandPalette() const { return palette_; }
LauncherSheet* MainView::launcher() const { return launcher_; }
QDialog* MainView::worktreeSheet() const { return worktreeSheet_; }

// Null while a panel or the empty state fills the column.
WorkspaceView* MainView::workspace() const { return qobject_cast<WorkspaceView*>(contentWidget_.data()); }

// Covers the panels that fill the column. The palette, tour, launcher and worktree flags are left
// out because those lie above it and have sync steps of their own.
MainViewLayout::PanelFlags MainView::panelFlags() const {
    MainViewLayout::PanelFlags f;
    f.settings = store_.isPanelShown(AppStore::Panel::settings);
    f.config = store_.isPanelShown(AppStore::Panel::config);
    f.quota = store_.isPanelShown(AppStore::Panel::quota);
    f.shipped = store_.isPanelShown(AppStore::Panel::shipped);
    f.servers = store_.isPanelShown(AppStore::Panel::servers);
    f.discover = store_.isPanelShown(AppStore::Panel::discover);
    f.diff = store_.isPanelShown(AppStore::Panel::diff);
    f.history = store_.isPanelShown(AppStore::Panel::history);
    f.cost = store_.isPanelShown(AppStore::Panel::cost);
    return f;
}

// Builds a new sidebar so that its texts are made afresh. The new one is put directly under the
// old one in the stacking order, which keeps it below the divider, the toggle and any overlay. The
// closing sync then applies the hidden state, the enabled state and the geometry.
void MainView::retranslate() {
    SidebarView* old = sidebar_;
    sidebar_ = new SidebarView(store_, sources_.sidebar, this);
    sidebar_->stackUnder(old);
    old->hide();
    old->deleteLater();
    sidebar_->show();
    sync();
}

// Can run after any store change, since the steps it calls make or remove a widget only where the
// flag and the widget disagree. The overlay steps come before the Escape and keyboard lines, which
// read the pointers those steps set or clear.
void MainView::sync() {
    const bool hidden = store_.sidebarHidden();
    sidebar_->setVisible(!hidden);
    divider_->setVisible(!hidden);
    toggle_->setToolTip(localized(hidden ? "sidebar.show" : "sidebar.hide") + QStringLiteral(" (Ctrl+Shift+B)"));
    if (QWidget* w = window(); w != nullptr && w->isWindow()) {
        const auto min = MainViewLayout::minimumWindowSize(hidden);
        w->setMinimumSize(min.width, min.height);
    }
    syncColumn();
    syncPalette();
    syncTour();
    syncLauncher();
    syncWorktree();
    escape_->setEnabled(MainViewLayout::escapeClosesPanels(store_.isOverlayShown(), palette_ != nullptr,
                                                           tour_ != nullptr));
    // Under the palette or the tour nothing takes the keyboard: a pane
    // refreshed by a change of the store would take it back otherwise.
    const bool covered = palette_ != nullptr || tour_ != nullptr;
    // Disabling takes the focus away from a pane. The palette and the tour are children of this
    // view rather than of the sidebar or column, so they stay enabled.
    sidebar_->setEnabled(!covered);
    column_->setEnabled(!covered);
    // Gives the keyboard back to the palette's field if a change of the store moved it, and leaves
    // a field that already has it undisturbed.
    if (palette_ && !palette_->field()->hasFocus()) palette_->field()->setFocus(Qt::OtherFocusReason);
    relayout();
}

QWidget* MainView::makeContent(Content content) {
    if (const auto panel = panelOf(content)) {
        if (sources_.panels != nullptr && sources_.panels->has(*panel)) {
            if (QWidget* view = sources_.panels->create(*panel, column_)) return view;
        }
        const auto [title, subtitle] = panelTitles(content);
        return new PanelStandIn(store_, title, subtitle, column_);
    }
    if (content == Content::workspace) {
        // The project id is dereferenced, so workspace content may be asked for only with a
        // project selected; syncColumn passes that condition to columnContent.
        return new WorkspaceView(store_, *store_.selectedProjectID(), *sources_.worktrees, paneLeafFactory(store_), column_);
    }
    return new EmptyState(store_, sources_.sidebar.chooseFolder, sources_.home, column_);
}

void MainView::syncColumn() {
    const bool hasProject = store_.selectedProject() != nullptr;
    const Content content = MainViewLayout::columnContent(panelFlags(), hasProject);
    // The project counts for the workspace alone. With a panel open this stays empty, so selecting
    // another project does not rebuild the panel.
    const std::optional<Uuid> project = content == Content::workspace ? store_.selectedProjectID() : std::nullopt;
    const bool hadProjects = !store_.projects().empty();
    // Rebuilding ends whatever state the view holds, so it happens only on a real difference. For
    // the empty state that includes the first project appearing: going from 0 to 1 projects with
    // none selected changes its text and its button.
    const bool same = contentWidget_ && content == content_ && project == contentProject_ &&
                      (content != Content::emptyState || hadProjects == contentHadProjects_);
    if (!same) {
        // A panel replaces the workspace: its panes go, their terminals
        // detach and the processes run on; closing it builds them again.
        retire(contentWidget_.data());
        content_ = content;
        contentProject_ = project;
        contentHadProjects_ = hadProjects;
        contentWidget_ = makeContent(content);
        column_->layout()->addWidget(contentWidget_);
        contentWidget_->show();
    }
    // The strip shows only over the workspace, with servers of its project.
    if (strip_ != nullptr) strip_->refresh();
    // Asked after the refresh above, so the answer reflects the current project and servers.
    const bool stripShown = strip_ != nullptr && !store_.isOverlayShown() && strip_->hasServers();
    if (strip_ != nullptr) strip_->setVisible(stripShown);
    // Worked out on each call, not just after a rebuild: the sidebar or the strip can appear or go
    // while the content stays the same.
    const auto gutters = MainViewLayout::titlebarGutters(store_.sidebarHidden(), store_.isOverlayShown(), stripShown);
    if (strip_ != nullptr) strip_->setTitlebarGutter(gutters.strip);
    if (WorkspaceView* w = workspace()) w->bar()->setTitlebarGutter(gutters.content);
    column_->layout()->setContentsMargins(
        0, qRound(MainViewLayout::contentTopPadding(store_.sidebarHidden(), store_.isOverlayShown())), 0, 0);
}

void MainView::syncPalette() {
    const bool shown = store_.isPanelShown(AppStore::Panel::palette);
    if (shown && !palette_) {
        palette_ = new CommandPalette(store_, this);
    } else if (!shown && palette_) {
        CommandPalette* old = palette_;
        // Cleared before retiring, because the widget lives on until the event loop deletes it.
        // The rest of this sync must already see no palette, or the sidebar and column would stay
        // disabled.
        palette_.clear();
        retire(old);
    }
}

void MainView::syncTour() {
    const bool shown = store_.isPanelShown(AppStore::Panel::welcome);
    if (shown && !tour_) {
        // A copy, so the defaults filled in here do not alter the sources kept for the next
        // opening. A supplied tools service is kept; the store is replaced by this view's own in
        // any case.
        WelcomeTourSources tourSources = sources_.tour;
        if (!tourSources.tools) tourSources.tools = sources_.sidebar.tools;
        tourSources.store = &store_;
        // Finishing does not remove the widget directly: finishTour clears the store's flag, and
        // the branch below then takes the tour down.
        tour_ = new WelcomeTour(std::move(tourSources), [this] { finishTour(); }, this);
        tour_->setGeometry(rect());
        tour_->show();
        tour_->raise();
        tour_->setFocus(Qt::OtherFocusReason);
    } else if (!shown && tour_) {
        // It fades out over what it covered, no longer taking keys or clicks.
        WelcomeTour* old = tour_;
        // Cleared at the start of the fade, not at its end, so the panes below can be used again
        // while the old tour is still fading. relayout also stops resizing and raising it.
        tour_.clear();
        fadeOutAndRetire(old, 220);
    }
}

void MainView::syncLauncher() {
    const bool shown = store_.isPanelShown(AppStore::Panel::launcher);
    if (shown && !launcher_) {
        launcher_ = new LauncherSheet(store_, sources_.sidebar.tools, sources_.sidebar.chooseFolder, window(),
                                      sources_.terminalFont ? sources_.terminalFont->family() : std::nullopt, sources_.home);
        connect(launcher_, &LauncherSheet::closed, this, [this] {
            // However it closed, no pane target outlives it.
            store_.setPendingPane(std::nullopt);
            if (LauncherSheet* sheet = launcher_) {
                // Emptied before the flag is cleared below. Clearing the flag leads back into
                // syncLauncher, which would otherwise reject a sheet that is already closing. The
                // deletion waits because the sheet is still sending this signal.
                launcher_.clear();
                sheet->deleteLater();
            }
            // Already false when the store asked for the closing; true when the user closed the
            // sheet.
            if (store_.isPanelShown(AppStore::Panel::launcher)) store_.setPanelShown(AppStore::Panel::launcher, false);
        });
        launcher_->open();
        // The keyboard goes to the sheet, whatever held it in the window.
        launcher_->raise();
        launcher_->activateWindow();
    } else if (!shown && launcher_) {
        // The cleanup is left to the closed handler above, so both ways of closing share it.
        launcher_->reject();
    }
}

void MainView::syncWorktree() {
    // The sheet is made for the selected project; without one it is empty.
    // The listed dev servers' ports count as taken.
    const bool shown = store_.isPanelShown(AppStore::Panel::worktree);
    if (shown && !worktreeSheet_) {
        QDialog* sheet = nullptr;
        if (const Project* project = store_.selectedProject()) {
            // The agents the tools service found; a tool still being looked
            // for is neither offered nor called missing.
            QPointer<ToolsManager> tools = sources_.sidebar.tools;
            WorktreeSheet::AgentCheck installed;
            if (tools) {
                installed = [tools](SessionKind kind) -> std::optional<bool> {
                    // Three answers are possible. Without a tools service any more, or for a kind
                    // that has no tool, it is true. A tool not listed yet or still being checked
                    // gives no value. Otherwise it is true or false by whether the tool is
                    // installed.
                    const AgentTool* tool = AgentTool::forKind(kind);
                    if (!tools || tool == nullptr) return true;
                    const auto it = tools->states().find(tool->id);
                    if (it == tools->states().end() || it->second.state == ToolState::Case::checking) return std::nullopt;
                    return it->second.state == ToolState::Case::installed;
                };
            }
            // Guarded, because the sheet keeps the function and may ask after the monitor is gone;
            // the answer is then an empty set.
            QPointer<ServerMonitor> servers = sources_.servers;
            auto takenPorts = [servers] { return servers ? servers->ports() : std::unordered_set<int>{}; };
            auto* taskSheet =
                new WorktreeSheet(store_, *project, *sources_.worktrees, sources_.home, takenPorts, installed, window());
            // A check may finish while the sheet is open, so the agents it offers are refreshed on
            // each change of state.
            if (tools) connect(tools, &ToolsManager::statesChanged, taskSheet, &WorktreeSheet::refreshAgents);
            sheet = taskSheet;
        } else {
            // The blank dialog goes through the same finished handler, so closing it clears the
            // panel flag as well.
            sheet = new QDialog(window());
            sheet->setFixedSize(540, 520);
        }
        sheet->setWindowModality(Qt::WindowModal);
        worktreeSheet_ = sheet;
        // QDialog sends this after both accepting and rejecting, which makes it the one place for
        // cleanup. The pointer is emptied before the flag, so the sync that follows does not
        // reject the sheet again, and it is left alone if it already holds another sheet.
        connect(sheet, &QDialog::finished, this, [this, sheet] {
            if (worktreeSheet_ == sheet) worktreeSheet_.clear();
            sheet->deleteLater();
            if (store_.isPanelShown(AppStore::Panel::worktree)) store_.setPanelShown(AppStore::Panel::worktree, false);
        });
        sheet->open();
    } else if (!shown && worktreeSheet_) {
        worktreeSheet_->reject();
    }
}

void MainView::checkTour() {
    // Without settings there is no way to know whether the tour was seen, so it is not opened.
    if (sources_.settings == nullptr) return;
    const auto seen = sources_.settings->intValue(QString::fromUtf8(kTourSeenKey));
    if (MainViewLayout::tourDue(seen ? std::optional<std::int64_t>(*seen) : std::nullopt)) {
        store_.setPanelShown(AppStore::Panel::welcome, true);
    }
}

// The version is recorded before the tour closes, so a later checkTour compares against this one.
// Without settings the tour still closes but leaves no record.
void MainView::finishTour() {
    if (sources_.settings != nullptr) {
        sources_.settings->setValue(QString::fromUtf8(kTourSeenKey), qint64(MainViewLayout::tourVersion));
        sources_.settings->sync();
    }
    store_.setPanelShown(AppStore::Panel::welcome, false);
}

void MainView::relayout() {
    const bool hidden = store_.sidebarHidden();
    // Rounded once and used for both the sidebar and the divider, so no gap or overlap can appear
    // between them: 240.6 gives a sidebar 241 wide and a divider that starts at 241.
    const int sidebar = hidden ? 0 : qRound(sidebarWidth_);
    int x = 0;
    if (!hidden) {
        sidebar_->setGeometry(0, 0, sidebar, height());
        divider_->setGeometry(sidebar, 0, SidebarDivider::kWidth, height());
        x = sidebar + SidebarDivider::kWidth;
    }
    // The column takes what is left. In a window narrower than the sidebar and divider the width
    // stops at 0 instead of going negative.
    column_->setGeometry(x, 0, std::max(0, width() - x), height());
    toggle_->move(qRound(MainViewLayout::sidebarToggleLeading(hidden, sidebarWidth_)), 9);
    // Raised from lowest to highest: the toggle lies over the sidebar and column, the palette over
    // the toggle, and the tour over everything in this view.
    toggle_->raise();
    if (palette_) palette_->raise();
    if (tour_) {
        tour_->setGeometry(rect());
        tour_->raise();
    }
}

bool MainView::eventFilter(QObject* watched, QEvent* event) {
    // The toggle brightens under the pointer.
    if (watched == toggle_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        toggle_->setIcon(symbolIcon("sidebar.leading", toggleInk_(event->type() == QEvent::Enter)));
    }
    // The event is passed on, so the button still gets its own hover handling.
    return QWidget::eventFilter(watched, event);
}

void MainView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void MainView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window can be shown again after being hidden, and the tour check belongs to the first
    // showing alone.
    if (shownOnce_) return;
    shownOnce_ = true;
    // After the show has finished, as the window's other start-up steps.
    QMetaObject::invokeMethod(this, &MainView::checkTour, Qt::QueuedConnection);
}

}  // namespace orvane
