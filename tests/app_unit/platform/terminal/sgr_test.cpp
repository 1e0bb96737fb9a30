// Colour and attribute changes: the quick path for the usual ones leaves
// the same pen as the full reading of SGR, from any pen, and declines the
// rest without touching the pen.
#include "app/platform/terminal/sgr.hpp"

#include <gtest/gtest.h>

#include <string>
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
        // Read straight from the bytes: only whole parameters of up to
        // three digits, any number of them.
        bool fromBytes;
    };
    const Case cases[] = {
        {"", true, true},
        {"0", true, true},
        {"1", true, true},
        {";31", true, false},
        {"31;", true, false},
        {"36", true, true},
        {"1;31;44", true, true},
        {"0;1;4;7", true, true},
        {"2;3;5;6;8;9", false, true},  // six parameters: the long way
        {"22;23;24;25;27", true, true},
        {"28;29;39;49", true, true},
        {"97;107", true, true},
        {"90;100", true, true},
        {"38;5;130", true, true},
        {"48;5;236", true, true},
        {"38;5;256", true, true},  // out of range: no change
        {"38;5;", true, false},    // left out: colour 0
        {"38;2;120;120;120", true, true},
        {"48;2;1;2;300", true, true},
        {"1;38;5;9;4", true, true},
        {"001;031", true, true},
        {"0001", true, false},
        {"38;5;1000", true, false},
        {"38;5", false, false},
        {"38;2;1;2", false, false},
        {"38", false, false},
        {"38:5:130", false, false},
        {"4:3", false, false},
        {"21", false, false},
        {"53", false, false},
        {"58;5;1", false, false},
        {"59", false, false},
        {"1;2;3;4;5;6;7", false, true},
        {"1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1", false, false},  // more than the parser keeps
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

            const std::string bytes = std::string(c.params) + "m";
            const char* const end = bytes.data() + bytes.size();
            Style read = start;
            const char* const stop = readPlainSgr(bytes.data(), end, read);
            EXPECT_EQ(stop != nullptr, c.fromBytes);
            if (stop != nullptr) {
                EXPECT_EQ(stop, end);
            }
            EXPECT_TRUE(stop != nullptr ? read == full : read == start);
            // Cut anywhere, or ended by another final, it is left to the
            // parser, the pen untouched.
            for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
                Style partial = start;
                EXPECT_EQ(readPlainSgr(bytes.data(), bytes.data() + cut, partial), nullptr) << "cut at " << cut;
                EXPECT_TRUE(partial == start);
            }
            std::string other = bytes;
            other.back() = 'H';
            Style moved = start;
            EXPECT_EQ(readPlainSgr(other.data(), other.data() + other.size(), moved), nullptr);
            EXPECT_TRUE(moved == start);
            // The same with more of the chunk after it, as the parser hands
            // it over: an 'm' further on is no final of this one.
            const std::string tail = "1;2m text";
            const std::string followed = bytes + tail;
            Style more = start;
            const char* const after = readPlainSgr(followed.data(), followed.data() + followed.size(), more);
            EXPECT_EQ(after != nullptr, c.fromBytes);
            if (after != nullptr) {
                EXPECT_EQ(after, followed.data() + bytes.size());
            }
            EXPECT_TRUE(after != nullptr ? more == full : more == start);
            const std::string otherFollowed = other + tail;
            Style movedMore = start;
            EXPECT_EQ(readPlainSgr(otherFollowed.data(), otherFollowed.data() + otherFollowed.size(), movedMore), nullptr);
            EXPECT_TRUE(movedMore == start);
        }
    }
}

}  // namespace
}  // namespace orvane::terminal
