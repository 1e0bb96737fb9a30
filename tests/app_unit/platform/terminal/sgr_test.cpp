// Colour and attribute changes: the quick path for the usual ones leaves
// the same pen as the full reading of SGR, from any pen, and declines the
// rest without touching the pen.
#include "app/platform/terminal/sgr.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace orvane::terminal {
namespace {

// "38;5;130" or "4:3" as the parser hands them over.
VtParams paramsOf(std::string_view text) {
    VtParams ps;
    if (text.empty()) return ps;
    ps.values[0] = -1;
    ps.sub[0] = false;
    ps.count = 1;
    for (char c : text) {
        if (c == ';' || c == ':') {
            ps.values[ps.count] = -1;
            ps.sub[ps.count] = c == ':';
            ++ps.count;
        } else {
            int& v = ps.values[ps.count - 1];
            v = (v < 0 ? 0 : v) * 10 + (c - '0');
        }
    }
    return ps;
}

TEST(Sgr, TheQuickPathGivesThePenTheFullReadingGives) {
    struct Case {
        const char* params;
        bool quick;  // the usual ones must not fall back
    };
    const Case cases[] = {
        {"", true},
        {"0", true},
        {"1", true},
        {";31", true},
        {"31;", true},
        {"36", true},
        {"1;31;44", true},
        {"0;1;4;7", true},
        {"2;3;5;6;8;9", false},  // six parameters: the long way
        {"22;23;24;25;27", true},
        {"28;29;39;49", true},
        {"97;107", true},
        {"90;100", true},
        {"38;5;130", true},
        {"48;5;236", true},
        {"38;5;256", true},  // out of range: no change
        {"38;5;", true},     // left out: colour 0
        {"38;2;120;120;120", true},
        {"48;2;1;2;300", true},
        {"1;38;5;9;4", true},
        {"38;5", false},
        {"38;2;1;2", false},
        {"38", false},
        {"38:5:130", false},
        {"4:3", false},
        {"21", false},
        {"53", false},
        {"58;5;1", false},
        {"59", false},
        {"1;2;3;4;5;6;7", false},
    };
    Style plain;
    Style busy;
    busy.set(Style::Bold, true);
    busy.set(Style::Italic, true);
    busy.set(Style::Overline, true);
    busy.set(Style::Protected, true);
    busy.setUnderline(Style::CurlyUnderline);
    busy.fg = Color::rgb(1, 2, 3);
    busy.bg = Color::indexed(200);
    busy.underlineColor = Color::indexed(5);
    busy.link = 7;
    for (const Case& c : cases) {
        for (const Style& start : {plain, busy}) {
            SCOPED_TRACE(c.params);
            const VtParams ps = paramsOf(c.params);
            Style full = start;
            applySgr(ps, full);
            Style quick = start;
            const bool took = applyPlainSgr(ps, quick);
            EXPECT_EQ(took, c.quick);
            EXPECT_TRUE(took ? quick == full : quick == start);
        }
    }
}

}  // namespace
}  // namespace orvane::terminal
