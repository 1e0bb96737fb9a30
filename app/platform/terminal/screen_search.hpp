// Search over a screen's scroll-back and screen. A match lies within one
// logical line: rows that autowrap continued are searched as one, so a match
// may start on one row and end on the next. Matches are numbered from the
// newest output upward, where a reader of a terminal looks first, and "next"
// moves to older output; both directions wrap around. Without a current
// match a search starts at the bottom of the viewport.
//
// A new query searches the newest rows at once and the rest in slices
// (runSlice, which the engine runs on the event loop), newest first; the
// matches found are kept, so counting and painting read them instead of
// scanning again. New output is searched again by refresh(). Qt-free.
#pragma once

#include <cstddef>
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
    Column end;  // exclusive, on endRow
    StableRow endRow;
    bool operator==(const SearchMatch&) const = default;
};

struct SearchSummary {
    int index = 0;  // 1-based from the newest match; 0 when none is current
    int total = 0;  // counting stops at the limit
    bool operator==(const SearchSummary&) const = default;
};

class ScreenSearch {
public:
    // Rows searched at once for a new query, and by each slice after.
    static constexpr int kFirstRows = 400;
    static constexpr int kSliceRows = 1000;
    // Matches kept; older rows are searched when shown or stepped to.
    static constexpr std::size_t kMaxMatches = 100000;

    // The next older match (wrapping to the newest), made current. With a
    // new query the current match is kept when it still matches. A new
    // query that finds nothing in the newest rows leaves the first match to
    // the slices (foundLater()).
    std::optional<SearchMatch> findNext(const Screen& screen, std::string_view query, SearchOptions options);
    // The next newer match (wrapping to the oldest), made current.
    std::optional<SearchMatch> findPrevious(const Screen& screen, std::string_view query, SearchOptions options);
    // (0, 0) for an empty query. For the active query, what has been
    // searched so far; for another, a whole scan.
    [[nodiscard]] SearchSummary summary(const Screen& screen, std::string_view query, SearchOptions options,
                                        int limit) const;
    void clear();

    // Searches the next older rows; false once every row has been searched.
    bool runSlice(const Screen& screen);
    [[nodiscard]] bool complete() const { return query_.empty() || complete_; }
    // The screen's rows, and what scrolled off it, changed since the last
    // search: they are searched again. Rows laid out anew since (a resize,
    // the other screen) start the search over.
    void refresh(const Screen& screen);
    // The rows were laid out anew (a resize): the active query starts over.
    void restart(const Screen& screen);
    // True once after a slice made a match current.
    [[nodiscard]] bool takeFoundLater();

    [[nodiscard]] bool active() const { return !query_.empty(); }
    // The current match while its row is still kept.
    [[nodiscard]] std::optional<SearchMatch> current(const Screen& screen) const;
    // Matches of the active query that cover part of a row, for highlighting.
    [[nodiscard]] std::vector<SearchMatch> matchesInRow(const Screen& screen, StableRow row) const;

private:
    std::optional<SearchMatch> find(const Screen& screen, std::string_view query, SearchOptions options, bool older);
    void start(const Screen& screen);
    void searchOlder(const Screen& screen, int rows);
    void searchAll(const Screen& screen);
    void settlePending(const Screen& screen);
    [[nodiscard]] std::size_t firstKept(const Screen& screen) const;
    // The matches kept name rows of another layout than the screen's.
    [[nodiscard]] bool stale(const Screen& screen) const { return generation_ != screen.layoutGeneration(); }

    std::u32string query_;  // folded unless case-sensitive
    SearchOptions options_;
    std::optional<SearchMatch> current_;
    // Matches found, in reading order; every logical line starting at or
    // after searchedFrom_ has been searched.
    std::vector<SearchMatch> matches_;
    StableRow searchedFrom_;
    StableRow screenTopAtSearch_;
    // The screen's layout the matches were found in.
    std::uint64_t generation_ = 0;
    bool complete_ = true;
    bool capped_ = false;
    // A new query's first match is still to be found, older than the bound.
    bool pending_ = false;
    SearchMatch pendingBound_;
    bool foundLater_ = false;
};

}  // namespace orvane::terminal
