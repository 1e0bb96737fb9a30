/*
 * Stacks a header, a scrolling project list, a navigation section and a bottom bar, and redraws
 * them from the store's signals. Project sections start unbuilt under a hidden holder and are
 * built once their project has sessions or they come near the viewport; the layout then holds the
 * built ones, with fixed gaps standing for the rest. The lists of order and folding and the
 * placeholder heights have to be current before heights are computed, which is the order
 * refreshProjects keeps. Navigation widgets are replaced only when their computed layout changes.
 * Clicks only ask the store; the active look is read back from it on a refresh.
 */
#include "app/sidebar/sidebar_view.hpp"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "app/agents/tools_manager.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/sidebar/nav_row.hpp"
#include "app/sidebar/project_section.hpp"
#include "app/sidebar/sidebar_style.hpp"
#include "app/store/app_store.hpp"
#include "app/store/live_value.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/orvane_mark.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "core/model/project.hpp"
#include "core/model/theme.hpp"
#include "core/sidebar/nav_texts.hpp"
#include "core/sidebar/overlay_toggle.hpp"
#include "core/sidebar/project_header.hpp"
#include "core/sidebar/section_band.hpp"

namespace orvane {

using sidebar::localized;

namespace {


// There is no default case here or in the three switches below, so a compiler that warns about
// unhandled enumerators points at each of them when an item is added.
AppStore::Panel panelOf(NavItem item) {
    switch (item) {
        case NavItem::discover: return AppStore::Panel::discover;
        case NavItem::shipped: return AppStore::Panel::shipped;
        case NavItem::quota: return AppStore::Panel::quota;
        case NavItem::servers: return AppStore::Panel::servers;
        case NavItem::diff: return AppStore::Panel::diff;
        case NavItem::history: return AppStore::Panel::history;
        case NavItem::cost: return AppStore::Panel::cost;
    }
    return AppStore::Panel::discover;
}

// The row's title; the weekly report's name is the same in every language.
QString titleOf(NavItem item) {
    switch (item) {
        case NavItem::discover: return localized("sidebar.discover");
        case NavItem::shipped: return QStringLiteral("Shipped");
        case NavItem::quota: return localized("sidebar.quota");
        case NavItem::servers: return localized("sidebar.servers");
        case NavItem::diff: return localized("sidebar.diff");
        case NavItem::history: return localized("sidebar.history");
        case NavItem::cost: return localized("sidebar.cost");
    }
    return {};
}

QString subtitleOf(NavItem item) {
    switch (item) {
        case NavItem::discover: return localized("sidebar.discoverSub");
        case NavItem::shipped: return localized("sidebar.shippedSub");
        // The subtitle for a quota without gauges; refreshLiveRows sets it again once it knows
        // whether any window is shown.
        case NavItem::quota: return localized(quotaSubtitleKey(false));
        case NavItem::servers: return localized("sidebar.serversSub");
        case NavItem::diff: return localized("sidebar.diffSub");
        case NavItem::history: return localized("sidebar.historySub");
        case NavItem::cost: return localized("sidebar.costSub");
    }
    return {};
}

// Suffix of the object names, as in "navRow.quota", so it is not localized and a lookup by name
// works in every language.
const char* nameOf(NavItem item) {
    switch (item) {
        case NavItem::discover: return "discover";
        case NavItem::shipped: return "shipped";
        case NavItem::quota: return "quota";
        case NavItem::servers: return "servers";
        case NavItem::diff: return "diff";
        case NavItem::history: return "history";
        case NavItem::cost: return "cost";
    }
    return "";
}

QToolButton* barButton(const char* name, const QString& tooltip, int iconSize, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tooltip);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    return button;
}

// Accent while its panel is open; the state is kept as a property as well,
// so that it can be read back without looking at pixels.
void setAccented(QToolButton* button, const char* symbol, bool accented) {
    // An unset property reads as false, so without the isValid check a button that starts
    // unaccented would return here and never get its first icon.
    if (button->property("accented").isValid() && button->property("accented").toBool() == accented) return;
    button->setProperty("accented", accented);
    button->setIcon(symbolIcon(symbol, qColor(accented ? Theme::accent : Theme::textSecondary)));
}

// Blocks in a modal dialog; cancelling gives no value. encodeName turns the path into the bytes
// the file system uses, which is the form the store is given.
std::optional<std::string> chooseFolderWithDialog(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, localized("common.add"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

// The hairline over the navigation section.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), sidebar::withOpacity(Theme::hairline, Theme::hairline.opacity));
    }
};

// The bottom bar's faint band.
class BottomBar : public QWidget {
public:
    explicit BottomBar(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // 255 * 0.03 is 7.65, rounded to an alpha of 8.
        p.fillRect(rect(), QColor(255, 255, 255, qRound(255 * 0.03)));
    }
};

}  // namespace

// Widgets are made first, then the connections, then one refresh() fills everything in. The order
// matters: refresh() uses the buttons, the list and the navigation column, and those pointers have
// no initial value in the class.
SidebarView::SidebarView(AppStore& store, SidebarSources sources, QWidget* parent)
    : QWidget(parent), store_(store), sources_(std::move(sources)) {
    setObjectName(QStringLiteral("sidebar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(buildHeader());

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("projectScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Made without a parent; setWidget below hands it to the scroll area, which then owns it.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("projectScrollContent"));
    content->setStyleSheet(QStringLiteral("#projectScrollContent { background: transparent; }"));
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    list_ = new QWidget(content);
    list_->setObjectName(QStringLiteral("projectList"));
    listColumn_ = new QVBoxLayout(list_);
    listColumn_->setContentsMargins(10, 0, 10, 12);
    listColumn_->setSpacing(10);

    heading_ = new QWidget(list_);
    heading_->setObjectName(QStringLiteral("projectsHeading"));
    auto* headingRow = new QHBoxLayout(heading_);
    headingRow->setContentsMargins(8, 0, 8, 0);
    headingRow->setSpacing(6);
    auto* headingLabel = new QLabel(localized("sidebar.projects"), heading_);
    headingLabel->setTextFormat(Qt::PlainText);
    QFont headingFont = pixelFont(9.5, QFont::DemiBold);
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    headingLabel->setFont(headingFont);
    headingLabel->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(sidebar::withOpacity(Theme::textSecondary, 0.65))));
    headingRow->addWidget(headingLabel);
    headingRow->addStretch(1);
    foldAll_ = barButton("foldAllButton", localized("sidebar.collapseAll"), 10, heading_);
    foldAll_->setFixedSize(18, 16);
    // The state is read at the click, so the button always asks for the opposite of what the store
    // holds then.
    connect(foldAll_, &QToolButton::clicked, this,
            [this] { store_.setAllProjectsCollapsed(!store_.allProjectsCollapsed()); });
    headingRow->addWidget(foldAll_);
    // The heading is item 0 of the column for good: placeList clears and refills only what follows
    // it.
    listColumn_->addWidget(heading_);

    contentColumn->addWidget(list_);
    // A child of the view but in no layout, so the sections waiting in it take up no room and are
    // still deleted with the view.
    unbuilt_ = new QWidget(this);
    unbuilt_->hide();
    // Takes the spare height, so a short list stays at the top instead of being spread out.
    contentColumn->addStretch(1);
    scroll_->setWidget(content);
    column->addWidget(scroll_, 1);
    // Scrolled to, or uncovered by a fold above: built before it paints.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &SidebarView::buildSectionsInView);
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &SidebarView::buildSectionsInView);

    column->addWidget(new Hairline(this));
    navSection_ = new QWidget(this);
    navSection_->setObjectName(QStringLiteral("navSection"));
    navColumn_ = new QVBoxLayout(navSection_);
    navColumn_->setContentsMargins(10, 10, 10, 14);
    navColumn_->setSpacing(4);
    column->addWidget(navSection_);

    column->addWidget(buildBottomBar());

    // A session's own change redraws its project's section alone.
    for (auto signal : {&AppStore::projectsChanged, &AppStore::selectionChanged, &AppStore::overlayChanged}) {
        connect(&store_, signal, this, &SidebarView::refresh);
    }
    connect(&store_, &AppStore::layoutChanged, this, &SidebarView::refresh);
    connect(&store_, &AppStore::sessionChanged, this, &SidebarView::refreshSessionProject);
    // The sources are not owned and may go before the view does. Clearing the pointer on destroyed
    // makes later refreshes take the null path, where both tools count as not connected.
    if (sources_.tools) {
        connect(sources_.tools, &ToolsManager::statesChanged, this, &SidebarView::refreshNavigation);
        connect(sources_.tools, &ToolsManager::authStatesChanged, this, &SidebarView::refreshNavigation);
        connect(sources_.tools, &QObject::destroyed, this, [this] {
            sources_.tools = nullptr;
            refreshNavigation();
        });
    }
    if (sources_.quotaWindows) {
        connect(sources_.quotaWindows, &LiveQuotaWindows::changed, this, &SidebarView::refreshLiveRows);
        connect(sources_.quotaWindows, &QObject::destroyed, this, [this] { sources_.quotaWindows = nullptr; });
    }
    // The loop runs over the addresses of the two members, so each handler clears its own one. The
    // address stays good for as long as the connection, since the view that holds the members is
    // also the connection's context.
    for (LiveNumber** number : {&sources_.weekHours, &sources_.serverCount}) {
        if (*number == nullptr) continue;
        connect(*number, &LiveNumber::changed, this, &SidebarView::refreshLiveRows);
        connect(*number, &QObject::destroyed, this, [number] { *number = nullptr; });
    }
    refresh();
}

SidebarView::~SidebarView() {
    // Before the children go: a rename open in one of them is dropped, and
    // nothing that happens on the way out reaches this half-destroyed view.
    store_.disconnect(this);
    for (auto& [id, section] : sections_) {
        // header() is asked for only on a built section, here as in measurePlaceholder.
        if (section->isBuilt()) section->header()->cancelRename();
    }
}

QWidget* SidebarView::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("sidebarHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 30, 18, 14);
    row->setSpacing(8);
    auto* mark = new QLabel(header);
    mark->setFixedSize(17, 17);
    mark->setPixmap(QPixmap::fromImage(orvaneMarkImage(17, devicePixelRatioF())));
    row->addWidget(mark);
    // The product's name, the same in every language.
    auto* name = new QLabel(QStringLiteral("Orvane"), header);
    name->setFont(pixelFont(13, QFont::DemiBold));
    name->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(qColor(Theme::textPrimary))));
    row->addWidget(name);
    row->addStretch(1);
    return header;
}

QWidget* SidebarView::buildBottomBar() {
    auto* bar = new BottomBar(this);
    bar->setObjectName(QStringLiteral("bottomBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);

    addProject_ = barButton("addProjectButton", localized("sidebar.addProject"), 14, bar);
    addProject_->setIcon(symbolIcon("folder.badge.plus", qColor(Theme::textSecondary)));
    connect(addProject_, &QToolButton::clicked, this, &SidebarView::addProjectFromChooser);
    row->addWidget(addProject_);

    // This button and the config button get no icon here: refresh() gives them one through
    // setAccented, according to whether their panel is open.
    settings_ = barButton("settingsButton", localized("sidebar.settings"), 14, bar);
    connect(settings_, &QToolButton::clicked, this, [this] {
        // The callbacks ask whether the panel is shown, close the overlays and show or hide the
        // panel. They read the store when the click comes, not when the bar is built.
        toggleOverlay([this] { return store_.isPanelShown(AppStore::Panel::settings); },
                      [this] { store_.closeOverlays(); },
                      [this](bool shown) { store_.setPanelShown(AppStore::Panel::settings, shown); });
    });
    row->addWidget(settings_);

    config_ = barButton("configButton", localized("sidebar.config"), 14, bar);
    connect(config_, &QToolButton::clicked, this, [this] {
        toggleOverlay([this] { return store_.isPanelShown(AppStore::Panel::config); },
                      [this] { store_.closeOverlays(); },
                      [this](bool shown) { store_.setPanelShown(AppStore::Panel::config, shown); });
    });
    row->addWidget(config_);
    row->addStretch(1);

    // Ctrl+Shift+N belongs to the menus' one New Session action: a second
    // action on the same key would make Qt fire neither.
    newSession_ = barButton("newSessionButton", localized("sidebar.newSession"), 16, bar);
    newSession_->setIcon(symbolIcon("plus.circle.fill", qColor(Theme::accent)));
    // Only ever opens the launcher, unlike the two toggles before it.
    connect(newSession_, &QToolButton::clicked, this, [this] { store_.setPanelShown(AppStore::Panel::launcher, true); });
    row->addWidget(newSession_);
    return bar;
}

Date SidebarView::now() const { return sources_.now ? sources_.now() : std::chrono::system_clock::now(); }

// Runs for every change of projects, selection, overlay or layout, so each step first checks
// whether it has work: sections are added or dropped only when the ids differ, navigation is
// rebuilt only for a new layout, and icons are set only for a new state.
void SidebarView::refresh() {
    refreshProjects();
    refreshNavigation();
    setAccented(settings_, "gearshape", store_.isPanelShown(AppStore::Panel::settings));
    setAccented(config_, "slider.horizontal.3", store_.isPanelShown(AppStore::Panel::config));
}

// Each step needs the one before: drop the sections of removed projects, create the new ones,
// renew the order and the folding, measure the placeholder, build what has sessions or is near the
// view, then place the list once.
void SidebarView::refreshProjects() {
    const auto& projects = store_.projects();
    std::vector<Uuid> ids;
    ids.reserve(projects.size());
    for (const Project& p : projects) ids.push_back(p.id);
    // The same projects in the same order (a fold, a rename) leave the
    // sections as they are.
    const std::set<Uuid> present = ids == order_ ? std::set<Uuid>{} : std::set<Uuid>(ids.begin(), ids.end());
    // With unchanged ids the set above is left empty, and every section would look removed; the
    // ids != order_ test in the condition keeps the loop from running then.
    for (auto it = sections_.begin(); ids != order_ && it != sections_.end();) {
        if (!present.contains(it->first)) {
            // The last plan names a section that is going away. Clearing it makes placeList see a
            // difference and lay out the remaining sections afresh.
            listColumn_->removeWidget(it->second);
            placed_.clear();
            it->second->hide();
            // Later: the removal may come from this section's own menu.
            it->second->deleteLater();
            it = sections_.erase(it);
        } else {
            ++it;
        }
    }
    if (ids != order_) {
        for (const Uuid& id : ids) {
            if (sections_.contains(id)) continue;
            auto* section = new ProjectSection(store_, id, sources_.dragSource, unbuilt_);
            // A built section moves from the hidden holder into the list. Outside a batch, as when
            // refreshSessionProject builds one, it has to be placed at once; in a batch the caller
            // places the list at its end.
            connect(section, &ProjectSection::built, this, [this, section] {
                section->setParent(list_);
                if (!batching_) placeList();
            });
            sections_[id] = section;
        }
        // Replaced only now, because the comparisons above need the old order to tell whether
        // anything changed.
        order_ = ids;
        ordered_.clear();
        for (const Uuid& id : order_) ordered_.push_back(sections_[id]);
    }
    // Refilled on every refresh, since a fold changes no id and so skips the block above. Index i
    // means the same project in order_, ordered_ and folded_.
    folded_.assign(order_.size(), false);
    for (std::size_t i = 0; i < order_.size(); ++i) folded_[i] = store_.collapsedProjects().contains(order_[i]);
    // Set before the measuring, whose probe is built too and would otherwise place the list with
    // placeholder heights not known yet.
    batching_ = true;
    // Tried again at each refresh until there is a project without sessions to measure.
    if (!placeholderMeasured_) placeholderMeasured_ = measurePlaceholder();
    // A project's sessions make its section's height its own: built.
    const std::set<Uuid> withSessions = projectsWithSessions();
    for (auto& [id, section] : sections_) {
        if (withSessions.contains(id)) section->build();
        section->refresh();
    }

    list_->setVisible(!ids.empty());
    foldAll_->setVisible(showsFoldAll(ids.size()));
    const std::string symbol(orvane::foldAllSymbol(store_.allProjectsCollapsed()));
    if (symbol != foldAllSymbol_) {
        foldAllSymbol_ = symbol;
        foldAll_->setIcon(symbolIcon(symbol, sidebar::withOpacity(Theme::textSecondary, 0.8)));
    }
    // Still inside the batch, so this only builds; the one placeList below covers these sections
    // and those built above.
    buildSectionsInView();
    batching_ = false;
    placeList();
}

// In the order of ordered_, without the spacing between sections, which buildSectionsInView passes
// on separately.
std::vector<int> SidebarView::sectionHeights() const {
    std::vector<int> heights(ordered_.size());
    for (std::size_t i = 0; i < ordered_.size(); ++i) {
        heights[i] = ordered_[i]->isBuilt() ? ordered_[i]->sizeHint().height()
                                             : folded_[i] ? placeholder_.folded : placeholder_.open;
    }
    return heights;
}

// Works out the wanted sequence first and touches the layout only if it differs. If a folded
// placeholder measured 30, three folded unbuilt sections between two built ones would become one
// gap of 3 * (30 + 10) = 120; the layout's own spacing of 10 between the built ones makes up the
// full 130.
void SidebarView::placeList() {
    std::vector<std::pair<ProjectSection*, int>> plan;
    const int spacing = listColumn_->spacing();
    int gap = 0;
    for (std::size_t i = 0; i < ordered_.size(); ++i) {
        ProjectSection* s = ordered_[i];
        if (!s->isBuilt()) {
            // A gap takes no spacing of its own: the spacing of each section
            // it stands for is in it.
            gap += (folded_[i] ? placeholder_.folded : placeholder_.open) + spacing;
            continue;
        }
        if (gap > 0) plan.emplace_back(nullptr, gap);
        gap = 0;
        plan.emplace_back(s, 0);
    }
    if (gap > 0) plan.emplace_back(nullptr, gap);
    // Built sections stand in the plan with height 0, so one that grows or shrinks leaves the plan
    // equal, and the Qt layout follows its new size without being refilled.
    if (plan == placed_) return;
    // Deleting what takeAt returns frees the layout items only; the section widgets live on and
    // are added again below. Index 0, the heading, is left alone.
    placed_ = plan;
    while (listColumn_->count() > 1) delete listColumn_->takeAt(1);
    for (const auto& [section, height] : plan) {
        if (section != nullptr) {
            listColumn_->addWidget(section);
        } else {
            listColumn_->addSpacerItem(new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed));
        }
    }
}

// A set, so a project with several sessions counts once.
std::set<Uuid> SidebarView::projectsWithSessions() const {
    std::set<Uuid> out;
    for (const SessionController* s : store_.sessions()) out.insert(s->projectID());
    return out;
}

// Needs order_ and sections_ filled. With a header of 30, a layout spacing of 4 and an empty
// session area of 26, folded becomes 30 and open 30 + 4 + 26 = 60. The probe is a real section of
// the list and stays in use afterwards.
bool SidebarView::measurePlaceholder() {
    const std::set<Uuid> withSessions = projectsWithSessions();
    for (const Uuid& id : order_) {
        if (withSessions.contains(id)) continue;
        ProjectSection* probe = sections_[id];
        probe->build();
        const int header = probe->header()->sizeHint().height();
        placeholder_.folded = header;
        placeholder_.open = header + probe->layout()->spacing() + probe->sessionArea()->sizeHint().height();
        return true;
    }
    return false;
}

// Runs on scrolling, on a changed scroll range, on resizing and at the end of refreshProjects.
// Heights of unbuilt sections are placeholders, so building may shift what lies below; if that
// changes the scroll range, this runs again.
void SidebarView::buildSectionsInView() {
    if (order_.empty()) return;
    const std::vector<int> heights = sectionHeights();
    int top = 0;
    int height = scroll_->viewport()->height();
    if (scroll_->isVisible() && height > 0) {
        top = scroll_->verticalScrollBar()->value();
    } else {
        // top stays 0 here, so the band covers the first two screen heights, or 2000 when no
        // screen is known.
        QScreen* screen = this->screen();
        height = screen != nullptr ? screen->availableGeometry().height() : 1000;
    }
    // The columns have no top margin, so the first section starts one heading and one spacing
    // below the top of the scrolled content.
    const int offset = heading_->sizeHint().height() + listColumn_->spacing();
    // With a viewport of 600 scrolled to 1500 the band runs from 900 to 2700; scrolled to 0 it
    // runs from 0 to 1200, the lower end being held at zero.
    const SectionRange range =
        sectionsInBand(heights, offset, listColumn_->spacing(), std::max(0, top - height), top + 2 * height);
    // The old value is put back instead of false: called from refreshProjects, this must leave the
    // outer batch open. Only the outermost caller places the list.
    const bool batch = batching_;
    batching_ = true;
    for (std::size_t i = range.first; i < range.end; ++i) ordered_[i]->build();
    batching_ = batch;
    if (!batching_) placeList();
}

// A session the store no longer knows, or one whose project has no section, is passed over.
void SidebarView::refreshSessionProject(const Uuid& sessionID) {
    SessionController* s = store_.sessionWithID(sessionID);
    if (s == nullptr) return;
    auto it = sections_.find(s->projectID());
    if (it == sections_.end()) return;
    // Built even when far from the view, because with a session the placeholder height no longer
    // fits the section.
    it->second->build();
    it->second->refresh();
}

// Decides between full rows and the compact strip from the height, the connected tools and whether
// a project is selected, then brings active marks and live values up to date.
void SidebarView::refreshNavigation() {
    NavInputs in;
    in.sidebarHeight = height_;
    in.claudeConnected = sources_.tools && sources_.tools->isConnected(SessionKind::claude);
    in.codexConnected = sources_.tools && sources_.tools->isConnected(SessionKind::codex);
    in.projectSelected = store_.selectedProject() != nullptr;
    const NavLayout layout = navigationLayout(in);
    // navBuilt_ forces the first build: the first layout could equal the default nav_, and the
    // section would stay empty.
    if (!navBuilt_ || layout != nav_) {
        nav_ = layout;
        rebuildNavigation();
    }
    // Done even when the layout is the same, since opening or closing a panel changes only these
    // marks.
    for (auto& [item, row] : rows_) row->setActive(store_.isPanelShown(panelOf(item)));
    for (auto& [item, tile] : tiles_) tile->setActive(store_.isPanelShown(panelOf(item)));
    // Freshly made rows have no pills or gauges yet, so this has to follow a rebuild.
    refreshLiveRows();
}

void SidebarView::rebuildNavigation() {
    navBuilt_ = true;
    // The old widgets are hidden at once, so they don't show beside the new ones, but deleted
    // later, because a click on one of them may have led here through the store. The layout item
    // is no longer owned by the layout after takeAt and is deleted by hand.
    while (QLayoutItem* item = navColumn_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Cleared before the refill, so that navRow and navTile never hand out a widget that is about
    // to be deleted.
    rows_.clear();
    tiles_.clear();

    if (nav_.compact) {
        auto* strip = new QWidget(navSection_);
        strip->setObjectName(QStringLiteral("compactStrip"));
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(3, 0, 3, 2);
        row->setSpacing(4);
        for (NavItem item : nav_.strip) {
            auto* tile = new NavTile(std::string(symbolName(item)), titleOf(item), strip);
            tile->setObjectName(QStringLiteral("navTile.") + QLatin1String(nameOf(item)));
            connect(tile, &NavTile::clicked, this, [this, item] { toggle(item); });
            row->addWidget(tile);
            tiles_[item] = tile;
        }
        row->addStretch(1);
        navColumn_->addWidget(strip);
    }
    // Not an else branch: a compact layout can list rows as well, and they go below the strip.
    for (NavItem item : nav_.rows) {
        auto* row = new NavRow(std::string(symbolName(item)), titleOf(item), subtitleOf(item), navSection_);
        row->setObjectName(QStringLiteral("navRow.") + QLatin1String(nameOf(item)));
        connect(row, &NavRow::clicked, this, [this, item] { toggle(item); });
        navColumn_->addWidget(row);
        rows_[item] = row;
    }
}

// Only rows carry live values. In a layout without one of these rows navRow gives null and that
// part is skipped; a missing source is treated as having no value.
void SidebarView::refreshLiveRows() {
    if (NavRow* row = navRow(NavItem::shipped)) {
        const auto hours = sources_.weekHours ? sources_.weekHours->value() : std::nullopt;
        const auto pill = hoursPillText(hours);
        row->setPill(pill ? std::optional(qs(*pill)) : std::nullopt, Theme::accent);
    }
    if (NavRow* row = navRow(NavItem::servers)) {
        const auto count = sources_.serverCount ? sources_.serverCount->value() : std::nullopt;
        const auto pill = serverPillText(count);
        row->setPill(pill ? std::optional(qs(*pill)) : std::nullopt, Theme::green);
    }
    if (NavRow* row = navRow(NavItem::quota)) {
        // One reading of the clock, so the windows are chosen and their gauges drawn for the same
        // moment.
        const Date at = now();
        const std::vector<QuotaWindow> shown =
            sources_.quotaWindows ? gaugeWindows(sources_.quotaWindows->windows(), at) : std::vector<QuotaWindow>{};
        row->setSubtitle(localized(quotaSubtitleKey(!shown.empty())));
        row->setGauges(shown, at);
    }
}

// Shared by rows and tiles. It doesn't touch the active mark itself; refreshNavigation sets that
// from the store.
void SidebarView::toggle(NavItem item) {
    const AppStore::Panel panel = panelOf(item);
    toggleOverlay([this, panel] { return store_.isPanelShown(panel); }, [this] { store_.closeOverlays(); },
                  [this, panel](bool shown) { store_.setPanelShown(panel, shown); });
}

void SidebarView::addProjectFromChooser() {
    const std::optional<std::string> path =
        sources_.chooseFolder ? sources_.chooseFolder(this) : chooseFolderWithDialog(this);
    // A cancelled choice and an empty path both end here without a message.
    if (!path || path->empty()) return;
    // The store hands back the project it found or made; neither the
    // selection nor the folding changes here.
    if (store_.addProject(*path)) return;
    // The reason is looked up only after the store has declined the path, and the warning names
    // that reason.
    if (auto problem = projectPathProblem(*path)) {
        QMessageBox::warning(this, localized("sidebar.addProject"), localized(messageKey(*problem)));
    }
}

// Null when the current layout has no such row, so callers have to check; a pointer kept across a
// rebuild goes stale. The same holds for navTile.
NavRow* SidebarView::navRow(NavItem item) const {
    auto it = rows_.find(item);
    return it == rows_.end() ? nullptr : it->second;
}

NavTile* SidebarView::navTile(NavItem item) const {
    auto it = tiles_.find(item);
    return it == tiles_.end() ? nullptr : it->second;
}

// Null for an unknown project. The section returned may not be built yet.
ProjectSection* SidebarView::section(const Uuid& projectID) const {
    auto it = sections_.find(projectID);
    return it == sections_.end() ? nullptr : it->second;
}

// Covers every project, including those whose section is still only a gap in the list.
std::vector<Uuid> SidebarView::sectionOrder() const { return order_; }

void SidebarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const double height = event->size().height();
    // Comes before the height check, so that a change of width alone also looks for sections to
    // build.
    buildSectionsInView();
    if (height == height_) return;
    // Only crossing the compact limit matters to navigation: from 1000 to 900 passes 940 and
    // refreshes it, from 900 to 800 just stores the height. height_ is updated before the refresh,
    // which reads it.
    const bool wasCompact = isCompactHeight(height_);
    height_ = height;
    if (isCompactHeight(height_) != wasCompact) refreshNavigation();
}

void SidebarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The scroll area and its content are styled transparent so that this fill shows behind the
    // projects too.
    p.fillRect(rect(), sidebar::withOpacity(Theme::sidebarBackground, Theme::sidebarBackground.opacity));
}

}  // namespace orvane
