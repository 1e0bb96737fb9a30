// What the repository search asks GitHub for: page keys, the query of a
// filter combination or of a search text, the date a time range reaches back
// to, whether a stored page is still fresh, and the request's query string.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/time.hpp"
#include "core/radar/repo_filters.hpp"

namespace orvane::DiscoverService {

// Repository and skills pages count as fresh this long.
inline constexpr double pageFreshSeconds = 900;

// "trending|week|stars|all".
[[nodiscard]] std::string pageKey(RepoCategory category, TimeRange range, SortMode sort, ModelFilter model);
// "search|" and the text in lower case; the caller trims it.
[[nodiscard]] std::string searchKey(std::string_view trimmed);

// The calendar date `days` days before `now` in `zone`, as "yyyy-MM-dd".
[[nodiscard]] std::string sinceDate(int days, Date now, const TimeZone& zone);

struct Request {
    std::string key;
    std::string query;  // GitHub's search syntax
    std::string sort;   // GitHub's "sort"
    bool operator==(const Request&) const = default;
};

[[nodiscard]] Request filterRequest(RepoCategory category, TimeRange range, SortMode sort, ModelFilter model,
                                    Date now, const TimeZone& zone);

// Spaces and tabs of any script trimmed from both ends; line breaks stay.
[[nodiscard]] std::string_view trimSearchText(std::string_view text);
// None when fewer than 2 characters remain after trimming.
[[nodiscard]] std::optional<Request> searchRequest(std::string_view text);

// True while less than `window` seconds have passed since `refreshedAt`.
[[nodiscard]] bool isFresh(Date refreshedAt, Date now, double window);

// Every byte but letters, digits and "-._~" percent-encoded, so that "+",
// "&", "=" and "#" in a search reach GitHub as typed.
[[nodiscard]] std::string encodeQueryValue(std::string_view value);
// "q=…&sort=…&order=desc&per_page=30".
[[nodiscard]] std::string searchQueryString(const Request& request);

}  // namespace orvane::DiscoverService
