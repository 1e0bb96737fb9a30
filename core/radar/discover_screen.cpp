/*
 * Decides what the Radar screen shows from plain values and keeps no state. A search text that is
 * long enough replaces the filters or the view in the page keys, and the rank and header-date
 * functions take that same fact as a flag. The form functions put stored content before loading
 * and errors, so a refresh or a failure does not hide what is already there.
 */
#include "core/radar/discover_screen.hpp"

#include "core/foundation/text.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/l10n/locale_formats.hpp"
#include "core/radar/discover_query.hpp"

namespace orvane {

std::string_view rawValue(DiscoverTab tab) {
    switch (tab) {
        case DiscoverTab::ecosystem: return "ecosystem";
        case DiscoverTab::news: return "news";
        case DiscoverTab::skills: return "skills";
    }
    // Reached only by a value outside the enum, which is treated as the first tab.
    return "ecosystem";
}

template <>
std::optional<DiscoverTab> fromRawValue<DiscoverTab>(std::string_view raw) {
    // Compares with rawValue itself, so the two directions cannot drift apart; a tab left out of
    // allDiscoverTabs would not be found.
    for (DiscoverTab tab : allDiscoverTabs) {
        if (rawValue(tab) == raw) return tab;
    }
    return std::nullopt;
}

std::string title(DiscoverTab tab) { return L10n::t("discover.tab." + std::string(rawValue(tab))); }

std::string_view symbol(DiscoverTab tab) {
    switch (tab) {
        case DiscoverTab::ecosystem: return "globe";
        case DiscoverTab::news: return "newspaper";
        case DiscoverTab::skills: return "puzzlepiece.extension";
    }
    return "globe";
}

namespace DiscoverScreen {

bool isSearching(std::string_view searchText) {
    return text::hasMoreCharactersThan(DiscoverService::trimSearchText(searchText), 1);
}

std::string repoPageKey(std::string_view searchText, const Filters& filters) {
    // Trimmed just as searchRequest trims, so the key equals the one in its Request, and " llm "
    // leads to the page of "llm".
    if (isSearching(searchText)) return DiscoverService::searchKey(DiscoverService::trimSearchText(searchText));
    return DiscoverService::pageKey(filters.category, filters.range, filters.sort, filters.model);
}

std::string skillsPageKey(std::string_view searchText, SkillsHubView view) {
    if (isSearching(searchText)) return SkillsHubService::searchKey(DiscoverService::trimSearchText(searchText));
    return SkillsHubService::viewKey(view);
}

std::optional<int> repoRank(std::size_t position, bool searching, const Filters& filters) {
    if (searching || filters.category != RepoCategory::trending || filters.sort != SortMode::stars) return std::nullopt;
    return skillRank(position, true);
}

std::optional<int> skillRank(std::size_t position, bool ranked) {
    // Positions count from 0, so 0 to 2 give 1 to 3; the bound also keeps the cast to int in
    // range.
    if (!ranked || position >= 3) return std::nullopt;
    return static_cast<int>(position) + 1;
}

std::string searchPlaceholder(DiscoverTab tab) {
    return L10n::t(tab == DiscoverTab::skills ? "skills.search" : "discover.searchGitHub");
}

std::optional<Date> skillsHeaderDate(bool searching, SkillsHubView view, std::optional<Date> publishersRefreshedAt,
                                     std::optional<Date> pageRefreshedAt) {
    if (!searching && view == SkillsHubView::verified) return publishersRefreshedAt;
    return pageRefreshedAt;
}

std::string headerSubtitle(DiscoverTab tab, bool loading, std::optional<Date> refreshedAt, AppLanguage language,
                           Date now) {
    if (loading) return L10n::t(language, "discover.refreshing");
    if (refreshedAt) {
        // When timeAgoFull gives no text for the date, the tagline below stands in, as it does
        // without a date.
        if (auto ago = timeAgoFull(language, *refreshedAt, now)) {
            return formatText(L10n::t(language, "discover.updated"), {*ago});
        }
    }
    switch (tab) {
        case DiscoverTab::ecosystem: return L10n::t(language, "discover.tagline");
        case DiscoverTab::news: return L10n::t(language, "discover.news.tagline");
        case DiscoverTab::skills: return L10n::t(language, "skills.tagline");
    }
    return {};
}

ResultForm repoResultForm(bool hasPage, bool pageIsEmpty, bool loading, bool hasError) {
    if (!hasPage) {
        // Loading is asked before the error, so a retry after a failure shows the skeleton and not
        // the earlier error.
        if (loading) return ResultForm::skeleton;
        return hasError ? ResultForm::error : ResultForm::nothing;
    }
    return pageIsEmpty ? ResultForm::empty : ResultForm::page;
}

ResultForm skillsResultForm(bool hasPage, bool pageIsEmpty, bool loading, bool hasError) {
    // Loading hides an error here too, but with neither of them the result is still the skeleton,
    // where repoResultForm gives nothing.
    if (!hasPage) return hasError && !loading ? ResultForm::error : ResultForm::skeleton;
    return pageIsEmpty ? ResultForm::empty : ResultForm::page;
}

NewsForm newsForm(bool isEmpty, bool loading, bool hasError) {
    if (!isEmpty) return NewsForm::sections;
    if (loading) return NewsForm::skeleton;
    // Empty is left for the case where nothing is loading and no error is set.
    return hasError ? NewsForm::error : NewsForm::empty;
}

}  // namespace DiscoverScreen
}  // namespace orvane
