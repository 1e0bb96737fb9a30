/*
 * Turns the user's choices into requests to three services, and reads their pages, errors and
 * loading flags back under keys built from the current state. Nothing fetched is kept here, so a
 * getter follows the tab, filters, view and text as soon as they change. A changed tab, filter or
 * view is stored, then signalled, then loaded; typed text is stored and signalled too, but its
 * search waits for a timer. The service pointers are used without a null check, so they must be
 * set and stay valid.
 */
#include "app/radar/discover_controller.hpp"

#include "app/radar/discover_service.hpp"
#include "app/radar/news_service.hpp"
#include "app/radar/skills_hub_service.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane {

DiscoverController::DiscoverController(Services services, std::chrono::milliseconds searchDelay, QObject* parent)
    : QObject(parent), services_(services) {
    searchTimer_.setSingleShot(true);
    searchTimer_.setInterval(searchDelay);
    connect(&searchTimer_, &QTimer::timeout, this, &DiscoverController::searchNow);
}

bool DiscoverController::isSearching() const { return DiscoverScreen::isSearching(searchText_.toStdString()); }

std::string DiscoverController::repoPageKey() const {
    return DiscoverScreen::repoPageKey(searchText_.toStdString(), filters_);
}

std::string DiscoverController::skillsPageKey() const {
    return DiscoverScreen::skillsPageKey(searchText_.toStdString(), hubView_);
}

bool DiscoverController::isBusy() const {
    switch (tab_) {
        case DiscoverTab::ecosystem: return services_.discover->isLoading(repoPageKey());
        case DiscoverTab::news: return services_.news->loading();
        case DiscoverTab::skills:
            // The publishers load under a key of their own, so the tab is busy while either they
            // or the shown page are on their way.
            return services_.hub->isLoading(skillsPageKey()) ||
                   services_.hub->isLoading(std::string(SkillsHubService::curatedKey));
    }
    return false;
}

std::string DiscoverController::headerSubtitle(Date now) const {
    std::optional<Date> refreshedAt;
    switch (tab_) {
        case DiscoverTab::ecosystem:
            if (const auto* page = services_.discover->page(repoPageKey())) refreshedAt = page->refreshedAt;
            break;
        case DiscoverTab::news: refreshedAt = services_.news->refreshedAt(); break;
        case DiscoverTab::skills: {
            const auto* page = services_.hub->page(skillsPageKey());
            refreshedAt = DiscoverScreen::skillsHeaderDate(
                isSearching(), hubView_, services_.hub->publishersRefreshedAt(),
                page != nullptr ? std::optional(page->refreshedAt) : std::nullopt);
            break;
        }
    }
    return DiscoverScreen::headerSubtitle(tab_, isBusy(), refreshedAt, L10n::language(), now);
}

std::optional<std::string> DiscoverController::repoError() const { return services_.discover->error(repoPageKey()); }

std::optional<std::string> DiscoverController::skillsError() const { return services_.hub->error(skillsPageKey()); }

std::optional<std::string> DiscoverController::publishersError() const {
    return services_.hub->error(std::string(SkillsHubService::curatedKey));
}

void DiscoverController::setTab(DiscoverTab tab) {
    if (tab == tab_) return;
    tab_ = tab;
    emit tabChanged();
    load();
}

void DiscoverController::chooseCategory(RepoCategory category) {
    // The text goes first: a change of it also stops a waiting search. When the category is
    // already the chosen one nothing is loaded, and the page kept under the filter key shows as it
    // is.
    setSearchText(QString());
    if (category == filters_.category) return;
    DiscoverScreen::Filters next = filters_;
    next.category = category;
    setFilters(next);
}

void DiscoverController::chooseHubView(SkillsHubView view) {
    setSearchText(QString());
    if (view == hubView_) return;
    hubView_ = view;
    emit hubViewChanged();
    load();
}

void DiscoverController::setRange(TimeRange range) {
    if (isSearching()) return;
    DiscoverScreen::Filters next = filters_;
    next.range = range;
    setFilters(next);
}

void DiscoverController::setSort(SortMode sort) {
    if (isSearching()) return;
    DiscoverScreen::Filters next = filters_;
    next.sort = sort;
    setFilters(next);
}

void DiscoverController::setModel(ModelFilter model) {
    if (isSearching()) return;
    DiscoverScreen::Filters next = filters_;
    next.model = model;
    setFilters(next);
}

void DiscoverController::setFilters(const DiscoverScreen::Filters& filters) {
    if (filters == filters_) return;
    // Stored before the signal, because a slot that asks for repoPageKey() must get the new page's
    // key, not the old one.
    filters_ = filters;
    emit filtersChanged();
    load();
}

void DiscoverController::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    // Any change of the text drops the waiting search, also a change that ends searching. With the
    // 450 ms delay, keys at 0 and 300 ms give one search at 750 ms, for the later text.
    searchTimer_.stop();
    if (isSearching()) {
        pendingText_ = text;
        // A tab change does not stop the timer, so the tab is kept with the text: typed on skills
        // and left for news within the delay, the search still goes to the hub.
        pendingTab_ = tab_;
        searchTimer_.start();
    }
    emit searchTextChanged();
}

void DiscoverController::searchNow() {
    if (pendingTab_ == DiscoverTab::skills) {
        services_.hub->search(pendingText_.toStdString());
    } else {
        services_.discover->search(pendingText_.toStdString());
    }
}

void DiscoverController::load() {
    // A search from here goes out without the delay. If the timer then fires for the same
    // repository text, DiscoverService drops the second request while the key is loading or its
    // page is fresh.
    const std::string typed = searchText_.toStdString();
    switch (tab_) {
        case DiscoverTab::ecosystem:
            services_.news->refreshIfStale();
            if (isSearching()) {
                services_.discover->search(typed);
            } else {
                services_.discover->load(filters_.category, filters_.range, filters_.sort, filters_.model);
            }
            break;
        case DiscoverTab::news: services_.news->refreshIfStale(); break;
        case DiscoverTab::skills:
            services_.hub->refreshInstalled();
            if (isSearching()) {
                services_.hub->search(typed);
            } else {
                services_.hub->loadIfNeeded(hubView_);
            }
            break;
    }
}

void DiscoverController::refreshCurrentTab() {
    switch (tab_) {
        case DiscoverTab::ecosystem:
            services_.discover->refresh(filters_.category, filters_.range, filters_.sort, filters_.model);
            break;
        case DiscoverTab::news: services_.news->refresh(); break;
        case DiscoverTab::skills: services_.hub->reload(hubView_); break;
    }
}

void DiscoverController::retryRepos() {
    if (isSearching()) {
        // A plain search is enough: a failure leaves the stored page's date as it was, so the
        // freshness test does not hold the retry back.
        services_.discover->search(searchText_.toStdString());
    } else {
        // Not load: a refresh can fail while the stored page is still fresh, and load would then
        // return without asking again.
        services_.discover->refresh(filters_.category, filters_.range, filters_.sort, filters_.model);
    }
}

void DiscoverController::retrySkills() {
    if (isSearching()) {
        services_.hub->search(searchText_.toStdString());
    } else {
        services_.hub->reload(hubView_);
    }
}

}  // namespace orvane
