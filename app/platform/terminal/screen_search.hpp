// Search over a screen's scroll-back and screen. A match lies within one
// line. Matches are numbered from the newest output upward, where a reader
// of a terminal looks first, and "next" moves to older output; both
// directions wrap around. Without a current match a search starts at the
// bottom of the viewport. Qt-free.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/terminal/screen.hpp"

namespace orvane::terminal {

struct SearchOptions {
    bool caseSensitive = false;
    bool operator==(const SearchOptions&) const = default;
};

struct SearchMatch {
    StableRow row;
    Column start;
    Column end;  // exclusive
    bool operator==(const SearchMatch&) const = default;
};

struct SearchSummary {
    int index = 0;  // 1-based from the newest match; 0 when none is current
    int total = 0;  // counting stops at the limit
    bool operator==(const SearchSummary&) const = default;
};

class ScreenSearch {
public:
    // The next older match (wrapping to the newest), made current. With a
    // new query the current match is kept when it still matches.
    std::optional<SearchMatch> findNext(const Screen& screen, std::string_view query, SearchOptions options);
    // The next newer match (wrapping to the oldest), made current.
    std::optional<SearchMatch> findPrevious(const Screen& screen, std::string_view query, SearchOptions options);
    // (0, 0) for an empty query.
    [[nodiscard]] SearchSummary summary(const Screen& screen, std::string_view query, SearchOptions options,
                                        int limit) const;
    void clear();

    [[nodiscard]] bool active() const { return !query_.empty(); }
    // The current match while its row is still kept.
    [[nodiscard]] std::optional<SearchMatch> current(const Screen& screen) const;
    // Matches of the active query in one row, for highlighting.
    [[nodiscard]] std::vector<SearchMatch> matchesInRow(const Screen& screen, StableRow row) const;

private:
    std::optional<SearchMatch> find(const Screen& screen, std::string_view query, SearchOptions options, bool older);

    std::u32string query_;  // folded unless case-sensitive
    SearchOptions options_;
    std::optional<SearchMatch> current_;
};

}  // namespace orvane::terminal
