// On X11 the program reads plain key presses on a connection of its own and
// types them into the focused terminal before Qt's copy of the same events
// arrives. These decide which key may go that way, and which of the two
// copies of an event is the one to drop, so that every key reaches the
// terminal once and in the order typed. Platform-free: the X11 layer hands
// in what the server sent.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

namespace orvane::direct_keys {

// One key event as the X server reported it; both connections receive the
// same fields.
struct Sighting {
    std::uint32_t window = 0;
    std::uint32_t time = 0;  // server milliseconds, wrapping
    std::uint8_t keycode = 0;
    std::uint16_t state = 0;  // core modifier and group bits
    bool press = true;
    bool operator==(const Sighting&) const = default;
};

// Server time wraps after 49 days: compared as a signed difference.
[[nodiscard]] constexpr bool timeBefore(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b) < 0;
}

// Core modifier bits: Control, Mod1 (Alt), Mod3 and Mod4 (Super). A key held
// with them may be a shortcut or a control character; Shift, Lock, NumLock
// and AltGr (Mod5) only change the text.
constexpr std::uint16_t kShortcutModifiers = 0x04 | 0x08 | 0x20 | 0x40;

struct KeyFacts {
    bool press = true;
    std::uint16_t state = 0;
    std::uint32_t keysym = 0;
    std::string_view text;         // what the keymap makes of the key
    bool composing = false;        // a dead key or compose sequence is under way, or this key takes part in one
    bool terminalFocused = false;  // the active window's focused widget is a terminal, in the event's window
    bool qtBehind = false;         // an earlier event has not been through Qt yet
};

// Whether the key is typed at once: a press of plain printable text, the way
// Qt would have delivered it, with nothing earlier still on its way.
[[nodiscard]] bool mayTypeDirectly(const KeyFacts& facts);

// Printable text: no C0 or C1 control character, no DEL, valid-looking UTF-8.
[[nodiscard]] bool isPlainText(std::string_view text);

// Keeps the two streams of the same key events in step: ours (read first,
// mostly) and Qt's (which reaches its native filter later, or first when its
// reader thread was quicker). Both see the server's order.
class Ledger {
public:
    // Our connection read `key`. True when Qt's copy came first: ours is then
    // dropped (Qt has handled it, or will).
    [[nodiscard]] bool qtHadIt(const Sighting& key);

    // What became of a key ours read and Qt had not: typed here (Qt's copy is
    // to be dropped) or left for Qt.
    void typed(const Sighting& key) { ours_.push_back({key, true}); }
    void leftToQt(const Sighting& key) { ours_.push_back({key, false}); }

    // Qt's copy of a key event reached its filter; true to drop it (typed
    // here already).
    [[nodiscard]] bool qtSaw(const Sighting& key);

    // Ours read `key` and Qt's copy has not come yet.
    [[nodiscard]] bool oursRead(const Sighting& key) const;

    // An event ours left to Qt has not reached Qt yet: a later key must wait.
    [[nodiscard]] bool qtBehind() const;

    // Entries that can no longer meet their copy (a window closed, the
    // events went elsewhere) are let go after this long, in server time.
    static constexpr std::uint32_t kForgetAfterMs = 2000;

private:
    struct Entry {
        Sighting key;
        bool typed = false;
    };
    void forgetOlderThan(std::uint32_t time);

    std::deque<Entry> ours_;        // read by ours, Qt's copy not seen yet; in order
    std::deque<Sighting> qtFirst_;  // seen by Qt, ours not read yet; in order
    // Qt saw every event up to this time that fell out of qtFirst_ (kept short).
    std::uint32_t qtSawUpTo_ = 0;
    bool anyForgotten_ = false;
};

}  // namespace orvane::direct_keys
