/*
 * Lays a parsed file out as blocks of rows and finds which characters changed in each paired line.
 * build() takes hunks in order until the line budget is spent and hands the lines it took to
 * changedRanges(), which pairs runs of deletions and additions and asks changedRange() about each
 * pair. Comparisons and results count characters, through the offset tables of characterStarts().
 */
#include "core/git/diff_layout.hpp"

#include <algorithm>
#include <cstdint>

#include "core/foundation/text.hpp"

namespace orvane {

namespace {

// The byte offset where each character starts, and the text's size last.
std::vector<std::size_t> characterStarts(std::string_view s) {
    // A text of n characters gives n + 1 entries, and an empty one just {0}.
    std::vector<std::size_t> starts;
    starts.reserve(s.size() + 1);
    std::uint64_t token = 0;
    for (std::size_t pos = 0; pos < s.size(); pos = text::detail::nextCharacter(s, pos, token)) starts.push_back(pos);
    starts.push_back(s.size());
    return starts;
}

// Needs i below the number of characters; the closing entry gives the last character its end.
std::string_view characterAt(std::string_view s, const std::vector<std::size_t>& starts, std::size_t i) {
    return s.substr(starts[i], starts[i + 1] - starts[i]);
}

std::string rangeLine(const DiffHunk& hunk) {
    return "@@ -" + std::to_string(hunk.oldStart) + "," + std::to_string(hunk.oldCount) + " +" +
           std::to_string(hunk.newStart) + "," + std::to_string(hunk.newCount) + " @@";
}

}  // namespace

// Built once and shared, so the reference stays valid for later callers.
const DiffLayout& DiffLayout::empty() {
    static const DiffLayout none;
    return none;
}

std::optional<DiffLayout::RangePair> DiffLayout::changedRange(std::string_view old, std::string_view updated) {
    if (old.empty() && updated.empty()) return std::nullopt;
    const auto oldStarts = characterStarts(old), newStarts = characterStarts(updated);
    const std::size_t oldLength = oldStarts.size() - 1, newLength = newStarts.size() - 1;
    std::size_t prefix = 0;
    while (prefix < oldLength && prefix < newLength &&
           characterAt(old, oldStarts, prefix) == characterAt(updated, newStarts, prefix))
        ++prefix;
    // The suffix stops where the prefix ends on either side, so "aa" against
    // "aaa" gives the insertion after the prefix, not an overlap.
    std::size_t suffix = 0;
    while (suffix < oldLength - prefix && suffix < newLength - prefix &&
           characterAt(old, oldStarts, oldLength - 1 - suffix) == characterAt(updated, newStarts, newLength - 1 - suffix))
        ++suffix;
    // "let a = 1" against "let b = 1" has a prefix of 4 and a suffix of 4 out of 9, so both ranges
    // are [4, 5).
    const CharacterRange oldRange{prefix, oldLength - suffix}, newRange{prefix, newLength - suffix};
    if (oldRange.empty() && newRange.empty()) return std::nullopt;
    // The larger side counts, so a pure insertion, whose old range is empty, is still measured.
    const std::size_t changed = std::max(oldRange.end - oldRange.start, newRange.end - newRange.start);
    const std::size_t longest = std::max(oldLength, newLength);
    // Integer form of changed / longest <= 0.7, so exactly 7 of 10 still counts.
    if (changed * 10 > longest * 7) return std::nullopt;
    return RangePair{oldRange, newRange};
}

std::vector<std::optional<CharacterRange>> DiffLayout::changedRanges(std::span<const DiffLine> lines) {
    std::vector<std::optional<CharacterRange>> ranges(lines.size());
    std::size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].kind != DiffLineKind::deletion) {
            ++i;
            continue;
        }
        std::size_t deletionsEnd = i;
        while (deletionsEnd < lines.size() && lines[deletionsEnd].kind == DiffLineKind::deletion) ++deletionsEnd;
        std::size_t additionsEnd = deletionsEnd;
        while (additionsEnd < lines.size() && lines[additionsEnd].kind == DiffLineKind::addition) ++additionsEnd;
        const std::size_t deleted = deletionsEnd - i, added = additionsEnd - deletionsEnd;
        if (deleted == added) {
            for (std::size_t k = 0; k < deleted; ++k) {
                if (auto pair = changedRange(lines[i + k].text, lines[deletionsEnd + k].text)) {
                    ranges[i + k] = pair->old;
                    ranges[deletionsEnd + k] = pair->updated;
                }
            }
        }
        i = additionsEnd;
    }
    return ranges;
}

DiffLayout DiffLayout::build(const DiffFile& file, int budget) {
    DiffLayout layout;
    int rowCounter = 0;
    int remaining = budget;
    for (const DiffHunk& hunk : file.hunks) {
        // Tested before the cast below, where a negative budget would turn into a huge size. A
        // hunk is still waiting here, so lines are reported as cut; when the last hunk uses up the
        // budget exactly, the loop ends without this.
        if (remaining < 1) {
            layout.truncated = true;
            break;
        }
        const std::size_t taken = std::min(hunk.lines.size(), static_cast<std::size_t>(remaining));
        if (taken < hunk.lines.size()) layout.truncated = true;
        remaining -= static_cast<int>(taken);
        const std::span<const DiffLine> lines(hunk.lines.data(), taken);
        // Sees only the lines taken: a cut that leaves two deletions with one addition makes the
        // runs unequal, so those rows get no ranges.
        const auto ranges = changedRanges(lines);
        Block block;
        block.id = static_cast<int>(layout.blocks.size());
        block.range = rangeLine(hunk);
        // An empty heading is stored as none.
        if (hunk.heading && !hunk.heading->empty()) block.heading = hunk.heading;
        block.rows.reserve(taken);
        for (std::size_t k = 0; k < taken; ++k) {
            // rowCounter still holds the rows of the earlier blocks, so ids run on without gaps.
            block.rows.push_back({rowCounter + static_cast<int>(k), lines[k], ranges[k]});
            layout.columns = std::max(layout.columns, text::characterCount(lines[k].text));
        }
        layout.blocks.push_back(std::move(block));
        rowCounter += static_cast<int>(taken);
    }
    return layout;
}

double DiffLayout::listingWidth(double offered, bool wraps, std::size_t columns, double digitWidth) {
    const double w = std::max(offered, 1.0);
    if (wraps) return w;
    // 100 columns at a digit width of 8 need 800 + 152 = 952; an offer of 700 is raised to that,
    // and one of 1200 is kept.
    return std::max(w, digitWidth * static_cast<double>(columns) + gutterWidth);
}

}  // namespace orvane
