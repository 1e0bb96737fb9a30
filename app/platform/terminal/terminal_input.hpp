// What keys and mouse actions send to the program, in the modes it set.
// Qt-free: the view turns Qt's keys into these first.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::terminal {

enum class Key : std::uint8_t {
    Enter,
    KeypadEnter,
    Tab,
    Backspace,
    Escape,
    Up,
    Down,
    Left,
    Right,
    Insert,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// F1 to F12.
[[nodiscard]] constexpr Key functionKey(int n) { return static_cast<Key>(static_cast<int>(Key::F1) + n - 1); }

// Shift, Alt and Ctrl as bits, in the order of xterm's modifier parameter
// (which sends the bits plus one).
using Modifiers = std::uint8_t;
constexpr Modifiers kNoModifiers = 0;
constexpr Modifiers kShift = 1;
constexpr Modifiers kAlt = 2;
constexpr Modifiers kCtrl = 4;

enum class MouseMode { None, Click, Drag, Move };
enum class MouseEncoding : std::uint8_t { X10, Utf8, Sgr, Urxvt };

struct InputModes {
    bool cursorKeysApplication = false;  // DECCKM
    bool keypadApplication = false;      // DECKPAM
    bool newline = false;                // LNM: Return sends CR LF
};

[[nodiscard]] std::string encodeKey(Key key, Modifiers mods, const InputModes& modes);

// A mouse report: `code` is xterm's button code before the modifier bits
// (0 to 2 buttons, 3 release or no button, +32 motion, +64 wheel).
[[nodiscard]] std::string encodeMouse(int code, bool pressed, Modifiers mods, int row, int col, MouseEncoding encoding);

}  // namespace orvane::terminal
