/*
 * Builds the Radar's tabbed screen (repositories, news, skills) and keeps it in step with a
 * DiscoverController. Clicks and edits only call the controller; its signals then run the sync
 * methods, which read the state back and restyle the widgets. Signals from the services update the
 * result areas and the header the same way. RepoResults and SkillsResults boil what they show down
 * to a signature string and build their body again only when that string differs. The sync methods
 * use the widgets unchecked, so the build methods have to run before the first sync.
 */
#include "app/radar/discover_view.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/radar/discover_service.hpp"
#include "app/radar/install_skill_sheet.hpp"
#include "app/radar/news_service.hpp"
#include "app/radar/news_views.hpp"
#include "app/radar/radar_style.hpp"
#include "app/radar/radar_widgets.hpp"
#include "app/radar/skills_hub_service.hpp"
#include "app/store/app_store.hpp"
#include "app/ui/symbols.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/radar/radar_cards.hpp"

namespace orvane {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Shared by the repository cards, the skill cards and the skeletons, so placeholders sit in the
// same grid as the cards that replace them.
constexpr AdaptiveGrid::Shape cardGrid{340, 520, 10, 10};

// A tab of the bar: its symbol and title on a capsule when selected.
class TabButton : public QAbstractButton {
public:
    TabButton(DiscoverTab tab, QWidget* parent) : QAbstractButton(parent), tab_(tab) {
        setText(qs(title(tab)));
        setCursor(Qt::PointingHandCursor);
        // Fixed both ways, so the bar gives the button exactly the size of sizeHint and the
        // stretch after the tabs takes the rest.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Called from syncTabs with the controller's tab. A click does not mark the button itself, so
    // the mark cannot run ahead of the page shown.
    void setOn(bool on) {
        on_ = on;
        updateGeometry();
        update();
    }
    [[nodiscard]] bool isOn() const { return on_; }
    [[nodiscard]] QSize sizeHint() const override {
        // The width is measured in the bold font even when the tab is off, so selecting a tab does
        // not push its neighbours sideways. A title 60 px wide gives 14 + 12 + 6 + 60 + 14 = 106
        // px.
        return {14 + 12 + 6 + QFontMetrics(radar::font(13.5, QFont::DemiBold)).horizontalAdvance(text()) + 14, 32};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (on_) radar::fillCapsule(p, QRectF(rect()), radar::white(0.1));
        const QColor ink = radar::tint(on_ ? Theme::textPrimary : Theme::textSecondary);
        // In the 32 px height of sizeHint the 12 px symbol lands at y = (32 - 12) / 2 = 10. The
        // pixel ratio is passed on so the pixmap suits a high-density screen.
        p.drawPixmap(14, (height() - 12) / 2, symbolPixmap(symbol(tab_), 12, ink, devicePixelRatioF()));
        p.setPen(ink);
        p.setFont(radar::font(13.5, on_ ? QFont::DemiBold : QFont::Normal));
        // The text starts at 14 + 12 + 6 = 32, the same sum that sizeHint reserves; change both
        // together.
        p.drawText(QRect(14 + 12 + 6, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    DiscoverTab tab_;
    bool on_ = false;
};

// The search field's capsule, brighter while a search counts.
class SearchBox : public QWidget {
public:
    using QWidget::QWidget;
    // Follows the controller's isSearching by way of syncSearch, not the mere presence of text in
    // the field.
    void setActive(bool active) {
        active_ = active;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        radar::fillCapsule(p, QRectF(rect()), radar::white(0.055), radar::white(active_ ? 0.18 : 0.07));
    }

private:
    bool active_ = false;
};

// Returns a widget with a marginless column. The layout comes back through the last argument,
// which must not be null, and belongs to the widget.
QWidget* stackColumn(QWidget* parent, int spacing, QVBoxLayout** layout) {
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    *layout = l;
    return w;
}

// Removes and deletes a result area's body.
void replaceBody(QWidget* owner, QWidget*& body) {
    if (body != nullptr) {
        // Taken out of the layout first, because the deletion waits for the event loop and the old
        // body would hold its room beside the new one until then.
        owner->layout()->removeWidget(body);
        // Deferred, since the call can come from inside the old body: a click on its retry button
        // may lead to keyChanged and so back to here, and deleting at once would destroy the
        // sender during its own signal.
        body->deleteLater();
    }
    // body is a reference to the caller's pointer, so it names the new, still empty widget from
    // here on. The owner must already have a layout.
    body = new QWidget(owner);
    auto* l = new QVBoxLayout(body);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    owner->layout()->addWidget(body);
}

QWidget* skeletonGrid(QWidget* parent) {
    auto* grid = new QWidget(parent);
    auto* box = new radar::AdaptiveGridBox(cardGrid, grid);
    for (int i = 0; i < 8; ++i) box->addWidget(new radar::SkeletonCard(radar::SkeletonCard::Shape::repository, grid));
    return grid;
}

}  // namespace

// --- DiscoverView -------------------------------------------------------------

DiscoverView::DiscoverView(AppStore& store, DiscoverViewSources sources, QWidget* parent)
    : ScrollingPanel(1040, parent), store_(store), sources_(std::move(sources)) {
    // Made before the build methods, which connect to it and hand it to the result areas. It reads
    // sources_, because the parameter has already been moved from.
    controller_ = new DiscoverController({sources_.discover, sources_.news, sources_.hub}, sources_.searchDelay, this);
    column()->setSpacing(20);
    header_ = new PanelHeader(store_, qs(L10n::t("discover.title")), QString(), this);
    header_->addTrailing(buildSearchField());
    column()->addWidget(header_);
    column()->addWidget(buildTabBar());
    // One page shown at a time; a hidden one takes no room.
    pages_.push_back(buildEcosystem());
    // The order of these pushes has to be the order of allDiscoverTabs: syncTabs shows page i for
    // tab i.
    newsContent_ = new radar::NewsContent(*sources_.news, sources_.images, sources_.now, this);
    pages_.push_back(newsContent_);
    pages_.push_back(buildSkills());
    for (QWidget* page : pages_) column()->addWidget(page);
    // Takes up the spare height, so a short page stays at the top.
    column()->addStretch(1);

    // The search field is synced as well because its placeholder depends on the tab.
    connect(controller_, &DiscoverController::tabChanged, this, [this] {
        syncTabs();
        syncSearch();
        syncHeader();
    });
    connect(controller_, &DiscoverController::filtersChanged, this, [this] {
        syncFilters();
        repoResults_->sync();
        syncHeader();
    });
    connect(controller_, &DiscoverController::hubViewChanged, this, [this] {
        syncFilters();
        skillsResults_->sync();
        syncHeader();
    });
    // A search bears on both result areas and on the chips, so everything but the tabs is synced,
    // whichever tab is open.
    connect(controller_, &DiscoverController::searchTextChanged, this, [this] {
        syncSearch();
        syncFilters();
        repoResults_->sync();
        skillsResults_->sync();
        syncHeader();
    });
    // The key is ignored. sync works out the key on show and compares signatures, so news about
    // another key causes no rebuild.
    connect(sources_.discover, &DiscoverService::Service::keyChanged, this, [this] {
        repoResults_->sync();
        syncHeader();
    });
    connect(sources_.hub, &SkillsHubService::Service::keyChanged, this, [this] {
        skillsResults_->sync();
        syncHeader();
    });
    // Only the header needs a push from here; NewsContent and NewsTeaser were handed the news
    // service themselves.
    connect(sources_.news, &NewsService::Service::changed, this, &DiscoverView::syncHeader);
    // "Updated 5 minutes ago" keeps its age.
    auto* ageing = new QTimer(this);
    // Every 30 s, so an age counted in minutes lags by about half a minute at most.
    ageing->setInterval(30000);
    connect(ageing, &QTimer::timeout, this, &DiscoverView::syncHeader);
    ageing->start();

    // No signal has fired yet, so the first state is applied by hand. The two result areas are
    // left out because their constructors have already synced them.
    syncTabs();
    syncFilters();
    syncSearch();
    syncHeader();
}

// The qualified name matters: a plain now() would find this method again and recurse without end.
Date DiscoverView::now() const { return sources_.now ? sources_.now() : orvane::now(); }

QString DiscoverView::subtitle() const { return header_->subtitleLabel()->text(); }

void DiscoverView::showEvent(QShowEvent* event) {
    ScrollingPanel::showEvent(event);
    // Loading waits for the first time the view is shown, so building it fetches nothing through
    // the controller. The flag is set before the call, and showing the view again does not load a
    // second time.
    if (!loaded_) {
        loaded_ = true;
        controller_->load();
    }
}

QWidget* DiscoverView::buildSearchField() {
    auto* box = new SearchBox(this);
    searchBox_ = box;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(11, 7, 11, 7);
    row->setSpacing(7);
    row->addWidget(radar::symbolLabel("magnifyingglass", 12, radar::tint(Theme::textSecondary), box));
    search_ = new QLineEdit(box);
    search_->setFrame(false);
    search_->setFixedWidth(190);
    search_->setFont(radar::font(13.5));
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                               .arg(radar::tint(Theme::textPrimary).name()));
    // textEdited fires only for the user's typing, unlike textChanged, so the setText in
    // syncSearch does not echo back into the controller.
    connect(search_, &QLineEdit::textEdited, controller_, &DiscoverController::setSearchText);
    row->addWidget(search_);
    auto* clear = new radar::IconButton("xmark.circle.fill", 12, QString(), box);
    // Empties only the controller's text; the field follows in syncSearch once searchTextChanged
    // arrives.
    connect(clear, &QAbstractButton::clicked, controller_, [this] { controller_->setSearchText(QString()); });
    clear_ = clear;
    row->addWidget(clear);
    return box;
}

QWidget* DiscoverView::buildTabBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Fills tabs_ in the order of allDiscoverTabs, which syncTabs relies on to pair button and tab
    // by index.
    for (DiscoverTab tab : allDiscoverTabs) {
        auto* button = new TabButton(tab, bar);
        connect(button, &QAbstractButton::clicked, controller_, [this, tab] { controller_->setTab(tab); });
        row->addWidget(button);
        tabs_.push_back(button);
    }
    row->addStretch(1);
    auto* refresh = new radar::IconButton("arrow.clockwise", 13, qs(L10n::t("discover.refresh")), bar);
    connect(refresh, &QAbstractButton::clicked, controller_, &DiscoverController::refreshCurrentTab);
    refresh_ = refresh;
    row->addWidget(refresh);
    return bar;
}

QWidget* DiscoverView::buildEcosystem() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = stackColumn(this, 20, &layout);

    QVBoxLayout* filters = nullptr;
    QWidget* filterBar = stackColumn(page, 12, &filters);
    // The chips may need more width than the panel has. In a scroll area without bars the row can
    // run past the edge instead of forcing its minimum width on the whole page.
    auto* scroller = new QScrollArea(filterBar);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget below takes ownership and puts it under the
    // scroller's viewport. syncFilters later climbs from this row through the viewport to the
    // scroller.
    categoryRow_ = new QWidget;
    auto* categories = new QHBoxLayout(categoryRow_);
    categories->setContentsMargins(0, 0, 0, 0);
    categories->setSpacing(7);
    // One chip for each entry, in list order: syncFilters and categoryChip use the position in
    // allRepoCategories as the index into categoryChips_.
    for (RepoCategory category : allRepoCategories) {
        auto* chip = new radar::FilterChip(qs(label(category)), std::string(symbol(category)), false, categoryRow_);
        connect(chip, &QAbstractButton::clicked, controller_, [this, category] { controller_->chooseCategory(category); });
        categories->addWidget(chip);
        categoryChips_.push_back(chip);
    }
    categories->addStretch(1);
    scroller->setWidget(categoryRow_);
    // Measured only after the chips are in the row; earlier the hint would be that of an empty row
    // and the chips would be cut off.
    scroller->setFixedHeight(categoryRow_->sizeHint().height());
    filters->addWidget(scroller);

    filterRow_ = new QWidget(filterBar);
    auto* second = new QHBoxLayout(filterRow_);
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(14);
    QStringList ranges;
    // The pills report a position, which the handler below turns back into a range by indexing the
    // same array. The labels must therefore keep the array's order.
    for (TimeRange r : allTimeRanges) ranges << qs(label(r));
    range_ = new radar::SegmentedPills(ranges, filterRow_);
    connect(range_, &radar::SegmentedPills::chosen, controller_,
            [this](int i) { controller_->setRange(allTimeRanges[static_cast<std::size_t>(i)]); });
    second->addWidget(range_);
    // The same rule as for the ranges: a pill's position is the index into allSortModes.
    QStringList sorts;
    for (SortMode s : allSortModes) sorts << qs(label(s));
    sort_ = new radar::SegmentedPills(sorts, filterRow_);
    connect(sort_, &radar::SegmentedPills::chosen, controller_,
            [this](int i) { controller_->setSort(allSortModes[static_cast<std::size_t>(i)]); });
    second->addWidget(sort_);
    second->addStretch(1);
    auto* models = new QHBoxLayout;
    models->setSpacing(5);
    for (ModelFilter model : allModelFilters) {
        auto* chip = new radar::FilterChip(qs(label(model)), std::nullopt, true, filterRow_);
        connect(chip, &QAbstractButton::clicked, controller_, [this, model] { controller_->setModel(model); });
        models->addWidget(chip);
        modelChips_.push_back(chip);
    }
    second->addLayout(models);
    filters->addWidget(filterRow_);
    // Neither dimmer is stored. syncFilters looks each one up by type among the direct children of
    // the widget it dims.
    new radar::Dimmer(scroller);
    new radar::Dimmer(filterRow_);
    layout->addWidget(filterBar);

    teaser_ = new radar::NewsTeaser(*sources_.news, sources_.images,
                                    [this] { controller_->setTab(DiscoverTab::news); }, page);
    layout->addWidget(teaser_);
    radar::CardContext context;
    context.discover = sources_.discover;
    context.images = sources_.images;
    context.now = sources_.now;
    // Captures the store's address and not this, because a clone may run for minutes and finish
    // after the view is gone. The store has to outlive it. An empty result from the store becomes
    // false, which means the folder was refused.
    context.addProject = [store = &store_](const std::string& path) { return store->addProject(path).has_value(); };
    repoResults_ = new radar::RepoResults(*controller_, context, page);
    layout->addWidget(repoResults_);
    return page;
}

QWidget* DiscoverView::buildSkills() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = stackColumn(this, 20, &layout);
    hubRow_ = new QWidget(page);
    auto* row = new QHBoxLayout(hubRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    const auto hubSymbol = [](SkillsHubView v) -> std::string {
        switch (v) {
            case SkillsHubView::verified: return "checkmark.seal";
            case SkillsHubView::hot: return "flame";
            case SkillsHubView::trending: return "chart.line.uptrend.xyaxis";
            case SkillsHubView::top: return "trophy";
        }
        // Reached only for a value outside the enumerators. The switch has no default, so a
        // compiler can warn when a new view lacks a symbol.
        return "flame";
    };
    for (SkillsHubView view : allSkillsHubViews) {
        auto* chip = new radar::FilterChip(qs(label(view)), hubSymbol(view), false, hubRow_);
        connect(chip, &QAbstractButton::clicked, controller_, [this, view] { controller_->chooseHubView(view); });
        row->addWidget(chip);
        hubChips_.push_back(chip);
    }
    row->addStretch(1);
    new radar::Dimmer(hubRow_);
    layout->addWidget(hubRow_);
    // Cards do not start an install themselves; they hand skill and command to the view's install,
    // which asks for confirmation first.
    skillsResults_ = new radar::SkillsResults(
        *controller_, [this](const HubSkill& skill, const std::string& command) { install(skill, command); }, page);
    layout->addWidget(skillsResults_);
    return page;
}

// Looks up the skill's audit, has the user confirm with that verdict in sight, and only then
// starts a setup session with the command. The session comes last because the view does not
// survive it: no member may be touched afterwards.
void DiscoverView::install(const HubSkill& skill, const std::string& command) {
    const SkillAuditRecord* record = sources_.hub->audit(skill.id);
    // A skill without an audit record is not blocked; it goes to the confirmation with the verdict
    // none.
    const AuditVerdict verdict = record != nullptr ? record->verdict : AuditVerdict::none;
    bool confirmed = false;
    // When the caller supplied confirmInstall, it decides in place of the dialog, so the flow can
    // run with no window opened.
    if (sources_.confirmInstall) {
        confirmed = sources_.confirmInstall(skill, command, verdict);
    } else {
        // exec blocks here in its own event loop until the sheet closes. Any result but Accepted
        // counts as a refusal.
        radar::InstallSkillSheet sheet(skill, command, verdict, window());
        confirmed = sheet.exec() == QDialog::Accepted;
    }
    if (!confirmed) return;
    // The store closes the Radar, and with it this view.
    store_.startSetupSession(command, "Install " + skill.name);
}

// Uses the enum value as the index, so the enumerators must number the tabs as allDiscoverTabs
// lists them. at throws for a value past the end.
QAbstractButton* DiscoverView::tabButton(DiscoverTab tab) const { return tabs_.at(static_cast<std::size_t>(tab)); }

// Searches the list instead of casting the enum value, so the chips may be listed in another order
// than the enumerators. A category that is not listed gives null.
radar::FilterChip* DiscoverView::categoryChip(RepoCategory category) const {
    for (std::size_t i = 0; i < allRepoCategories.size(); ++i) {
        if (allRepoCategories[i] == category) return categoryChips_.at(i);
    }
    return nullptr;
}

// Unlike categoryChip this casts, as modelChip does, so enum values and list positions have to
// agree.
radar::FilterChip* DiscoverView::hubChip(SkillsHubView view) const { return hubChips_.at(static_cast<std::size_t>(view)); }

radar::FilterChip* DiscoverView::modelChip(ModelFilter model) const {
    return modelChips_.at(static_cast<std::size_t>(model));
}

void DiscoverView::syncHeader() {
    header_->subtitleLabel()->setText(qs(controller_->headerSubtitle(now())));
    // Refresh stays off while the controller is busy. Each signal that can end a fetch has to lead
    // here, or the button would stay disabled until the next tick of the timer.
    refresh_->setEnabled(!controller_->isBusy());
}

void DiscoverView::syncTabs() {
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        // tabs_ holds the base type because TabButton is local to this source file. The cast holds
        // as long as buildTabBar alone fills the list.
        static_cast<TabButton*>(tabs_[i])->setOn(allDiscoverTabs[i] == controller_->tab());
    }
    for (std::size_t i = 0; i < pages_.size(); ++i) pages_[i]->setVisible(allDiscoverTabs[i] == controller_->tab());
}

// Copies the controller's choices onto the chips and pills. During a search no category or hub
// chip is marked, but the choice stays in the controller, so the mark returns when the search
// ends. Model, range and sort keep their marks.
void DiscoverView::syncFilters() {
    const bool searching = controller_->isSearching();
    const auto& f = controller_->filters();
    for (std::size_t i = 0; i < allRepoCategories.size(); ++i) {
        categoryChips_[i]->setSelected(!searching && allRepoCategories[i] == f.category);
    }
    for (std::size_t i = 0; i < allModelFilters.size(); ++i) modelChips_[i]->setSelected(allModelFilters[i] == f.model);
    for (std::size_t i = 0; i < allSkillsHubViews.size(); ++i) {
        hubChips_[i]->setSelected(!searching && allSkillsHubViews[i] == controller_->hubView());
    }
    for (std::size_t i = 0; i < allTimeRanges.size(); ++i) {
        // The pills are set by position, so the value is first found in the array: the second
        // range listed gives setSelected(1).
        if (allTimeRanges[i] == f.range) range_->setSelected(static_cast<int>(i));
    }
    for (std::size_t i = 0; i < allSortModes.size(); ++i) {
        if (allSortModes[i] == f.sort) sort_->setSelected(static_cast<int>(i));
    }
    // From the category row the first parent is the viewport and the second the scroller, which
    // carries the dimmer. Another widget put between them would make the lookup below find
    // nothing, and the row would silently stop dimming.
    for (QWidget* dimmed : {categoryRow_->parentWidget()->parentWidget(), filterRow_, hubRow_}) {
        if (auto* dimmer = dimmed->findChild<radar::Dimmer*>(QString(), Qt::FindDirectChildrenOnly)) {
            dimmer->setDimmed(searching);
        }
    }
    // This is the only row disabled here; the category and hub rows are just handed to their
    // dimmers.
    filterRow_->setEnabled(!searching);
    teaser_->setSuppressed(searching);
}

void DiscoverView::syncSearch() {
    // Set only when different. After typing, both texts are already equal, and a needless setText
    // would throw the caret to the end and clear the undo history.
    if (search_->text() != controller_->searchText()) search_->setText(controller_->searchText());
    search_->setPlaceholderText(qs(DiscoverScreen::searchPlaceholder(controller_->tab())));
    // The clear button goes by the raw text and the capsule by isSearching, so text that does not
    // count as a search can still be cleared.
    clear_->setVisible(!controller_->searchText().isEmpty());
    static_cast<SearchBox*>(searchBox_)->setActive(controller_->isSearching());
}

// --- RepoResults --------------------------------------------------------------

namespace radar {

RepoResults::RepoResults(DiscoverController& controller, CardContext context, QWidget* parent)
    : QWidget(parent), controller_(controller), context_(std::move(context)) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // The layout has to be in place before this call, since replaceBody adds the body to it.
    sync();
}

// Picks a form from what is stored, loading or failed for the current key, then rebuilds only if
// the signature moved. It is cheap to call after any change, so callers need not work out whether
// it concerns them.
void RepoResults::sync() {
    auto& discover = *controller_.services().discover;
    const std::string key = controller_.repoPageKey();
    const DiscoverService::Page* page = discover.page(key);
    const bool loading = discover.isLoading(key);
    const auto error = controller_.repoError();
    // The cases below dereference page and error unchecked, so this choice must give page only
    // when one is stored and error only when there is a message.
    form_ = DiscoverScreen::repoResultForm(page != nullptr, page != nullptr && page->repos.empty(), loading,
                                           error.has_value());
    // Category and sort join the signature beside the key, because repoRank is given these filters
    // when the cards are made.
    const auto& f = controller_.filters();
    // Built again only when what it shows changed, not for a loading mark.
    std::string signature = key + "#" + std::to_string(static_cast<int>(form_)) + "#" +
                            std::string(rawValue(f.category)) + std::string(rawValue(f.sort));
    // The time stamp stands in for the page's content: a refetch of the same key brings a new
    // stamp and so new cards, without comparing repositories.
    if (page != nullptr) signature += "#" + std::to_string(secondsSince1970(page->refreshedAt));
    // A failure with a different message gets a new block, while the same message again leaves the
    // present one standing.
    if (form_ == DiscoverScreen::ResultForm::error) signature += "#" + *error;
    // A signature contains at least its # signs, so it never equals an empty string and a first
    // sync with nothing remembered builds the body.
    if (signature != signature_) {
        signature_ = signature;
        replaceBody(this, body_);
        // The old dimmer belongs to the body just replaced. Without this reset the last line of
        // sync would still reach for it when the new form has no dimmer.
        dimmer_ = nullptr;
        auto* l = static_cast<QVBoxLayout*>(body_->layout());
        switch (form_) {
            case DiscoverScreen::ResultForm::error: {
                auto* block = new ErrorBlock(QString::fromStdString(*error), body_);
                connect(block, &ErrorBlock::retry, &controller_, &DiscoverController::retryRepos);
                l->addWidget(block);
                break;
            }
            case DiscoverScreen::ResultForm::skeleton: l->addWidget(skeletonGrid(body_)); break;
            // Leaves the body empty, unlike SkillsResults, which shows skeletons for this form.
            case DiscoverScreen::ResultForm::nothing: break;
            case DiscoverScreen::ResultForm::empty:
                l->addWidget(noteLabel(QString::fromStdString(L10n::t("discover.noResults")), body_));
                break;
            case DiscoverScreen::ResultForm::page: {
                QFont countFont = radar::font(11.5, QFont::DemiBold);
                countFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
                // Counts the repositories in the stored page, not the matches GitHub may have in
                // all.
                auto* count = textLabel(
                    QString::fromStdString(formatText(L10n::t("discover.repoCount"), {page->repos.size()})), countFont,
                    tint(Theme::textSecondary, 0.7), body_);
                // countText finds the label by this name.
                count->setObjectName(QStringLiteral("repoCount"));
                l->addWidget(count);
                auto* grid = new QWidget(body_);
                auto* box = new AdaptiveGridBox(cardGrid, grid);
                const bool searching = controller_.isSearching();
                for (std::size_t i = 0; i < page->repos.size(); ++i) {
                    box->addWidget(new RepoCard(context_, page->repos[i], DiscoverScreen::repoRank(i, searching, f), grid));
                }
                l->addWidget(grid);
                dimmer_ = new Dimmer(body_);
                break;
            }
        }
    }
    // Outside the rebuild on purpose: when a refresh starts on an unchanged page, the cards stay
    // as they are and only dim, then brighten once loading ends.
    if (dimmer_ != nullptr) dimmer_->setDimmed(loading);
}

// Lists the cards in the order they were made, which is the page's order. The pointers last only
// until the body is replaced.
std::vector<RepoCard*> RepoResults::cards() const {
    std::vector<RepoCard*> out;
    if (body_ == nullptr) return out;
    for (RepoCard* card : body_->findChildren<RepoCard*>()) out.push_back(card);
    return out;
}

// Searches the current body only, so skeletons of a replaced body that still await deletion are
// not counted.
int RepoResults::placeholderCount() const {
    return body_ != nullptr ? static_cast<int>(body_->findChildren<SkeletonCard*>().size()) : 0;
}

QString RepoResults::countText() const {
    const auto* count = body_ != nullptr ? body_->findChild<QLabel*>(QStringLiteral("repoCount")) : nullptr;
    return count != nullptr ? count->text() : QString();
}

// Empty unless the error form is showing.
QString RepoResults::errorText() const {
    const auto* block = body_ != nullptr ? body_->findChild<ErrorBlock*>() : nullptr;
    return block != nullptr ? block->message() : QString();
}

double RepoResults::pageOpacity() const { return dimmer_ != nullptr ? dimmer_->opacity() : 1.0; }

// --- SkillsResults ------------------------------------------------------------

SkillsResults::SkillsResults(DiscoverController& controller, InstallRequest install, QWidget* parent)
    : QWidget(parent), controller_(controller), install_(std::move(install)) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    sync();
}

// Works like RepoResults::sync but has two sources: the hub's publisher list for the verified
// view, and a stored page of skills for everything else, a search included.
void SkillsResults::sync() {
    auto& hub = *controller_.services().hub;
    const bool searching = controller_.isSearching();
    // A search wins over the verified view, so typing there swaps the publishers for search
    // results.
    const bool publishers = !searching && controller_.hubView() == SkillsHubView::verified;
    const std::string key = publishers ? std::string(SkillsHubService::curatedKey) : controller_.skillsPageKey();
    // Publishers are not kept as a page, so page stays null for them. Later code has to test
    // publishers before it touches page.
    const SkillsHubService::Page* page = publishers ? nullptr : hub.page(key);
    const bool loading = hub.isLoading(key);
    const auto error = publishers ? controller_.publishersError() : controller_.skillsError();
    // An empty publisher list counts as no content. The empty flag below is false for publishers,
    // as it needs a page, so they are reported as missing and not as an empty result.
    const bool hasContent = publishers ? !hub.publishers().empty() : page != nullptr;
    form_ = DiscoverScreen::skillsResultForm(hasContent, page != nullptr && page->skills.empty(), loading,
                                             error.has_value());
    std::string signature = key + "#" + std::to_string(static_cast<int>(form_));
    // Does for the publishers what refreshedAt does for a page; before their first load there is
    // no stamp and the part is left out.
    if (publishers && hub.publishersRefreshedAt()) signature += "#" + std::to_string(secondsSince1970(*hub.publishersRefreshedAt()));
    if (page != nullptr) signature += "#" + std::to_string(secondsSince1970(page->refreshedAt));
    if (form_ == DiscoverScreen::ResultForm::error) signature += "#" + *error;
    if (signature != signature_) {
        signature_ = signature;
        replaceBody(this, body_);
        dimmer_ = nullptr;
        auto* l = static_cast<QVBoxLayout*>(body_->layout());
        switch (form_) {
            case DiscoverScreen::ResultForm::error: {
                auto* block = new ErrorBlock(QString::fromStdString(*error), body_);
                connect(block, &ErrorBlock::retry, &controller_, &DiscoverController::retrySkills);
                l->addWidget(block);
                break;
            }
            case DiscoverScreen::ResultForm::skeleton:
            // Both forms show placeholders, so a tab with nothing fetched yet looks like one that
            // is loading.
            case DiscoverScreen::ResultForm::nothing: l->addWidget(skeletonGrid(body_)); break;
            case DiscoverScreen::ResultForm::empty:
                l->addWidget(noteLabel(QString::fromStdString(L10n::t("discover.noResults")), body_));
                break;
            case DiscoverScreen::ResultForm::page:
                if (publishers) {
                    // Replaces the spacing of 10 from replaceBody, to set publisher blocks further
                    // apart than the 8 used inside each.
                    l->setSpacing(22);
                    for (const HubPublisher& publisher : hub.publishers()) {
                        auto* block = new QWidget(body_);
                        auto* column = new QVBoxLayout(block);
                        column->setContentsMargins(0, 0, 0, 0);
                        column->setSpacing(8);
                        auto* head = new QHBoxLayout;
                        head->setSpacing(7);
                        head->addWidget(symbolLabel("checkmark.seal.fill", 12, tint(Theme::accent), block));
                        auto* owner = textLabel(QString::fromStdString(publisher.owner), radar::font(14, QFont::DemiBold),
                                                tint(Theme::textPrimary), block);
                        // publisherTitles collects the labels by this name, which keeps the
                        // install counts and the cards' own labels out of its result.
                        owner->setObjectName(QStringLiteral("publisherOwner"));
                        head->addWidget(owner);
                        head->addWidget(textLabel(QString::fromStdString(formatText(
                                                      L10n::t("skills.publisherInstalls"),
                                                      {RadarCards::compactCount(publisher.totalInstalls)})),
                                                  radar::font(12), tint(Theme::textSecondary), block));
                        head->addStretch(1);
                        column->addLayout(head);
                        auto* grid = new QWidget(block);
                        auto* box = new AdaptiveGridBox(cardGrid, grid);
                        for (const HubSkill& skill : publisher.skills) {
                            // No rank is passed here, since the skills are grouped by owner and
                            // not listed as one ranking.
                            box->addWidget(new SkillCard(hub, skill, std::nullopt, install_, grid));
                        }
                        column->addWidget(grid);
                        l->addWidget(block);
                    }
                } else {
                    auto* grid = new QWidget(body_);
                    auto* box = new AdaptiveGridBox(cardGrid, grid);
                    for (std::size_t i = 0; i < page->skills.size(); ++i) {
                        // Mind the sense of the flag: skillRank is told when it is not a search,
                        // whereas repoRank takes searching itself.
                        box->addWidget(new SkillCard(hub, page->skills[i], DiscoverScreen::skillRank(i, !searching),
                                                     install_, grid));
                    }
                    l->addWidget(grid);
                    // A refresh of the publishers does not dim them.
                    dimmer_ = new Dimmer(body_);
                }
                break;
        }
    }
    // For publishers dimmer_ is null, so a reload leaves their cards at full strength.
    if (dimmer_ != nullptr) dimmer_->setDimmed(loading);
}

std::vector<SkillCard*> SkillsResults::cards() const {
    std::vector<SkillCard*> out;
    if (body_ == nullptr) return out;
    for (SkillCard* card : body_->findChildren<SkillCard*>()) out.push_back(card);
    return out;
}

int SkillsResults::placeholderCount() const {
    return body_ != nullptr ? static_cast<int>(body_->findChildren<SkeletonCard*>().size()) : 0;
}

// Owners in the order shown; the list is empty for every form other than the publisher blocks.
QStringList SkillsResults::publisherTitles() const {
    QStringList out;
    if (body_ == nullptr) return out;
    for (const QLabel* l : body_->findChildren<QLabel*>(QStringLiteral("publisherOwner"))) out << l->text();
    return out;
}

// Reports 1.0 when there is no dimmer, which covers placeholders, errors, notes and the publisher
// blocks.
double SkillsResults::pageOpacity() const { return dimmer_ != nullptr ? dimmer_->opacity() : 1.0; }

}  // namespace radar
}  // namespace orvane
