// The four filters of the repository search: what each case is called, how
// it is stored in a page key, and what it adds to a GitHub query. Shown names
// are looked up each time, so they follow the interface language.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/raw_value.hpp"

namespace orvane {

enum class RepoCategory { trending, agents, mcp, llm, skills, devtools };
enum class TimeRange { day, week, month };
// `new_`: the case "new", whose name C++ keeps for itself.
enum class SortMode { stars, new_, active };
enum class ModelFilter { all, claude, openai, local };

inline constexpr std::array allRepoCategories = {RepoCategory::trending, RepoCategory::agents, RepoCategory::mcp,
                                                 RepoCategory::llm,      RepoCategory::skills, RepoCategory::devtools};
inline constexpr std::array allTimeRanges = {TimeRange::day, TimeRange::week, TimeRange::month};
inline constexpr std::array allSortModes = {SortMode::stars, SortMode::new_, SortMode::active};
inline constexpr std::array allModelFilters = {ModelFilter::all, ModelFilter::claude, ModelFilter::openai,
                                               ModelFilter::local};

[[nodiscard]] std::string_view rawValue(RepoCategory c);
[[nodiscard]] std::string_view rawValue(TimeRange r);
[[nodiscard]] std::string_view rawValue(SortMode s);
[[nodiscard]] std::string_view rawValue(ModelFilter m);
template <>
[[nodiscard]] std::optional<RepoCategory> fromRawValue<RepoCategory>(std::string_view raw);
template <>
[[nodiscard]] std::optional<TimeRange> fromRawValue<TimeRange>(std::string_view raw);
template <>
[[nodiscard]] std::optional<SortMode> fromRawValue<SortMode>(std::string_view raw);
template <>
[[nodiscard]] std::optional<ModelFilter> fromRawValue<ModelFilter>(std::string_view raw);

[[nodiscard]] std::string label(RepoCategory c);
[[nodiscard]] std::string label(TimeRange r);
[[nodiscard]] std::string label(SortMode s);
[[nodiscard]] std::string label(ModelFilter m);

// The name of the category's symbol image.
[[nodiscard]] std::string_view symbol(RepoCategory c);
// The category's base search text in GitHub's syntax.
[[nodiscard]] std::string_view query(RepoCategory c);
[[nodiscard]] int days(TimeRange r);
// The word that narrows a query; none for `all`.
[[nodiscard]] std::optional<std::string_view> keyword(ModelFilter m);

}  // namespace orvane
