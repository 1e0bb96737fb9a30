/*
 * Checks that a line packed into a CompactLine and expanded again shows the same cells and text,
 * and that text held without cells enters scroll-back equal to the same text with cells.
 * TestScreen turns bytes and escape sequences into real lines, and shown() reduces both sides to
 * what is visible before they are compared.
 */
#include "app/platform/terminal/compact_line.hpp"

#include <gtest/gtest.h>

#include "tests/app_unit/platform/terminal/test_screen.hpp"

namespace orvane::terminal {
namespace {

// What a cell shows: a written blank and a never-written cell look alike.
struct Shown {
    char32_t ch;
    std::u32string marks;
    int width;
    Style style;
    bool operator==(const Shown&) const = default;
};

// A cell's `extra` counts from one into the line's extras, and 0 means no marks. A space becomes 0
// but keeps its style, so a coloured blank still differs from a plain one.
std::vector<Shown> shown(const Line& line) {
    std::vector<Shown> out;
    for (const auto& c : line.cells) {
        std::u32string marks = c.extra != 0 ? line.extras[c.extra - 1u] : std::u32string{};
        out.push_back({c.ch == U' ' ? 0 : c.ch, marks, c.width, line.styleOf(c)});
    }
    return out;
}

TEST(CompactLine, ExpandingGivesBackTheLine) {
    struct Case {
        const char* name;
        const char* bytes;
    };
    // In the last case nine digits leave one column for a character two wide, so it wraps and row
    // 0 then holds that character alone.
    const Case cases[] = {
        {"empty", ""},
        {"plain", "hello world"},
        {"styles", "\x1b[1;31mred\x1b[0m \x1b[38;2;1;2;3;4mrgb"},
        {"wide characters", "a中b😀"},
        {"combining marks", "e\xcc\x81 a\xcc\x88\xcc\x81"},
        {"coloured blanks at the end", "x\x1b[44m   "},
        {"full line", "0123456789"},
        {"wide character that wraps", "012345678中"},
    };
    for (const auto& c : cases) {
        testing::TestScreen t(1, 10);
        t.feed(c.bytes);
        const Line& line = t.screen.screenLine(0);
        CompactLine compact = compactLine(line);
        Line back;
        expandLine(compact, 10, back);
        EXPECT_EQ(shown(back), shown(line)) << c.name;
        EXPECT_EQ(lineText(compact), lineText(line)) << c.name;
    }
}

// A line of text kept without cells, in one style or several, reaches
// scroll-back as the same line does once its cells are filled.
TEST(CompactLine, TextKeptWithoutCellsScrollsAwayAsItsCells) {
    const char* const cases[] = {
        "\x1b[1;31mred\x1b[0m \x1b[38;2;1;2;3;4mrgb",
        "ab\x1b[44m   ",
        "\x1b[44mab\x1b[0m   ",
        "a\x1b[44m  \x1b[0m  ",
        "\x1b[44m \x1b[0m",
        "\x1b[31mabc\x1b[32mdef\rxy",
        "\x1b[31mabc\x1b[32mdef\x1b[4Dz",
        "\x1b[31mabc\x1b[32mdef\rzzzzzzz",
        "\x1b[7m  \x1b[0m\x1b[4m \x1b[0m  ",
        "\x1b[31m0123\x1b[32m4567\x1b[33m89",
    };
    // Both screens get the same bytes, but only `read` has its line read, which fills the cells.
    // On a screen of one row, the newline then pushes each line into scroll-back.
    for (const char* bytes : cases) {
        SCOPED_TRACE(bytes);
        testing::TestScreen kept(1, 10);
        testing::TestScreen read(1, 10);
        // A cleared line keeps its text without cells.
        for (auto* t : {&kept, &read}) t->feed("\x1b[2J").feed(bytes);
        (void)read.screen.screenLine(0);
        kept.feed("\n");
        read.feed("\n");
        ASSERT_EQ(kept.screen.scrollbackSize(), 1u);
        EXPECT_EQ(*kept.screen.scrollbackLine(kept.screen.oldestRow()), *read.screen.scrollbackLine(read.screen.oldestRow()));
    }
}

TEST(CompactLine, PlainTextNeedsNoCellTable) {
    testing::TestScreen t(1, 20);
    t.feed("plain text   ");
    CompactLine compact = compactLine(t.screen.screenLine(0));
    // Thirteen characters went in; the three unstyled blanks at the end are dropped.
    EXPECT_EQ(compact.text, "plain text");
    EXPECT_TRUE(compact.cells.empty());
    ASSERT_EQ(compact.runs.size(), 1u);
}

}  // namespace
}  // namespace orvane::terminal
