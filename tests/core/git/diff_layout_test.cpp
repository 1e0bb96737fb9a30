/*
 * Checks how a parsed diff becomes numbered rows for display. DiffLayout::build turns hunks into
 * blocks within a row budget, and further tests cover the marked part of a changed line, the
 * pairing of deletions with additions, and the width of the listing. Small builders make the
 * lines, hunks and files. Ranges and columns count characters as a reader sees them, not bytes.
 */
#include "core/git/diff_layout.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

using R = CharacterRange;

// Any marker other than '-' or '+' gives a context line. Both line numbers stay empty, as the
// expectations in these tests don't look at them.
DiffLine line(char marker, std::string text) {
    const DiffLineKind kind = marker == '-' ? DiffLineKind::deletion : marker == '+' ? DiffLineKind::addition
                                                                                   : DiffLineKind::context;
    return {kind, std::move(text), std::nullopt, std::nullopt};
}

// Makes a hunk of context lines only, so its old and new counts are equal and both match the
// number of lines.
DiffHunk hunkOf(int lines, std::int64_t start = 1) {
    DiffHunk hunk;
    hunk.oldStart = hunk.newStart = start;
    hunk.oldCount = hunk.newCount = lines;
    for (int i = 0; i < lines; ++i) hunk.lines.push_back(line(' ', "line " + std::to_string(i)));
    return hunk;
}

DiffFile fileOf(std::initializer_list<int> hunkSizes) {
    DiffFile file;
    file.newPath = file.oldPath = "a.swift";
    for (int size : hunkSizes) file.hunks.push_back(hunkOf(size));
    return file;
}

TEST(DiffLayout, BudgetAcrossHunks) {
    struct Case {
        std::initializer_list<int> hunks;
        std::vector<std::size_t> blockRows;
        bool truncated;
    };
    // The budget of 4000 rows is shared by the hunks in order. With three hunks of 2000 the first
    // two use it up and the third gets no block, not even an empty one; a hunk of 5000 is cut
    // inside. Filling the budget exactly, as 1000 and 3000 do, is not truncation.
    const Case cases[] = {
        {{2000, 2000, 2000}, {2000, 2000}, true},
        {{5000}, {4000}, true},
        {{4000, 1}, {4000}, true},
        {{1000, 3000}, {1000, 3000}, false},
        {{4000}, {4000}, false},
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        const DiffLayout layout = DiffLayout::build(fileOf(c.hunks), 4000);
        std::vector<std::size_t> rows;
        // Row ids run on across blocks and don't restart, so a row's id is unique in the whole
        // layout, while block ids are plain positions.
        int expectedID = 0;
        for (std::size_t b = 0; b < layout.blocks.size(); ++b) {
            EXPECT_EQ(layout.blocks[b].id, static_cast<int>(b));
            rows.push_back(layout.blocks[b].rows.size());
            for (const DiffLayout::Row& row : layout.blocks[b].rows) EXPECT_EQ(row.id, expectedID++);
        }
        EXPECT_EQ(rows, c.blockRows);
        EXPECT_EQ(layout.truncated, c.truncated);
    }
}

TEST(DiffLayout, RangeFromNumbersHeadingAndColumns) {
    DiffFile file;
    DiffHunk first;
    first.header = "@@ -3 +3 @@";
    first.oldStart = first.newStart = 3;
    first.oldCount = first.newCount = 1;
    first.lines = {line(' ', "ab"), line('+', "h\xC3\xA9llo \xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD")};  // 7 characters
    DiffHunk second;
    second.header = "@@ -10,2 +11,3 @@ func main()";
    second.heading = "func main()";
    second.oldStart = 10, second.oldCount = 2, second.newStart = 11, second.newCount = 3;
    second.lines = {line(' ', "x")};
    DiffHunk third = second;
    third.heading = "";
    file.hunks = {first, second, third};

    const DiffLayout layout = DiffLayout::build(file);
    ASSERT_EQ(layout.blocks.size(), 3u);
    // The range is rebuilt from the numbers and not copied from the header: "@@ -3 +3 @@" leaves
    // its counts out, and the layout writes them as 1.
    EXPECT_EQ(layout.blocks[0].range, "@@ -3,1 +3,1 @@");
    EXPECT_EQ(layout.blocks[0].heading, std::nullopt);
    EXPECT_EQ(layout.blocks[1].range, "@@ -10,2 +11,3 @@");
    EXPECT_EQ(layout.blocks[1].heading, "func main()");
    EXPECT_EQ(layout.blocks[2].heading, std::nullopt);
    // The first block holds rows 0 and 1, so the second block starts at 2.
    EXPECT_EQ(layout.blocks[1].rows[0].id, 2);
    EXPECT_EQ(layout.columns, 7u);
    EXPECT_EQ(DiffLayout::build(DiffFile{}).columns, 0u);
    EXPECT_EQ(DiffLayout::empty(), DiffLayout{});
}

TEST(DiffLayout, ChangedRangeOfOnePair) {
    struct Case {
        std::string old, updated;
        std::optional<DiffLayout::RangePair> expected;
    };
    // The range is what remains after the common start and the common end are taken off, with its
    // end exclusive. For "foo()" and "foo(bar)" four characters match in front and one behind,
    // which leaves 4 to 4 in the old text, an empty range, and 4 to 7 in the new. Equal texts, or
    // texts with nothing in common, give no range.
    const Case cases[] = {
        {"let x = 1", "let x = 2", DiffLayout::RangePair{R{8, 9}, R{8, 9}}},
        {"abcd", "abXd", DiffLayout::RangePair{R{2, 3}, R{2, 3}}},
        {"foo()", "foo(bar)", DiffLayout::RangePair{R{4, 4}, R{4, 7}}},
        // The suffix never reaches back into the prefix.
        {"aa", "aaa", DiffLayout::RangePair{R{2, 2}, R{2, 3}}},
        {"abc", "xyz", std::nullopt},
        {"same", "same", std::nullopt},
        {"", "", std::nullopt},
        {"", "abc", std::nullopt},
        // 7 of 10 is still a range; 8 of 10 is not.
        {"abcdefghij", "aXXXXXXXij", DiffLayout::RangePair{R{1, 8}, R{1, 8}}},
        {"abcdefghij", "aXXXXXXXXj", std::nullopt},
        // Characters, not bytes: an accented letter and a flag are one each.
        {"caf\xC3\xA9 = 1;", "caf\xC3\xA9 = 2;", DiffLayout::RangePair{R{7, 8}, R{7, 8}}},
        {"x \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 y", "x \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA y",
         DiffLayout::RangePair{R{2, 3}, R{2, 3}}},
    };
    for (const Case& c : cases) EXPECT_EQ(DiffLayout::changedRange(c.old, c.updated), c.expected) << c.old << " / " << c.updated;
}

TEST(DiffLayout, OnlyEqualRunsOfDeletionsThenAdditionsPair) {
    using Ranges = std::vector<std::optional<R>>;
    struct Case {
        std::vector<DiffLine> lines;
        Ranges expected;
    };
    const auto o = std::nullopt;
    // A run of deletions pairs line by line with the additions right after it, if both have the
    // same length. One deletion against two additions stays unmarked, as do additions that come
    // first or a pair split by context. The result holds one entry per input line, so positions
    // match the input.
    const Case cases[] = {
        {{line('-', "a1"), line('-', "b1"), line('+', "a2"), line('+', "b2")}, {R{1, 2}, R{1, 2}, R{1, 2}, R{1, 2}}},
        {{line('-', "a1"), line('+', "a2"), line('+', "a3")}, {o, o, o}},
        {{line('+', "a2"), line('-', "a1")}, {o, o}},
        {{line('-', "a1"), line(' ', "x"), line('+', "a2")}, {o, o, o}},
        // Two separate runs, each paired; an unhelpful pair stays without.
        {{line('-', "a1"), line('+', "a2"), line(' ', "x"), line('-', "abc"), line('+', "xyz")}, {R{1, 2}, R{1, 2}, o, o, o}},
        {{line('-', "gone")}, {o}},
    };
    for (const Case& c : cases) EXPECT_EQ(DiffLayout::changedRanges(c.lines), c.expected);
}

TEST(DiffLayout, ListingWidth) {
    // The text needs 200 columns of 7 plus a fixed 152, which makes 1552 and exceeds the 800
    // available. With 20 columns it needs 292, so the available width wins. When the flag is true
    // the columns don't count, and a width of 0 is raised to 1.
    EXPECT_DOUBLE_EQ(DiffLayout::listingWidth(800, false, 200, 7), 1552);
    EXPECT_DOUBLE_EQ(DiffLayout::listingWidth(800, true, 200, 7), 800);
    EXPECT_DOUBLE_EQ(DiffLayout::listingWidth(800, false, 20, 7), 800);
    EXPECT_DOUBLE_EQ(DiffLayout::listingWidth(0, true, 0, 7), 1);
}

}  // namespace
}  // namespace orvane
