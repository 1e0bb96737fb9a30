// Byte streams recorded from real programs on a 120x40 terminal
// (tests/fixtures/terminal/record.py), replayed through the screen at every
// split: the rows match what tmux shows for the same bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/platform/terminal/char_width.hpp"
#include "core/foundation/text.hpp"
#include "tests/app_unit/platform/terminal/test_screen.hpp"

namespace orvane::terminal {
namespace {

std::string readFixture(const std::string& name) {
    std::ifstream file(std::string(ORVANE_FIXTURES_DIR "/terminal/") + name, std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A character of tmux's styled capture with the style tmux gave it.
struct Glyph {
    char32_t ch;
    Style style;
};

// Reads tmux's styled capture (rows of text with SGR sequences whose effect
// runs on across rows) into glyphs per row, with an SGR reader of its own,
// so that the screen's pen is checked against tmux and not against itself.
std::vector<std::vector<Glyph>> readStyledCapture(const std::string& capture) {
    std::vector<std::vector<Glyph>> rows;
    Style pen;
    for (const auto& line : linesOf(capture)) {
        std::vector<Glyph>& row = rows.emplace_back();
        for (std::size_t i = 0; i < line.size();) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                const std::size_t m = line.find('m', i);
                std::vector<int> ps;
                std::string number;
                for (std::size_t j = i + 2; j <= m; ++j) {
                    if (j == m || line[j] == ';' || line[j] == ':') {
                        ps.push_back(number.empty() ? 0 : std::stoi(number));
                        number.clear();
                    } else {
                        number.push_back(line[j]);
                    }
                }
                for (std::size_t k = 0; k < ps.size(); ++k) {
                    const int p = ps[k];
                    auto color = [&](Color& out) {
                        if (k + 2 < ps.size() && ps[k + 1] == 5) {
                            out = Color::indexed(static_cast<std::uint8_t>(ps[k + 2]));
                            k += 2;
                        } else if (k + 4 < ps.size() && ps[k + 1] == 2) {
                            out = Color::rgb(static_cast<std::uint8_t>(ps[k + 2]), static_cast<std::uint8_t>(ps[k + 3]),
                                             static_cast<std::uint8_t>(ps[k + 4]));
                            k += 4;
                        }
                    };
                    if (p == 0) pen = Style{};
                    if (p == 1) pen.set(Style::Bold, true);
                    if (p == 2) pen.set(Style::Dim, true);
                    if (p == 3) pen.set(Style::Italic, true);
                    if (p == 4) pen.setUnderline(Style::SingleUnderline);
                    if (p == 5) pen.set(Style::Blink, true);
                    if (p == 7) pen.set(Style::Reverse, true);
                    if (p == 8) pen.set(Style::Hidden, true);
                    if (p == 9) pen.set(Style::Strike, true);
                    if (p == 53) pen.set(Style::Overline, true);
                    if (p >= 30 && p <= 37) pen.fg = Color::indexed(static_cast<std::uint8_t>(p - 30));
                    if (p >= 90 && p <= 97) pen.fg = Color::indexed(static_cast<std::uint8_t>(p - 82));
                    if (p >= 40 && p <= 47) pen.bg = Color::indexed(static_cast<std::uint8_t>(p - 40));
                    if (p >= 100 && p <= 107) pen.bg = Color::indexed(static_cast<std::uint8_t>(p - 92));
                    if (p == 39) pen.fg = Color{};
                    if (p == 49) pen.bg = Color{};
                    if (p == 38) color(pen.fg);
                    if (p == 48) color(pen.bg);
                }
                i = m + 1;
                continue;
            }
            const auto d = text::decodeScalar(line, i);
            i += d.length;
            // Combining marks and joiners belong to the glyph before them.
            if (!row.empty() && charInfo(d.scalar).width() == 0) continue;
            row.push_back({d.scalar, pen});
        }
    }
    return rows;
}

TEST(TerminalFidelity, RealProgramsLookAsInTmux) {
    const char* const names[] = {"vim", "less", "man", "python", "git_log", "progress", "tput_regions", "wide_combining",
                                 "agent_tui"};
    int styledCells = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string bytes = readFixture(std::string(name) + ".bin");
        const auto expected = linesOf(readFixture(std::string(name) + ".txt"));
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(expected.size(), 40u);
        const auto reference = readStyledCapture(readFixture(std::string(name) + ".ansi"));
        for (const auto& row : reference) {
            for (const Glyph& g : row) styledCells += g.style == Style{} ? 0 : 1;
        }
        testing::checkEverySplit(40, 120, bytes, [&](testing::TestScreen& t) {
            const auto rows = t.visible();
            for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r], expected[r]) << "row " << r;
            // Glyph by glyph along each row: the right half of a wide
            // character is no glyph of its own.
            for (std::size_t r = 0; r < reference.size() && r < 40; ++r) {
                const Line& line = t.screen.screenLine(static_cast<int>(r));
                std::size_t g = 0;
                for (int c = 0; c < line.cols() && g < reference[r].size(); ++c) {
                    if (line.isRightHalf(c)) continue;
                    const Cell& ours = line.cells[static_cast<std::size_t>(c)];
                    const Glyph& want = reference[r][g++];
                    if (ours.isBlank() && want.ch == U' ') continue;
                    ASSERT_EQ(ours.ch, want.ch) << "row " << r << " col " << c;
                    const Style& style = line.styleOf(ours);
                    ASSERT_EQ(style.fg, want.style.fg) << "row " << r << " col " << c;
                    ASSERT_EQ(style.bg, want.style.bg) << "row " << r << " col " << c;
                    ASSERT_EQ(style.flags, want.style.flags) << "row " << r << " col " << c;
                }
            }
        });
    }
    // The styles compared are not all the default one.
    EXPECT_GT(styledCells, 500);
}

}  // namespace
}  // namespace orvane::terminal
