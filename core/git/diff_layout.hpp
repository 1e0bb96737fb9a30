// One parsed file of a diff as the review lists it: its hunks as blocks of
// numbered rows, each changed line paired with its old version carrying the
// characters that differ, the longest line for the width of a listing that
// does not wrap, and a per-file line budget that caps the work. Worked out
// once per shown file, never while drawing. Positions are characters
// (grapheme clusters).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/unified_diff.hpp"

namespace orvane {

// Characters [start, end) of a line's text.
struct CharacterRange {
    std::size_t start = 0;
    std::size_t end = 0;
    [[nodiscard]] bool empty() const { return start >= end; }
    bool operator==(const CharacterRange&) const = default;
};

struct DiffLayout {
    struct Row {
        // Counts on across blocks: the file's first row is 0.
        int id = 0;
        DiffLine line;
        // What differs from the paired line; none when unpaired or when too
        // much differs for a range to help.
        std::optional<CharacterRange> changed;
        bool operator==(const Row&) const = default;
    };

    struct Block {
        int id = 0;
        // "@@ -a,b +c,d @@" from the hunk's numbers, both counts always.
        std::string range;
        std::optional<std::string> heading;
        std::vector<Row> rows;
        bool operator==(const Block&) const = default;
    };

    struct RangePair {
        CharacterRange old;
        CharacterRange updated;
        bool operator==(const RangePair&) const = default;
    };

    static constexpr int defaultBudget = 4000;
    // The width of the line-number, marker and padding columns beside the code.
    static constexpr double gutterWidth = 152;

    std::vector<Block> blocks;
    // The most characters of any shown row's text.
    std::size_t columns = 0;
    // The budget kept some of the file's lines out.
    bool truncated = false;

    bool operator==(const DiffLayout&) const = default;

    [[nodiscard]] static const DiffLayout& empty();

    // At most `budget` lines of the file, hunk by hunk.
    [[nodiscard]] static DiffLayout build(const DiffFile& file, int budget = defaultBudget);
    // One entry per line: only a run of deletions followed at once by a run
    // of additions of the same length is paired, line by line.
    [[nodiscard]] static std::vector<std::optional<CharacterRange>> changedRanges(std::span<const DiffLine> lines);
    // The middle left between the common prefix and suffix of both texts;
    // none for equal or empty texts or when more than 70 % was rewritten.
    [[nodiscard]] static std::optional<RangePair> changedRange(std::string_view old, std::string_view updated);
    // The listing's width for an offered width: the offered one when lines
    // wrap, else wide enough for the longest line.
    [[nodiscard]] static double listingWidth(double offered, bool wraps, std::size_t columns, double digitWidth);
};

}  // namespace orvane
