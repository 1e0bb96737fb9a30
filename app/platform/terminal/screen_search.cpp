/*
 * Folds a query and the screen's text to scalars, matches one against the other a logical line at
 * a time, and steps through the results. find() is the centre: it brings matches_ up to date
 * through start() or refresh(), then picks a neighbour of a bound by binary search, so matches_
 * must stay sorted by row and start column. searchOlder() extends the searched range towards older
 * rows by lowering searchedFrom_, while refresh() redoes the newest end. When find() has nothing
 * to return yet, it leaves a pending bound that settlePending() resolves after a later slice or
 * refresh. Row numbers hold for one layout generation only, so a changed generation starts the
 * search over.
 */
#include "app/platform/terminal/screen_search.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "core/foundation/text.hpp"

namespace orvane::terminal {
namespace {

char32_t fold(char32_t c, bool caseSensitive) {
    // No ASCII letter lies below 0x41, so digits, spaces and most punctuation return at once.
    if (caseSensitive || c < 0x41) return c;
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // Simple folding maps one scalar to one scalar, which keeps each folded character tied to one
    // cell; a folding that expands, such as ß to ss, is therefore not matched.
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

std::u32string foldQuery(std::string_view query, bool caseSensitive) {
    std::u32string out;
    for (std::size_t pos = 0; pos < query.size();) {
        auto d = text::decodeScalar(query, pos);
        out.push_back(fold(d.scalar, caseSensitive));
        pos += d.length;
    }
    return out;
}

// A logical line as scalars, each with the row and columns of its cell.
struct LineScalars {
    // Four parallel arrays: index i in each describes the same scalar, so a position found in
    // chars leads straight to its row and columns. push() and clear() keep them the same length.
    std::u32string chars;
    std::vector<std::int64_t> rows;
    std::vector<int> starts;
    std::vector<int> ends;
    void push(char32_t c, std::int64_t row, int start, int end) {
        chars.push_back(c);
        rows.push_back(row);
        starts.push_back(start);
        ends.push_back(end);
    }
    void clear() {
        chars.clear();
        rows.clear();
        starts.clear();
        ends.clear();
    }
};

// A row that wraps takes its columns up to the margin (less a pad), blanks
// included: they belong to the logical line.
void scalarsOfLine(const Line& line, std::int64_t row, bool caseSensitive, LineScalars& out) {
    const int cols = line.cols() - (line.end == LineEnd::WrappedPadded ? 1 : 0);
    for (int col = 0; col < cols; ++col) {
        // A wide character is taken once, from its left half, with an end two columns on: at
        // column 4 it covers 4 up to but not including 6.
        if (line.isRightHalf(col)) continue;
        const Cell& c = line.cells[static_cast<std::size_t>(col)];
        int end = col + (c.width == 2 ? 2 : 1);
        // An empty cell holds 0 and is read as a space, so a query with spaces matches across
        // gaps.
        out.push(fold(c.ch == 0 ? U' ' : c.ch, caseSensitive), row, col, end);
        // Combining marks follow their base character with the same columns, so a match that ends
        // on a mark still covers the whole cell.
        for (char32_t mark : line.marksOf(c)) out.push(fold(mark, caseSensitive), row, col, end);
    }
}

void scalarsOfCompact(const CompactLine& line, std::int64_t row, int width, bool caseSensitive, LineScalars& out) {
    // End column of the last stored cell, from which the blanks of a wrapped row are filled in
    // below.
    int cols = 0;
    forEachCell(line, [&](int col, int cellWidth, std::string_view cellText) {
        for (std::size_t pos = 0; pos < cellText.size();) {
            auto d = text::decodeScalar(cellText, pos);
            out.push(fold(d.scalar, caseSensitive), row, col, col + cellWidth);
            pos += d.length;
        }
        cols = col + cellWidth;
    });
    if (isWrapped(line.end)) {
        // Stored cells may stop short of the margin. With width 80 and cells ending at column 77,
        // a WrappedPadded row gets blanks at 77 and 78, giving the same text as scalarsOfLine()
        // would.
        const int to = width - (line.end == LineEnd::WrappedPadded ? 1 : 0);
        for (int col = cols; col < to; ++col) out.push(U' ', row, col, col + 1);
    }
}

// The logical line starting at `start`; returns the row after it.
StableRow scalarsOfLogical(const Screen& screen, StableRow start, bool caseSensitive, LineScalars& out) {
    out.clear();
    const StableRow last = screen.lastRow();
    const StableRow first = screen.firstScreenRow();
    StableRow row = start;
    for (; row <= last; ++row.value) {
        // A row for which scrollbackLine() gives null keeps this value and so ends the logical
        // line.
        LineEnd end = LineEnd::Hard;
        if (row >= first) {
            const Line& line = screen.screenLine(ScreenRow{static_cast<int>(row.value - first.value)});
            scalarsOfLine(line, row.value, caseSensitive, out);
            end = line.end;
        } else if (const CompactLine* compact = screen.scrollbackLine(row)) {
            scalarsOfCompact(*compact, row.value, screen.cols(), caseSensitive, out);
            end = compact->end;
        }
        if (!isWrapped(end)) break;
    }
    // The loop stops on the line's final row, or one past `last` when the last row itself wraps.
    // With last at 50, stopping at 48 gives 49, and running off to 51 is clamped to 50 and gives
    // 51.
    return StableRow{std::min(row.value, last.value) + 1};
}

// Non-overlapping matches from the left, appended.
void matchesOf(const LineScalars& line, const std::u32string& query, std::vector<SearchMatch>& out) {
    // An empty query would be found at every position and advance by zero, so the loop below would
    // never end.
    if (query.empty()) return;
    std::u32string_view chars = line.chars;
    for (std::size_t at = chars.find(query); at != std::u32string_view::npos; at = chars.find(query, at + query.size())) {
        // Start and end are looked up separately because the first and last scalar may lie on
        // different rows. Searching "aa" in "aaaa" gives matches at 0 and 2, not at 1.
        const std::size_t last = at + query.size() - 1;
        out.push_back({StableRow{line.rows[at]}, Column{line.starts[at]}, Column{line.ends[last]}, StableRow{line.rows[last]}});
    }
}

bool before(const SearchMatch& a, const SearchMatch& b) {
    return a.row != b.row ? a.row < b.row : a.start < b.start;
}

}  // namespace

std::optional<SearchMatch> ScreenSearch::current(const Screen& screen) const {
    // The match is withheld, not erased, since this is const: its row numbers mean nothing in
    // another layout, and its rows may have left the scroll-back or the end of the screen.
    if (!current_ || stale(screen) || current_->row < screen.oldestRow() || current_->endRow > screen.lastRow()) return std::nullopt;
    return current_;
}

std::optional<SearchMatch> ScreenSearch::findNext(const Screen& screen, std::string_view query, SearchOptions options) {
    return find(screen, query, options, true);
}

std::optional<SearchMatch> ScreenSearch::findPrevious(const Screen& screen, std::string_view query,
                                                      SearchOptions options) {
    return find(screen, query, options, false);
}

// Leaves current_ alone although its rows may belong to an old layout: restart() resets it first,
// and find() sets or resets it on every path after this call.
void ScreenSearch::start(const Screen& screen) {
    matches_.clear();
    pending_ = false;
    foundLater_ = false;
    capped_ = false;
    complete_ = false;
    // One past the last row means nothing is searched yet; searchOlder() begins with the row
    // before it.
    searchedFrom_ = StableRow{screen.lastRow().value + 1};
    screenTopAtSearch_ = screen.firstScreenRow();
    generation_ = screen.layoutGeneration();
    searchOlder(screen, kFirstRows);
}

void ScreenSearch::restart(const Screen& screen) {
    if (query_.empty()) return;
    current_.reset();
    start(screen);
}

// Index of the first match whose starting row still exists. Matches of dropped rows stay at the
// front of matches_, so counting and stepping must begin here. A match that starts on a dropped
// row is skipped even if it ends on a kept one.
std::size_t ScreenSearch::firstKept(const Screen& screen) const {
    const StableRow oldest = screen.oldestRow();
    return static_cast<std::size_t>(
        std::lower_bound(matches_.begin(), matches_.end(), oldest, [](const SearchMatch& m, StableRow r) { return m.row < r; }) -
        matches_.begin());
}

// Logical lines older than searchedFrom_, newest first, until `rows` rows
// have been read.
void ScreenSearch::searchOlder(const Screen& screen, int rows) {
    const StableRow oldest = screen.oldestRow();
    // The screen may have fewer rows than when last searched; without the clamp the loop would ask
    // for rows past the end.
    if (searchedFrom_ > StableRow{screen.lastRow().value + 1}) searchedFrom_ = StableRow{screen.lastRow().value + 1};
    std::vector<SearchMatch> found;  // blocks of lines, newest block first
    std::vector<SearchMatch> line;
    LineScalars scalars;
    int read = 0;
    while (read < rows && searchedFrom_ > oldest && !capped_) {
        // Logical lines are read whole, so a long one can take the count past `rows`.
        const StableRow start = screen.logicalLineStart(StableRow{searchedFrom_.value - 1});
        scalarsOfLogical(screen, start, options_.caseSensitive, scalars);
        line.clear();
        matchesOf(scalars, query_, line);
        // Each line's matches go in reversed, and the whole list is reversed again on insertion.
        // With A B in an older line and C D in the newest, found is D C B A and matches_ receives
        // A B C D, in one insertion at the front.
        found.insert(found.end(), line.rbegin(), line.rend());
        read += static_cast<int>(searchedFrom_.value - start.value);
        searchedFrom_ = start;
        if (found.size() + matches_.size() >= kMaxMatches) capped_ = true;
    }
    matches_.insert(matches_.begin(), found.rbegin(), found.rend());
    // Reaching the cap counts as complete too: the loop above no longer reads once capped, so
    // searchAll() would otherwise spin forever.
    if (searchedFrom_ <= oldest || capped_) complete_ = true;
    settlePending(screen);
}

void ScreenSearch::searchAll(const Screen& screen) {
    while (!complete()) searchOlder(screen, kSliceRows);
}

bool ScreenSearch::runSlice(const Screen& screen) {
    if (active() && stale(screen)) {
        // The restart already reads the newest rows, so it stands for this slice.
        restart(screen);
        return !complete();
    }
    if (complete()) return false;
    searchOlder(screen, kSliceRows);
    return !complete();
}

void ScreenSearch::refresh(const Screen& screen) {
    if (query_.empty()) return;
    if (stale(screen)) {
        restart(screen);
        return;
    }
    // From the logical line holding the oldest row that was on the screen
    // when last searched, to the end.
    StableRow from = screen.logicalLineStart(std::max(std::min(screenTopAtSearch_, screen.firstScreenRow()), screen.oldestRow()));
    // Rows before searchedFrom_ belong to searchOlder(); reading them here as well would enter
    // their matches twice.
    if (from < searchedFrom_) from = searchedFrom_;
    screenTopAtSearch_ = screen.firstScreenRow();
    // `from` starts a logical line, so everything from there on is dropped and found again, and
    // appending keeps matches_ sorted.
    matches_.erase(std::lower_bound(matches_.begin(), matches_.end(), from,
                                    [](const SearchMatch& m, StableRow r) { return m.row < r; }),
                   matches_.end());
    LineScalars scalars;
    for (StableRow row = from; row <= screen.lastRow();) {
        row = scalarsOfLogical(screen, row, options_.caseSensitive, scalars);
        if (matches_.size() < kMaxMatches) matchesOf(scalars, query_, matches_);
    }
    settlePending(screen);
}

void ScreenSearch::settlePending(const Screen& screen) {
    if (!pending_) return;
    const std::size_t kept = firstKept(screen);
    // Picks the newest match at or before the bound. With the bound on row 90 and matches on rows
    // 70 and 95, row 70 is taken; with only row 95, the search stays pending until it is complete
    // and can wrap.
    auto it = std::upper_bound(matches_.begin() + static_cast<std::ptrdiff_t>(kept), matches_.end(), pendingBound_,
                               [](const SearchMatch& bound, const SearchMatch& m) { return before(bound, m); });
    if (it != matches_.begin() + static_cast<std::ptrdiff_t>(kept)) {
        current_ = *(it - 1);
    } else if (complete_ && matches_.size() > kept) {
        current_ = matches_.back();  // none older: wrap to the newest
    } else {
        return;
    }
    pending_ = false;
    foundLater_ = true;
}

bool ScreenSearch::takeFoundLater() {
    const bool found = foundLater_;
    foundLater_ = false;
    return found;
}

std::optional<SearchMatch> ScreenSearch::find(const Screen& screen, std::string_view query, SearchOptions options,
                                              bool older) {
    std::u32string folded = foldQuery(query, options.caseSensitive);
    const bool newQuery = folded != query_ || options != options_;
    query_ = std::move(folded);
    options_ = options;
    if (query_.empty()) {
        clear();
        return std::nullopt;
    }
    // Must be read before start(), which adopts the screen's generation and would make a match
    // from an old layout look valid.
    const std::optional<SearchMatch> from = current(screen);
    if (newQuery || stale(screen)) {
        start(screen);
    } else {
        refresh(screen);
    }
    pending_ = false;

    // The bound: matches before it (older) or after it (newer), or at it
    // when inclusive.
    SearchMatch bound;
    bool inclusive;
    if (!from) {
        // Without a current match both directions search upward from the bottom of the viewport.
        // With its top at row 100, 24 rows and the last row at 110, the bound is row 110, and the
        // largest column lets in every match starting on that row.
        older = true;
        const StableRow bottom{std::min(screen.viewportTop().value + screen.rows() - 1, screen.lastRow().value)};
        bound = {bottom, Column{INT32_MAX}, Column{INT32_MAX}, bottom};
        inclusive = true;
    } else {
        bound = *from;
        // Extending a query from "fo" to "foo" may keep the match at the same start; repeating a
        // query has to move off it.
        inclusive = newQuery;
    }
    // Stepping reads every match; a new query only the newest rows, while
    // the bound lies in them.
    if (!newQuery || !older || bound.row < searchedFrom_) searchAll(screen);

    // Taken only now, because the searches above insert into and erase from matches_ and would
    // invalidate iterators.
    const auto kept = static_cast<std::ptrdiff_t>(firstKept(screen));
    const auto first = matches_.begin() + kept;
    auto accept = [&](const SearchMatch& m) {
        current_ = m;
        return current_;
    };
    if (older) {
        // With matches on rows 10, 20 and 30 and the bound at 20, the inclusive search yields 20
        // and the exclusive one 10.
        auto it = inclusive ? std::upper_bound(first, matches_.end(), bound, [](const SearchMatch& b, const SearchMatch& m) { return before(b, m); })
                            : std::lower_bound(first, matches_.end(), bound, [](const SearchMatch& m, const SearchMatch& b) { return before(m, b); });
        if (it != first) return accept(*(it - 1));
        // Wrapping now could skip a nearer match in rows not read yet, so the bound is stored for
        // settlePending().
        if (!complete()) {
            current_.reset();
            pending_ = true;
            pendingBound_ = bound;
            return std::nullopt;
        }
        if (first != matches_.end()) return accept(matches_.back());
    } else {
        // The mirror case: with the same rows and bound, inclusive yields 20 and exclusive 30.
        // Past the newest match it wraps to the oldest one kept.
        auto it = inclusive ? std::lower_bound(first, matches_.end(), bound, [](const SearchMatch& m, const SearchMatch& b) { return before(m, b); })
                            : std::upper_bound(first, matches_.end(), bound, [](const SearchMatch& b, const SearchMatch& m) { return before(b, m); });
        if (it != matches_.end()) return accept(*it);
        if (first != matches_.end()) return accept(*first);
    }
    current_.reset();
    return std::nullopt;
}

SearchSummary ScreenSearch::summary(const Screen& screen, std::string_view query, SearchOptions options,
                                    int limit) const {
    std::u32string folded = foldQuery(query, options.caseSensitive);
    if (folded.empty() || limit <= 0) return {};
    SearchSummary out;
    // Compares folded text, so when case is ignored, another capitalisation of the active query
    // reuses its matches.
    if (folded == query_ && options == options_ && !stale(screen)) {
        const auto first = matches_.begin() + static_cast<std::ptrdiff_t>(firstKept(screen));
        const auto kept = matches_.end() - first;
        out.total = static_cast<int>(std::min<std::ptrdiff_t>(kept, limit));
        if (const auto cur = current(screen)) {
            auto it = std::lower_bound(first, matches_.end(), *cur, [](const SearchMatch& m, const SearchMatch& b) { return before(m, b); });
            // Counts from the newest end: the match at position 3 of 5 has index 2. An index
            // beyond the limit stays 0, so it never exceeds total.
            const auto fromNewest = matches_.end() - it;
            if (it != matches_.end() && *it == *cur && fromNewest <= limit) out.index = static_cast<int>(fromNewest);
        }
        return out;
    }
    LineScalars scalars;
    std::vector<SearchMatch> matches;
    // Walks whole logical lines from the newest back and stops as soon as the limit is reached,
    // leaving the search state untouched.
    for (StableRow end = screen.lastRow(); end >= screen.oldestRow() && out.total < limit;) {
        const StableRow start = screen.logicalLineStart(end);
        scalarsOfLogical(screen, start, options.caseSensitive, scalars);
        matches.clear();
        matchesOf(scalars, folded, matches);
        out.total += static_cast<int>(std::min<std::size_t>(matches.size(), static_cast<std::size_t>(limit - out.total)));
        end = StableRow{start.value - 1};
    }
    return out;
}

void ScreenSearch::clear() {
    query_.clear();
    current_.reset();
    matches_.clear();
    pending_ = false;
    // With no query there is nothing left to read, so slices have no work.
    complete_ = true;
}

std::vector<SearchMatch> ScreenSearch::matchesInRow(const Screen& screen, StableRow row) const {
    std::vector<SearchMatch> out;
    if (query_.empty() || row < screen.oldestRow() || row > screen.lastRow()) return out;
    // A match can begin on an earlier row of the same logical line and reach into this one, so the
    // lookup starts at the line's first row.
    const StableRow start = screen.logicalLineStart(row);
    if (start >= searchedFrom_ && !stale(screen)) {
        auto it = std::lower_bound(matches_.begin(), matches_.end(), start,
                                   [](const SearchMatch& m, StableRow r) { return m.row < r; });
        for (; it != matches_.end() && it->row <= row; ++it) {
            // Skips matches that end above the row; the loop stops at the first that starts below
            // it.
            if (it->endRow >= row) out.push_back(*it);
        }
        return out;
    }
    // Not searched yet: this line alone.
    LineScalars scalars;
    std::vector<SearchMatch> all;
    scalarsOfLogical(screen, start, options_.caseSensitive, scalars);
    matchesOf(scalars, query_, all);
    for (const auto& m : all) {
        if (m.row <= row && m.endRow >= row) out.push_back(m);
    }
    return out;
}

}  // namespace orvane::terminal
