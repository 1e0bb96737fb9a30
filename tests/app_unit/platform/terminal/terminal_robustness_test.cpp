// Random bytes and random sequences, cut at random and with random resizes
// between reads: the screen never crashes or hangs, its lines keep their
// width, wide characters keep both halves and the cursor stays on it.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "app/platform/terminal/screen.hpp"
#include "tests/app_unit/platform/terminal/test_screen.hpp"

namespace orvane::terminal {
namespace {

// Counts the lines that reached the comparison of the uniform hint, so that the test can tell at
// the end that it was really made.
int uniformLinesChecked = 0;

// A failed ASSERT leaves only this function, so the caller wraps the call in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void expectSound(const Screen& s) {
    ASSERT_GE(s.cursor().row, 0);
    ASSERT_LT(s.cursor().row, s.rows());
    ASSERT_GE(s.cursor().col, 0);
    ASSERT_LT(s.cursor().col, s.cols());
    for (int r = 0; r < s.rows(); ++r) {
        const Line& line = s.screenLine(r);
        ASSERT_EQ(line.cols(), s.cols());
        for (int c = 0; c < line.cols(); ++c) {
            const Cell& cell = line.cells[static_cast<std::size_t>(c)];
            // On a one-column screen a wide character stands alone.
            if (cell.width == 2 && line.cols() > 1) {
                ASSERT_TRUE(c + 1 < line.cols() && line.cells[static_cast<std::size_t>(c + 1)].width == 0);
            }
            if (cell.width == 0) {
                ASSERT_TRUE(c > 0 && line.cells[static_cast<std::size_t>(c - 1)].width == 2);
            }
            // The bound is inclusive: a cell with extra 0 passes in a line that has no extras.
            ASSERT_LE(cell.extra, line.extras.size());
        }
        // The screen's hint for uniform lines must give the compaction
        // the full reading of the cells gives.
        if (line.uniform) {
            ++uniformLinesChecked;
            // The copy with the hint off forces the full reading. Both the return value and the
            // compact line have to agree.
            Line plain = line;
            plain.uniform = false;
            CompactLine hinted, read;
            ASSERT_EQ(compactLine(line, hinted), compactLine(plain, read)) << "row " << r;
            ASSERT_EQ(hinted, read) << "row " << r;
        }
    }
}

// Bytes a program might send, weighted towards the ones that change the
// parser's state.
std::string randomBytes(std::mt19937& rng, std::size_t n) {
    static const char interesting[] = "\x1b[]P^_X;:?$ \"!#()*+0123456789mhlHJKrstbq@PLMSTX\x07\x18\x1a\x0e\x0f\r\n\t\b\\x9b\x9c";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        // One byte in four is any value at all, one in four is printable ASCII (32 to 126), and
        // half come from the list above, whose closing null is left out by the - 1.
        switch (rng() % 4) {
            case 0: out.push_back(static_cast<char>(rng() % 256)); break;
            case 1: out.push_back(static_cast<char>(' ' + rng() % 95)); break;
            default: out.push_back(interesting[rng() % (sizeof interesting - 1)]); break;
        }
    }
    return out;
}

// Well-formed sequences with random, often absurd, parameters.
std::string randomSequence(std::mt19937& rng) {
    static const char* const finals[] = {"@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "P",
                                         "S", "T", "X", "Z", "`", "a", "b", "c", "d", "e", "f", "g", "h", "l", "m",
                                         "n", "r", "s", "u", " q", "$p", "!p"};
    // The empty marker is listed three times, so three sequences in five are without one.
    static const char* const markers[] = {"", "", "", "?", ">"};
    static const int modes[] = {1, 4, 5, 6, 7, 20, 25, 47, 1000, 1002, 1003, 1004, 1005, 1006, 1015, 1047, 1048, 1049, 2004, 2026};
    // The literals are split after \x1b where the next character is a hex digit, such as 7, D or
    // c; in one piece it would be read as part of the escape.
    static const char* const others[] = {"\x1b" "7", "\x1b" "8", "\x1b" "D", "\x1b" "E", "\x1b" "M", "\x1b" "c", "\x1b(0", "\x1b(B",
                                         "\x1b)0", "\x1b#8", "\x1b=", "\x1b>", "\x1b]0;title\x07", "\x1b]8;;http://x\x1b\\",
                                         "\x1b]8;;\x07", "\x1bP$qm\x1b\\", "\x1bP$qr\x1b\\", "\x1b_apc\x1b\\",
                                         "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa",
                                         "e\xcc\x81", "\xe2\x9d\xa4\xef\xb8\x8f", "中文", "\xe2\x80\x8b", "text "};
    if (rng() % 3 == 0) return others[rng() % std::size(others)];
    std::string out = "\x1b[";
    const char* marker = markers[rng() % std::size(markers)];
    out += marker;
    // Zero to five parameters, so sequences without any come up too.
    const int count = static_cast<int>(rng() % 6);
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += rng() % 5 == 0 ? ":" : ";";
        // A quarter are small numbers, a quarter mode numbers, a quarter full 32-bit values up to
        // 4294967295, which don't fit in an int, and the rest are left empty, as in "1;;5".
        switch (rng() % 4) {
            case 0: out += std::to_string(rng() % 10); break;
            case 1: out += std::to_string(modes[rng() % std::size(modes)]); break;
            case 2: out += std::to_string(rng()); break;
            default: break;
        }
    }
    out += finals[rng() % std::size(finals)];
    return out;
}

TEST(TerminalRobustness, RandomInputSplitsAndResizesKeepTheScreenSound) {
    // The seed is fixed, so a failure comes back at the same round and step when the same build
    // runs again. Adding or removing a draw changes everything after it.
    std::mt19937 rng(20261226);
    for (int round = 0; round < 120; ++round) {
        // Sizes start at one row and one column, where wrapping and wide characters have the least
        // room. Only 20 rows of scroll-back are kept, so old rows are soon discarded.
        testing::TestScreen t(1 + static_cast<int>(rng() % 30), 1 + static_cast<int>(rng() % 90), 20);
        for (int step = 0; step < 150; ++step) {
            std::string chunk;
            const int pieces = 1 + static_cast<int>(rng() % 8);
            for (int i = 0; i < pieces; ++i) chunk += rng() % 3 == 0 ? randomBytes(rng, rng() % 40) : randomSequence(rng);
            // Cut into random reads.
            for (std::size_t at = 0; at < chunk.size();) {
                // Reads of 1 to 17 bytes often end inside a sequence or a UTF-8 character. The
                // last may ask for more than is left; substr shortens it, and the loop ends
                // because at has passed the size.
                const std::size_t n = 1 + rng() % 17;
                t.feed(std::string_view(chunk).substr(at, n));
                at += n;
            }
            if (rng() % 25 == 0) t.screen.resize(1 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 120));
            if (rng() % 50 == 0) t.screen.setScrollOffset(static_cast<int>(rng() % 30));
            // Checked after each step, so a failure points to the chunk or resize that caused it.
            ASSERT_NO_FATAL_FAILURE(expectSound(t.screen)) << "round " << round << " step " << step;
            (void)t.screen.keyInput(Key::Up, kNoModifiers);
            (void)t.screen.mouseButtonInput(1 + static_cast<int>(rng() % 5), rng() % 2 == 0, kNoModifiers);
            (void)t.screen.mouseMoveInput(ViewportRow{static_cast<int>(rng() % 100)}, Column{static_cast<int>(rng() % 200)},
                                                kNoModifiers);
        }
        Line scratch;
        // Goes through scroll-back and screen alike: every row from the oldest to the last must be
        // readable.
        for (StableRow r = t.screen.oldestRow(); r <= t.screen.lastRow(); ++r.value) ASSERT_NE(t.screen.line(r, scratch), nullptr);
        (void)t.screen.takeEvents();
    }
    // Without this, a screen that no longer set the hint would pass with the comparison never
    // made.
    EXPECT_GT(uniformLinesChecked, 1000);
}

// The screens' rows hold the same cells.
void expectSameCells(const Screen& kept, const Screen& read) {
    ASSERT_EQ(kept.cursor(), read.cursor());
    for (int r = 0; r < read.rows(); ++r) {
        const Line& a = kept.screenLine(r);
        const Line& b = read.screenLine(r);
        // The end of a row is compared as well, since two rows with equal cells can still differ
        // in how they ended.
        ASSERT_EQ(a.end, b.end) << "row " << r;
        for (int c = 0; c < read.cols(); ++c) {
            const Cell& x = a.cells[static_cast<std::size_t>(c)];
            const Cell& y = b.cells[static_cast<std::size_t>(c)];
            // Style and marks are looked up through the line each cell belongs to, so the two
            // lines needn't store them in the same way.
            ASSERT_TRUE(x.ch == y.ch && a.styleOf(x) == b.styleOf(y) && x.width == y.width && a.marksOf(x) == b.marksOf(y))
                << "row " << r << " col " << c << ": " << kept.rowText(r) << " | " << read.rowText(r);
        }
    }
}

// Text kept as text until someone reads the cells must read, scroll away
// and take later changes exactly as text written into cells does: one
// screen is read after every write, the other never until the end.
TEST(TerminalRobustness, TextKeptAsTextReadsAsItsCellsWould) {
    // The joiner, the variation selector, the skin tone and the accents also come as pieces of
    // their own, so they can arrive in a later write than the character they follow. Erasing,
    // inserting, deleting and moving back make later changes to text already written.
    static const char* const pieces[] = {
        "plain ascii ", "中文字符", "日本語", "😀", "中文字符日本語の测试通过", "😀🚀✅测试通过👍🏽编译エラー", "\xe2\x9d\xa4\xef\xb8\x8f" /* ❤️ */, "👍🏽", "e\xcc\x81",
        "a\xe2\x80\x8b" "b" /* ZWSP */, "🇩🇪", "👩\xe2\x80\x8d💻", "─────", "✔", "\xef\xbd\x86" /* ｆ */,
        "\x1b[31m", "\x1b[0m", "\x1b[44m", "\r\n", "\r\n", "\r", "\x1b[K", "\x1b[2K", "\x1b[5D", "\x1b[3C",
        "\x1b[4h", "\x1b[4l", "\x1b[3b", "\x1b[2;5H", "\x1b[2@", "\x1b[P", "\x1b(0qqx\x1b(B", "   ", "\t",
        "\xe2\x80\x8d", "\xef\xb8\x8f", "\xf0\x9f\x8f\xbd", "\xcc\x81\xcc\x81\xcc\x81", "\x1b[?7l", "\x1b[?7h"};
    std::mt19937 rng(56);
    for (int round = 0; round < 60; ++round) {
        const int rows = 2 + static_cast<int>(rng() % 8);
        // Widths go down to one column, where a wide character has no room for its right half.
        const int cols = 1 + static_cast<int>(rng() % 30);
        Screen kept(rows, cols, 50);
        Screen read(rows, cols, 50);
        for (int step = 0; step < 300; ++step) {
            const std::string piece = pieces[rng() % std::size(pieces)];
            kept.feed(piece);
            read.feed(piece);
            // Both screens get the same new size at the same step; otherwise they would differ for
            // a reason that has nothing to do with how text is kept.
            if (rng() % 60 == 0) {
                const int height = 2 + static_cast<int>(rng() % 8);
                const int width = 1 + static_cast<int>(rng() % 30);
                kept.resize(height, width);
                read.resize(height, width);
            }
            // This is what separates the two screens. Don't read kept's screen lines in this loop,
            // or its text would be read after every write too and the test would compare two equal
            // histories.
            for (int r = 0; r < read.rows(); ++r) (void)read.screenLine(r);
            // Stops before the loop when the sizes differ, as the loop takes read's row numbers
            // and uses them on kept.
            ASSERT_EQ(kept.scrollbackSize(), read.scrollbackSize());
            for (StableRow r = read.oldestRow(); r < read.firstScreenRow(); ++r.value) {
                // Rows that have scrolled away can be compared at every step without reading
                // kept's screen.
                ASSERT_EQ(*kept.scrollbackLine(r), *read.scrollbackLine(r)) << "round " << round << " step " << step;
            }
        }
        // The first reading of kept's screen rows by this test, after 300 pieces and the resizes
        // among them.
        ASSERT_NO_FATAL_FAILURE(expectSameCells(kept, read)) << "round " << round;
    }
}

}  // namespace
}  // namespace orvane::terminal
