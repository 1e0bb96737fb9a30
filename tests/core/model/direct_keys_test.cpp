#include "core/model/direct_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::direct_keys {
namespace {

TEST(DirectKeys, OnlyPlainPrintableTextIsTypedAtOnce) {
    const KeyFacts plain{.press = true, .state = 0, .keysym = 'a', .text = "a", .terminalFocused = true};
    struct Case {
        const char* name;
        KeyFacts facts;
        bool atOnce;
    };
    auto with = [&](auto change) {
        KeyFacts f = plain;
        change(f);
        return f;
    };
    const std::vector<Case> cases = {
        {"a letter", plain, true},
        {"shifted, caps lock and num lock", with([](KeyFacts& f) { f.state = 0x01 | 0x02 | 0x10; f.text = "A"; }), true},
        {"AltGr (Mod5) and a second group", with([](KeyFacts& f) { f.state = 0x80 | 0x2000; f.keysym = 0x40; f.text = "@"; }), true},
        {"a Unicode keysym", with([](KeyFacts& f) { f.keysym = 0x010020ac; f.text = "\xe2\x82\xac"; }), true},
        {"space", with([](KeyFacts& f) { f.keysym = 0x20; f.text = " "; }), true},
        {"a release", with([](KeyFacts& f) { f.press = false; }), false},
        {"Control", with([](KeyFacts& f) { f.state = 0x04; f.text = "\x01"; }), false},
        {"Control with text", with([](KeyFacts& f) { f.state = 0x04; }), false},
        {"Alt", with([](KeyFacts& f) { f.state = 0x08; }), false},
        {"Mod3", with([](KeyFacts& f) { f.state = 0x20; }), false},
        {"Super", with([](KeyFacts& f) { f.state = 0x40; }), false},
        {"Return", with([](KeyFacts& f) { f.keysym = 0xff0d; f.text = "\r"; }), false},
        {"Tab", with([](KeyFacts& f) { f.keysym = 0xff09; f.text = "\t"; }), false},
        {"BackSpace", with([](KeyFacts& f) { f.keysym = 0xff08; f.text = "\b"; }), false},
        {"Escape", with([](KeyFacts& f) { f.keysym = 0xff1b; f.text = "\x1b"; }), false},
        {"a keypad digit", with([](KeyFacts& f) { f.keysym = 0xffb1; f.text = "1"; }), false},
        {"a dead key", with([](KeyFacts& f) { f.keysym = 0xfe51; f.text = ""; }), false},
        {"Multi_key", with([](KeyFacts& f) { f.keysym = 0xff20; f.text = ""; }), false},
        {"a cursor key", with([](KeyFacts& f) { f.keysym = 0xff51; f.text = ""; }), false},
        {"no symbol", with([](KeyFacts& f) { f.keysym = 0; f.text = ""; }), false},
        {"a C1 control", with([](KeyFacts& f) { f.keysym = 0x01000085; f.text = "\xc2\x85"; }), false},
        {"DEL", with([](KeyFacts& f) { f.keysym = 0xffff; f.text = "\x7f"; }), false},
        {"within a compose sequence", with([](KeyFacts& f) { f.composing = true; }), false},
        {"no terminal focused", with([](KeyFacts& f) { f.terminalFocused = false; }), false},
        {"an earlier event still with Qt", with([](KeyFacts& f) { f.qtBehind = true; }), false},
    };
    for (const Case& c : cases) EXPECT_EQ(mayTypeDirectly(c.facts), c.atOnce) << c.name;
}

Sighting press(std::uint32_t time, std::uint8_t keycode, std::uint16_t state = 0) {
    return {.window = 0x600001, .time = time, .keycode = keycode, .state = state, .press = true};
}
Sighting release(std::uint32_t time, std::uint8_t keycode) {
    return {.window = 0x600001, .time = time, .keycode = keycode, .state = 0, .press = false};
}

// Interleavings of the two streams of one key and its release: whichever
// copy comes first, the key is handled once.
TEST(DirectKeys, EachKeyIsHandledOnceWhicheverCopyComesFirst) {
    const Sighting p = press(100, 38);
    const Sighting r = release(100, 38);
    {  // ours reads both first, types the press, leaves the release to Qt
        Ledger ledger;
        EXPECT_FALSE(ledger.qtHadIt(p));
        ledger.typed(p);
        EXPECT_FALSE(ledger.qtHadIt(r));
        ledger.leftToQt(r);
        EXPECT_TRUE(ledger.qtBehind());
        EXPECT_TRUE(ledger.oursRead(p));
        EXPECT_TRUE(ledger.qtSaw(p));  // Qt's copy of the typed press: dropped
        EXPECT_FALSE(ledger.oursRead(p));
        EXPECT_TRUE(ledger.oursRead(r));
        EXPECT_FALSE(ledger.qtSaw(r));  // the release: Qt's
        EXPECT_FALSE(ledger.qtBehind());
    }
    {  // Qt's reader was quicker with both
        Ledger ledger;
        EXPECT_FALSE(ledger.oursRead(p));
        EXPECT_FALSE(ledger.qtSaw(p));
        EXPECT_FALSE(ledger.qtSaw(r));
        EXPECT_TRUE(ledger.qtHadIt(p));
        EXPECT_TRUE(ledger.qtHadIt(r));
        EXPECT_FALSE(ledger.qtBehind());
    }
    {  // ours typed the press; Qt saw the release before ours read it
        Ledger ledger;
        EXPECT_FALSE(ledger.qtHadIt(p));
        ledger.typed(p);
        EXPECT_TRUE(ledger.qtSaw(p));
        EXPECT_FALSE(ledger.qtSaw(r));
        EXPECT_TRUE(ledger.qtHadIt(r));
        EXPECT_FALSE(ledger.qtBehind());
    }
}

// The streams can differ in releases (a release of a key not held reaches
// one and not the other): an extra one matches nothing that is to come.
TEST(DirectKeys, AnExtraReleaseOnOneSideNeitherDoublesNorDropsAKey) {
    const Sighting p = press(100, 38);
    const Sighting r = release(100, 38);
    {  // Qt first with the press and its release; ours has a release before the press
        Ledger ledger;
        EXPECT_FALSE(ledger.qtSaw(p));
        EXPECT_FALSE(ledger.qtSaw(r));
        EXPECT_TRUE(ledger.qtHadIt(r));  // the extra one, taken for Qt's release
        EXPECT_TRUE(ledger.qtHadIt(p));  // the press is still known as Qt's
        EXPECT_FALSE(ledger.qtHadIt(r));
        ledger.leftToQt(r);
        EXPECT_FALSE(ledger.qtSaw(press(130, 39)));  // Qt moves on: the release is let go
        EXPECT_FALSE(ledger.qtBehind());
    }
    {  // ours first: the extra release holds the press back for Qt, which takes it
        Ledger ledger;
        EXPECT_FALSE(ledger.qtHadIt(r));
        ledger.leftToQt(r);
        EXPECT_FALSE(ledger.qtHadIt(p));
        EXPECT_TRUE(ledger.qtBehind());
        ledger.leftToQt(p);
        EXPECT_FALSE(ledger.qtSaw(p));
        EXPECT_FALSE(ledger.qtSaw(r));
    }
}

// A key Qt takes holds every later key back until Qt has seen it, and two
// presses of one key in the same millisecond are told apart by their order.
TEST(DirectKeys, AKeyLeftToQtHoldsLaterKeysBackAndTwinsPairInOrder) {
    Ledger ledger;
    const Sighting ctrlC = press(200, 54, 0x04);
    const Sighting a1 = press(201, 38);
    const Sighting a2 = press(201, 38);
    EXPECT_FALSE(ledger.qtHadIt(ctrlC));
    ledger.leftToQt(ctrlC);
    EXPECT_TRUE(ledger.qtBehind());
    EXPECT_FALSE(ledger.qtHadIt(a1));
    ledger.leftToQt(a1);  // held back: Qt types it after the Ctrl+C
    EXPECT_FALSE(ledger.qtSaw(ctrlC));
    EXPECT_TRUE(ledger.qtBehind());
    EXPECT_FALSE(ledger.qtSaw(a1));
    EXPECT_FALSE(ledger.qtBehind());
    EXPECT_FALSE(ledger.qtHadIt(a2));
    ledger.typed(a2);
    EXPECT_TRUE(ledger.qtSaw(a2));
    EXPECT_FALSE(ledger.qtSaw(a2));  // no second drop of the same key
}

// Copies that never meet theirs (keys to a window ours does not watch, a
// window closed) neither drop a later key nor hold keys back for ever.
TEST(DirectKeys, UnmatchedCopiesAreLetGo) {
    {  // Qt saw keys ours never reads: a later key of ours is new
        Ledger ledger;
        Sighting dialog = press(300, 40);
        dialog.window = 0x800001;
        EXPECT_FALSE(ledger.qtSaw(dialog));
        EXPECT_FALSE(ledger.qtHadIt(press(305, 40)));
        ledger.typed(press(305, 40));
        EXPECT_TRUE(ledger.qtSaw(press(305, 40)));
    }
    {  // ours left a key to Qt that Qt never shows: let go once Qt shows a later one
        Ledger ledger;
        EXPECT_FALSE(ledger.qtHadIt(release(400, 38)));
        ledger.leftToQt(release(400, 38));
        EXPECT_FALSE(ledger.qtSaw(press(410, 39)));
        EXPECT_FALSE(ledger.qtBehind());
    }
    {  // or after a while without any
        Ledger ledger;
        ledger.leftToQt(release(500, 38));
        EXPECT_FALSE(ledger.qtHadIt(press(500 + Ledger::kForgetAfterMs + 1, 39)));
        EXPECT_FALSE(ledger.qtBehind());
    }
    {  // the server clock wraps
        Ledger ledger;
        EXPECT_FALSE(ledger.qtSaw(press(0xfffffff0u, 38)));
        EXPECT_FALSE(ledger.qtHadIt(press(5, 39)));
        EXPECT_FALSE(ledger.qtHadIt(press(0xfffffff0u, 38)));  // passed over: new to ours, not Qt's
    }
    {  // so many copies of Qt's that the oldest fall out: older keys of ours still count as Qt's
        Ledger ledger;
        for (std::uint32_t t = 0; t < 600; ++t) EXPECT_FALSE(ledger.qtSaw(press(1000 + t, 38)));
        EXPECT_TRUE(ledger.qtHadIt(press(1000, 38)));
        EXPECT_TRUE(ledger.qtHadIt(press(1050, 38)));
        EXPECT_TRUE(ledger.qtHadIt(press(1599, 38)));
        EXPECT_FALSE(ledger.qtHadIt(press(1700, 38)));
    }
}

}  // namespace
}  // namespace orvane::direct_keys
