// Keys, mouse actions and focus changes send exactly what the terminal sent
// before its emulator was replaced: the fixture holds those bytes for every
// key and modifier in each keyboard mode, and for a mouse session in each
// mouse mode and encoding.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app_unit/platform/terminal/test_screen.hpp"

namespace orvane::terminal {
namespace {

// Writes control bytes and DEL as \xNN, so ESC becomes \x1b and an encoding with a line feed in it
// still fits on one fixture line. Bytes from 0x80 up stay as they are; the loop variable is
// unsigned so that they don't count as negative and fall below 0x20.
std::string escaped(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Produces the lines in the fixture's order, as they are compared by position: changing the order
// of modes, keys or modifiers here breaks the match. There are 5 modes × 27 keys × 8 modifier
// values = 1080 key lines, then 9 mouse lines and 2 focus lines.
std::vector<std::string> encodings() {
    std::vector<std::string> out;
    struct Named {
        std::string name;
        Key key;
    };
    std::vector<Named> keys = {{"enter", Key::Enter},   {"kpenter", Key::KeypadEnter}, {"tab", Key::Tab},
                               {"bs", Key::Backspace},  {"esc", Key::Escape},          {"up", Key::Up},
                               {"down", Key::Down},     {"left", Key::Left},           {"right", Key::Right},
                               {"ins", Key::Insert},    {"del", Key::Delete},          {"home", Key::Home},
                               {"end", Key::End},       {"pgup", Key::PageUp},         {"pgdn", Key::PageDown}};
    for (int i = 1; i <= 12; ++i) keys.push_back({"f" + std::to_string(i), functionKey(i)});
    for (const char* mode : {"", "\x1b[?1h", "\x1b=", "\x1b[20h", "\x1b[?1h\x1b=\x1b[20h"}) {
        // A new screen for each mode keeps the modes set for one from acting on the next.
        testing::TestScreen t(2, 8);
        t.feed(mode);
        for (const auto& k : keys) {
            for (int mods = 0; mods < 8; ++mods) {
                out.push_back("KEY mode=" + escaped(mode) + " " + k.name + " mod=" + std::to_string(mods) + " -> " +
                              escaped(t.screen.keyInput(k.key, static_cast<Modifiers>(mods))));
            }
        }
    }
    // Modes 1000, 1002 and 1003 choose which actions are reported; 1005, 1006 and 1015 choose the
    // encoding. The last entry turns 1006 on and off again, which has to leave the default
    // encoding.
    for (const char* mode : {"\x1b[?1000h", "\x1b[?1002h", "\x1b[?1003h", "\x1b[?1000h\x1b[?1006h", "\x1b[?1002h\x1b[?1006h",
                             "\x1b[?1003h\x1b[?1006h", "\x1b[?1000h\x1b[?1005h", "\x1b[?1000h\x1b[?1015h",
                             "\x1b[?1003h\x1b[?1006h\x1b[?1006l"}) {
        // Large enough for the move to row 250, column 280 further down. The default encoding adds
        // 33 to a column counted from 0, and 280 + 33 = 313 no longer fits in a byte.
        testing::TestScreen t(300, 300);
        t.feed(mode);
        auto& s = t.screen;
        std::string o;
        // The calls form one session and must keep their order: a button call has no position and
        // depends on the move before it, and a move can be a drag because of buttons still held.
        // The bar keeps a place for an action that sends nothing.
        o += "|" + s.mouseMoveInput(ViewportRow{2}, Column{3}, kNoModifiers);
        o += "|" + s.mouseButtonInput(1, true, kShift);
        o += "|" + s.mouseMoveInput(ViewportRow{4}, Column{5}, kCtrl);
        o += "|" + s.mouseButtonInput(1, false, kNoModifiers);
        o += "|" + s.mouseButtonInput(3, true, kAlt);
        o += "|" + s.mouseButtonInput(2, true, kNoModifiers);
        o += "|" + s.mouseMoveInput(ViewportRow{6}, Column{7}, kNoModifiers);
        o += "|" + s.mouseButtonInput(3, false, kNoModifiers);
        o += "|" + s.mouseButtonInput(2, false, kNoModifiers);
        o += "|" + s.mouseButtonInput(4, true, kNoModifiers);
        o += "|" + s.mouseButtonInput(5, true, kNoModifiers);
        o += "|" + s.mouseButtonInput(4, false, kNoModifiers);
        o += "|" + s.mouseMoveInput(ViewportRow{250}, Column{280}, kNoModifiers);
        o += "|" + s.mouseButtonInput(1, true, kNoModifiers);
        o += "|" + s.mouseButtonInput(1, false, kNoModifiers);
        o += "|" + s.mouseButtonInput(6, true, kNoModifiers);
        o += "|" + s.mouseButtonInput(8, true, kNoModifiers);
        out.push_back("MOUSE " + escaped(mode) + " => " + escaped(o));
    }
    testing::TestScreen t(2, 8);
    // Asked before mode 1004 is on, then again after it.
    out.push_back("FOCUS off " + escaped(t.screen.focusInput(true)) + "|" + escaped(t.screen.focusInput(false)));
    t.feed("\x1b[?1004h");
    out.push_back("FOCUS on " + escaped(t.screen.focusInput(true)) + "|" + escaped(t.screen.focusInput(false)));
    return out;
}

TEST(TerminalInput, KeysMouseAndFocusSendWhatTheySentBefore) {
    std::ifstream file(ORVANE_FIXTURES_DIR "/terminal/input_encoding.txt", std::ios::binary);
    ASSERT_TRUE(file) << "fixture missing";
    std::vector<std::string> expected;
    for (std::string line; std::getline(file, line);) expected.push_back(line);
    const auto actual = encodings();
    // Must stop the test on a difference, since the loop below reads expected by actual's index.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
}

TEST(TerminalInput, PasteIsBracketedAndCleanInEveryMode) {
    testing::TestScreen t(2, 8);
    // CR LF becomes a single CR and the tab stays. The escape byte is dropped, so the pasted
    // end-of-paste sequence is left as the plain text "[201~".
    EXPECT_EQ(t.screen.pasteInput("a\tb\r\n\x1b[201~c"), "a\tb\r[201~c");
    t.feed("\x1b[?2004h");
    // A lone line feed becomes a CR too, here between the two paste markers.
    EXPECT_EQ(t.screen.pasteInput("x\ny"), "\x1b[200~x\ry\x1b[201~");
    t.feed("\x1b[?2004l");
    EXPECT_EQ(t.screen.pasteInput("x"), "x");
}

}  // namespace
}  // namespace orvane::terminal
