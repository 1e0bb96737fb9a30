// Reflow on a change of width: the primary screen's rows, scroll-back
// included, are read as logical lines (rows joined where autowrap continued
// them) and cut again at the new width, as compact lines. Plain ASCII rows,
// nearly all of scroll-back, are copied a run at a time; other rows a cell
// at a time. A wide character never splits: it moves to the next row and
// leaves the last column blank. The cursor, the saved cursor and the top of
// the viewport stay on their characters.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/platform/terminal/screen.hpp"
#include "core/foundation/text.hpp"

namespace orvane::terminal {
namespace {

// Where a row of the new layout starts: its logical line and the column in
// it (pads left by wide characters not counted).
struct RowOrigin {
    int logical = 0;
    int col = 0;
    auto operator<=>(const RowOrigin&) const = default;
};

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

class RowBuilder {
public:
    RowBuilder(int cols, std::vector<CompactLine>& rows, std::vector<RowOrigin>& origins)
        : cols_(cols), rows_(rows), origins_(origins) {}

    void beginLine(int logical) {
        logical_ = logical;
        logicalCol_ = 0;
        rowStart_ = 0;
    }
    [[nodiscard]] int logicalCol() const { return logicalCol_; }

    // `n` narrow ASCII cells in one style.
    void appendAscii(const char* p, int n, const Style& style) {
        while (n > 0) {
            if (col_ >= cols_) finish(LineEnd::Wrapped);
            const int take = std::min(n, cols_ - col_);
            row_.text.append(p, static_cast<std::size_t>(take));
            addRun(take, style);
            if (irregular_) row_.cells.insert(row_.cells.end(), static_cast<std::size_t>(take), CompactLine::CellSpan{1, 1});
            col_ += take;
            logicalCol_ += take;
            p += take;
            n -= take;
        }
    }

    void appendBlanks(int n) {
        static constexpr char kSpaces[] = "                                                                ";
        constexpr int kRun = sizeof kSpaces - 1;
        for (; n > 0; n -= kRun) appendAscii(kSpaces, std::min(n, kRun), Style{});
    }

    // One cell: a scalar with its marks, narrow or wide. A wide character
    // wider than the screen has a row to itself and stays wide, so that it
    // is whole again when the screen widens.
    void appendCell(std::string_view text, int width, const Style& style) {
        width = std::clamp(width, 1, 2);
        if (col_ > 0 && col_ + width > cols_) finish(col_ < cols_ ? LineEnd::WrappedPadded : LineEnd::Wrapped);
        const bool single = text::decodeScalar(text, 0).length >= text.size();
        if (!irregular_ && (width != 1 || !single)) {
            // From here on the row needs its cell table: one entry per
            // scalar so far, each a narrow cell.
            irregular_ = true;
            for (std::size_t pos = 0; pos < row_.text.size();) {
                const auto length = text::decodeScalar(row_.text, pos).length;
                row_.cells.push_back({static_cast<std::uint16_t>(length), 1});
                pos += length;
            }
        }
        row_.text.append(text);
        addRun(width, style);
        if (irregular_) row_.cells.push_back({static_cast<std::uint16_t>(text.size()), static_cast<std::uint8_t>(width)});
        col_ += width;
        logicalCol_ += width;
    }

    void endLine() { finish(LineEnd::Hard); }

private:
    void addRun(int n, const Style& style) {
        if (!row_.runs.empty() && row_.runs.back().style == style && row_.runs.back().columns + n <= UINT16_MAX) {
            row_.runs.back().columns = static_cast<std::uint16_t>(row_.runs.back().columns + n);
        } else {
            row_.runs.push_back({static_cast<std::uint16_t>(n), style});
        }
    }

    void finish(LineEnd end) {
        row_.end = end;
        rows_.push_back(std::move(row_));
        origins_.push_back({logical_, rowStart_});
        row_ = CompactLine{};
        col_ = 0;
        irregular_ = false;
        rowStart_ = logicalCol_;
    }

    int cols_;
    std::vector<CompactLine>& rows_;
    std::vector<RowOrigin>& origins_;
    CompactLine row_;
    int col_ = 0;
    bool irregular_ = false;
    int logical_ = 0;
    int logicalCol_ = 0;
    int rowStart_ = 0;
};

// Feeds one old row into the builder; a row that wraps is filled with
// blanks up to `width` columns, the part compaction left off.
void feedRow(RowBuilder& builder, const CompactLine& row, int width) {
    int col = 0;
    if (row.cells.empty() && isAscii(row.text)) {
        const int length = static_cast<int>(row.text.size());
        for (const auto& run : row.runs) {
            const int n = std::min<int>(run.columns, length - col);
            if (n <= 0) break;
            builder.appendAscii(row.text.data() + col, n, run.style);
            col += n;
        }
        if (col < length) {
            builder.appendAscii(row.text.data() + col, length - col, Style{});
            col = length;
        }
    } else {
        std::size_t run = 0;
        int runEnd = row.runs.empty() ? INT32_MAX : row.runs[0].columns;
        forEachCell(row, [&](int at, int cellWidth, std::string_view cellText) {
            while (at >= runEnd && run + 1 < row.runs.size()) runEnd += row.runs[++run].columns;
            const Style style = run < row.runs.size() && at < runEnd ? row.runs[run].style : Style{};
            builder.appendCell(cellText, cellWidth, style);
            col = at + cellWidth;
        });
    }
    if (col < width) builder.appendBlanks(width - col);
}

}  // namespace

void Screen::reflow(int rows, int cols) {
    const bool alt = modes_.altScreen;
    const int oldCols = cols_;

    // The alternate screen is not reflowed: its program redraws.
    const int altDelta = resizeRing(alternate_, rows, cols, alt ? cursor_.row : 0, false);

    // What must stay on its character, as (old row from the oldest, column
    // in the logical line once known).
    const SavedCursor& savedPrimary = saved_[0];
    const int cursorRow = alt ? savedPrimary.row : cursor_.row;
    const int cursorCol = alt ? savedPrimary.col : cursor_.col + (pendingWrap_ ? 1 : 0);
    const int lastUsed = lastUsedPrimaryRow(std::clamp(cursorRow, 0, rows_ - 1));
    const auto sbSize = static_cast<int>(scrollback_.size());
    const int viewTopRow = scrollOffset_ > 0 ? sbSize - scrollOffset_ : -1;
    const int cursorSource = sbSize + std::clamp(cursorRow, 0, rows_ - 1);
    const int savedSource = sbSize + std::clamp(savedPrimary.row, 0, rows_ - 1);
    RowOrigin cursorAt, savedAt, viewTopAt;

    std::vector<CompactLine> out;
    std::vector<RowOrigin> origins;
    out.reserve(static_cast<std::size_t>(sbSize + lastUsed + 1) * std::max(1, oldCols / std::max(1, cols)) + 16);
    origins.reserve(out.capacity());
    RowBuilder builder(cols, out, origins);
    CompactLine screenRow;
    const int total = sbSize + lastUsed + 1;
    int logical = 0;
    builder.beginLine(0);
    for (int i = 0; i < total; ++i) {
        const CompactLine* row;
        if (i < sbSize) {
            row = &scrollback_[static_cast<std::size_t>(i)];
        } else {
            compactLine(primary_[static_cast<std::size_t>(i - sbSize)], screenRow);
            row = &screenRow;
        }
        const RowOrigin here{logical, builder.logicalCol()};
        if (i == cursorSource) cursorAt = {logical, here.col + cursorCol};
        if (i == savedSource) savedAt = {logical, here.col + savedPrimary.col};
        if (i == viewTopRow) viewTopAt = here;
        const bool wraps = isWrapped(row->end) && i + 1 < total;
        feedRow(builder, *row, wraps ? oldCols - (row->end == LineEnd::WrappedPadded ? 1 : 0) : 0);
        if (!wraps) {
            builder.endLine();
            builder.beginLine(++logical);
        }
    }

    // The row and column of the new layout a position lands on; a column
    // past the end of its logical line's last row stays on that row.
    auto place = [&](RowOrigin at) {
        auto it = std::upper_bound(origins.begin(), origins.end(), at);
        const auto index = static_cast<int>(std::max<std::ptrdiff_t>(0, it - origins.begin() - 1));
        return std::pair<int, int>{index, at.col - origins[static_cast<std::size_t>(index)].col};
    };

    const int produced = static_cast<int>(out.size());
    // The screen ends with the last row, or lower when that would leave the
    // cursor above it.
    const auto [keepOut, keepCol] = place(alt ? savedAt : cursorAt);
    const int top = std::min(std::max(0, produced - rows), keepOut);

    // Above the screen: scroll-back, the oldest rows dropped past its size.
    const std::int64_t oldest = pushed_ - sbSize;
    const auto capacity = static_cast<int>(scrollback_.capacity());
    const int dropped = std::max(0, top - capacity);
    scrollback_.clear();
    for (int i = dropped; i < top; ++i) scrollback_.pushBack() = std::move(out[static_cast<std::size_t>(i)]);
    pushed_ = oldest + top;

    ScreenLines fresh(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        Line& line = fresh[static_cast<std::size_t>(r)];
        const int from = top + r;
        if (from < produced) {
            expandLine(out[static_cast<std::size_t>(from)], cols, line);
        } else {
            line.reset(cols, Style{});
        }
    }
    primary_ = std::move(fresh);
    forgetCursorLine();

    auto toScreen = [&](std::pair<int, int> at, bool& pending) {
        pending = false;
        int col = at.second;
        if (col >= cols) {
            pending = col == cols;
            col = cols - 1;
        }
        return std::pair<int, int>{std::clamp(at.first - top, 0, rows - 1), col};
    };
    bool pending = false;
    const auto savedScreen = toScreen(place(savedAt), pending);
    saved_[0].row = savedScreen.first;
    saved_[0].col = savedScreen.second;
    saved_[1].row += altDelta;

    const int newScrollback = static_cast<int>(scrollback_.size());
    if (viewTopRow >= 0 && viewTopRow < sbSize) {
        scrollOffset_ = std::clamp(top - place(viewTopAt).first, 0, newScrollback);
    } else {
        scrollOffset_ = 0;
    }

    bool pendingWrap = false;
    if (alt) {
        cursor_.row = cursor_.row + altDelta;
    } else {
        const auto at = toScreen({keepOut, keepCol}, pendingWrap);
        cursor_.row = at.first;
        cursor_.col = at.second;
    }
    rows_ = rows;
    cols_ = cols;
    clampStateToScreen();
    pendingWrap_ = pendingWrap && autowrap_;
    resetDamage(true);
}

}  // namespace orvane::terminal
