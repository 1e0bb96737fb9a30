#include "app/platform/terminal/screen_search.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "core/foundation/text.hpp"

namespace orvane::terminal {
namespace {

char32_t fold(char32_t c, bool caseSensitive) {
    if (caseSensitive || c < 0x41) return c;
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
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

// A row as scalars, each with the columns of the cell it belongs to.
struct RowScalars {
    std::u32string chars;
    std::vector<int> starts;
    std::vector<int> ends;
    void push(char32_t c, int start, int end) {
        chars.push_back(c);
        starts.push_back(start);
        ends.push_back(end);
    }
    void clear() {
        chars.clear();
        starts.clear();
        ends.clear();
    }
};

void scalarsOfLine(const Line& line, bool caseSensitive, RowScalars& out) {
    for (int col = 0; col < line.cols(); ++col) {
        if (line.isRightHalf(col)) continue;
        const Cell& c = line.cells[static_cast<std::size_t>(col)];
        int end = col + (c.width == 2 ? 2 : 1);
        out.push(fold(c.ch == 0 ? U' ' : c.ch, caseSensitive), col, end);
        for (char32_t mark : line.marksOf(c)) out.push(fold(mark, caseSensitive), col, end);
    }
}

void scalarsOfCompact(const CompactLine& line, bool caseSensitive, RowScalars& out) {
    forEachCell(line, [&](int col, int width, std::string_view cellText) {
        for (std::size_t pos = 0; pos < cellText.size();) {
            auto d = text::decodeScalar(cellText, pos);
            out.push(fold(d.scalar, caseSensitive), col, col + width);
            pos += d.length;
        }
    });
}

bool scalarsOfRow(const Screen& screen, StableRow row, bool caseSensitive, RowScalars& out) {
    out.clear();
    if (row >= screen.firstScreenRow() && row <= screen.lastRow()) {
        scalarsOfLine(screen.screenLine(static_cast<int>(row.value - screen.firstScreenRow().value)), caseSensitive, out);
        return true;
    }
    if (row < screen.oldestRow()) return false;
    const CompactLine* compact = screen.scrollbackLine(row);
    if (compact == nullptr) return false;
    scalarsOfCompact(*compact, caseSensitive, out);
    return true;
}

// Non-overlapping matches from the left.
void matchesOf(const RowScalars& row, const std::u32string& query, StableRow stable, std::vector<SearchMatch>& out) {
    out.clear();
    if (query.empty()) return;
    std::u32string_view chars = row.chars;
    for (std::size_t at = chars.find(query); at != std::u32string_view::npos; at = chars.find(query, at + query.size())) {
        out.push_back({stable, Column{row.starts[at]}, Column{row.ends[at + query.size() - 1]}});
    }
}

}  // namespace

std::optional<SearchMatch> ScreenSearch::current(const Screen& screen) const {
    if (!current_ || current_->row < screen.oldestRow() || current_->row > screen.lastRow()) return std::nullopt;
    return current_;
}

std::optional<SearchMatch> ScreenSearch::findNext(const Screen& screen, std::string_view query, SearchOptions options) {
    return find(screen, query, options, true);
}

std::optional<SearchMatch> ScreenSearch::findPrevious(const Screen& screen, std::string_view query,
                                                      SearchOptions options) {
    return find(screen, query, options, false);
}

std::optional<SearchMatch> ScreenSearch::find(const Screen& screen, std::string_view query, SearchOptions options,
                                              bool older) {
    std::u32string folded = foldQuery(query, options.caseSensitive);
    const bool sameQuery = folded == query_ && options == options_;
    query_ = std::move(folded);
    options_ = options;
    if (query_.empty()) {
        current_.reset();
        return std::nullopt;
    }
    const StableRow oldest = screen.oldestRow();
    const StableRow newest = screen.lastRow();
    std::optional<SearchMatch> from = current(screen);

    // The search starts at `boundRow`: there it takes matches starting
    // before (older) or after (newer) `boundCol`, or at it when inclusive.
    StableRow boundRow;
    int boundCol;
    bool inclusive;
    if (!from) {
        older = true;
        boundRow = {std::min(screen.viewportTop().value + screen.rows() - 1, newest.value)};
        boundCol = INT32_MAX;
        inclusive = true;
    } else {
        boundRow = from->row;
        boundCol = from->start.value;
        inclusive = !sameQuery;
    }

    RowScalars scalars;
    std::vector<SearchMatch> matches;
    auto rowMatches = [&](StableRow row) -> const std::vector<SearchMatch>& {
        matches.clear();
        if (scalarsOfRow(screen, row, options_.caseSensitive, scalars)) matchesOf(scalars, query_, row, matches);
        return matches;
    };
    auto accept = [&](const SearchMatch& m) {
        current_ = m;
        return current_;
    };

    const std::int64_t span = newest.value - oldest.value + 1;
    for (std::int64_t step = 0; step <= span; ++step) {
        // Walk from the bound row towards the end, then wrap around and come
        // back to the bound row, which is looked at whole the second time.
        std::int64_t offset = older ? -step : step;
        std::int64_t r = boundRow.value + offset;
        if (r < oldest.value) r += span;
        if (r > newest.value) r -= span;
        const auto& found = rowMatches(StableRow{r});
        if (found.empty()) continue;
        const bool bound = step == 0;
        if (older) {
            for (auto it = found.rbegin(); it != found.rend(); ++it) {
                if (!bound || it->start.value < boundCol || (inclusive && it->start.value == boundCol)) return accept(*it);
            }
        } else {
            for (const auto& m : found) {
                if (!bound || m.start.value > boundCol || (inclusive && m.start.value == boundCol)) return accept(m);
            }
        }
    }
    current_.reset();
    return std::nullopt;
}

SearchSummary ScreenSearch::summary(const Screen& screen, std::string_view query, SearchOptions options,
                                    int limit) const {
    std::u32string folded = foldQuery(query, options.caseSensitive);
    if (folded.empty() || limit <= 0) return {};
    std::optional<SearchMatch> cur = (folded == query_ && options == options_) ? current(screen) : std::nullopt;
    SearchSummary out;
    RowScalars scalars;
    std::vector<SearchMatch> matches;
    for (StableRow row = screen.lastRow(); row >= screen.oldestRow() && out.total < limit; --row.value) {
        if (!scalarsOfRow(screen, row, options.caseSensitive, scalars)) continue;
        matchesOf(scalars, folded, row, matches);
        for (auto it = matches.rbegin(); it != matches.rend() && out.total < limit; ++it) {
            ++out.total;
            if (cur && *it == *cur) out.index = out.total;
        }
    }
    return out;
}

void ScreenSearch::clear() {
    query_.clear();
    current_.reset();
}

std::vector<SearchMatch> ScreenSearch::matchesInRow(const Screen& screen, StableRow row) const {
    std::vector<SearchMatch> out;
    if (query_.empty()) return out;
    RowScalars scalars;
    if (scalarsOfRow(screen, row, options_.caseSensitive, scalars)) matchesOf(scalars, query_, row, out);
    return out;
}

}  // namespace orvane::terminal
