// What the Radar screen shows, decided from the services' values: its tabs,
// whether the field holds a search, the page key each tab shows, the rank
// badges, the header's line and which form a result area takes.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/raw_value.hpp"
#include "core/foundation/time.hpp"
#include "core/l10n/app_language.hpp"
#include "core/radar/repo_filters.hpp"
#include "core/radar/skills_hub.hpp"

namespace orvane {

enum class DiscoverTab { ecosystem, news, skills };
inline constexpr std::array allDiscoverTabs = {DiscoverTab::ecosystem, DiscoverTab::news, DiscoverTab::skills};
[[nodiscard]] std::string_view rawValue(DiscoverTab tab);
template <>
[[nodiscard]] std::optional<DiscoverTab> fromRawValue<DiscoverTab>(std::string_view raw);
[[nodiscard]] std::string title(DiscoverTab tab);
[[nodiscard]] std::string_view symbol(DiscoverTab tab);

namespace DiscoverScreen {

// The field waits this long after the last key before it searches.
inline constexpr int searchDelayMs = 450;

// 2 or more characters once spaces and tabs are trimmed from both ends.
[[nodiscard]] bool isSearching(std::string_view searchText);

struct Filters {
    RepoCategory category = RepoCategory::trending;
    TimeRange range = TimeRange::week;
    SortMode sort = SortMode::stars;
    ModelFilter model = ModelFilter::all;
    bool operator==(const Filters&) const = default;
};

[[nodiscard]] std::string repoPageKey(std::string_view searchText, const Filters& filters);
[[nodiscard]] std::string skillsPageKey(std::string_view searchText, SkillsHubView view);

// 1, 2 and 3 for the first three trending repositories by stars, outside a search.
[[nodiscard]] std::optional<int> repoRank(std::size_t position, bool searching, const Filters& filters);
// 1, 2 and 3 for the first three of a ranked catalogue view.
[[nodiscard]] std::optional<int> skillRank(std::size_t position, bool ranked);

[[nodiscard]] std::string searchPlaceholder(DiscoverTab tab);

// The date the Skills header reads: the publishers' in the verified view
// outside a search, else the shown page's.
[[nodiscard]] std::optional<Date> skillsHeaderDate(bool searching, SkillsHubView view,
                                                   std::optional<Date> publishersRefreshedAt,
                                                   std::optional<Date> pageRefreshedAt);

// "Refreshing…" while the shown content loads, "Updated 5 minutes ago" for
// a stored date, else the tab's tagline.
[[nodiscard]] std::string headerSubtitle(DiscoverTab tab, bool loading, std::optional<Date> refreshedAt,
                                         AppLanguage language, Date now);

// The forms of a result area, in the order they win.
enum class ResultForm { error, skeleton, nothing, empty, page };
// Repositories: nothing at all when no page exists and nothing loads.
[[nodiscard]] ResultForm repoResultForm(bool hasPage, bool pageIsEmpty, bool loading, bool hasError);
// Skills pages and publishers: the skeleton whenever nothing is stored.
[[nodiscard]] ResultForm skillsResultForm(bool hasPage, bool pageIsEmpty, bool loading, bool hasError);

enum class NewsForm { sections, skeleton, error, empty };
[[nodiscard]] NewsForm newsForm(bool isEmpty, bool loading, bool hasError);

}  // namespace DiscoverScreen
}  // namespace orvane
