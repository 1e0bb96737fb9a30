/*
 * Turns keys and mouse actions into the escape sequences a terminal program reads, as pure
 * functions of their arguments. A key takes one of three shapes: a literal character, a sequence
 * ending in a letter, or a numbered one ending in a tilde. Held modifiers go into a parameter
 * equal to their bits plus one. Mouse reports carry the modifiers inside the button code instead,
 * and the chosen encoding decides how numbers are written.
 */
#include "app/platform/terminal/terminal_input.hpp"

#include <algorithm>

#include "core/foundation/text.hpp"

namespace orvane::terminal {
namespace {

std::string csi(std::string_view body) { return "\x1b[" + std::string(body); }
std::string num(int n) { return std::to_string(n); }

// A key that is one character: with Shift or Ctrl it needs the CSI u form,
// since the character alone cannot carry them.
std::string literal(int ch, Modifiers mods) {
    // Shift+Enter has bits 1 and gives ESC [ 13 ; 2 u. Alt alone does not come here: it is sent as
    // an ESC before the character.
    if ((mods & (kShift | kCtrl)) != 0) return csi(num(ch) + ";" + num(mods + 1) + "u");
    std::string out = (mods & kAlt) != 0 ? "\x1b" : "";
    out.push_back(static_cast<char>(ch));
    return out;
}

// Cursor keys, Home, End and F1 to F4: a letter after CSI, or after SS3
// where the mode asks for it and no modifier is held.
std::string letterKey(char letter, Modifiers mods, bool ss3) {
    if (mods == 0) return (ss3 ? "\x1bO" : "\x1b[") + std::string(1, letter);
    // The leading 1 holds the first parameter's place so that the modifiers stand second: Ctrl+Up
    // gives ESC [ 1 ; 5 A.
    return csi("1;" + num(mods + 1) + letter);
}

std::string tildeKey(int n, Modifiers mods) {
    if (mods == 0) return csi(num(n) + "~");
    return csi(num(n) + ";" + num(mods + 1) + "~");
}

}  // namespace

std::string encodeKey(Key key, Modifiers mods, const InputModes& modes) {
    // Stray bits would defeat the comparisons with 0 and kShift below and push the parameter past
    // 8.
    mods &= kShift | kAlt | kCtrl;
    const bool app = modes.cursorKeysApplication;
    switch (key) {
        // In newline mode the modifiers are dropped, so Shift+Enter also sends CR LF.
        case Key::Enter: return modes.newline ? "\r\n" : literal('\r', mods);
        case Key::KeypadEnter: return modes.keypadApplication ? letterKey('M', mods, true) : literal('\n', mods);
        case Key::Tab:
            if (mods == kShift) return csi("Z");
            // Shift with another modifier keeps the back-tab letter: Ctrl+Shift+Tab gives ESC [ 1
            // ; 6 Z. Without Shift, Ctrl+Tab takes the CSI u form.
            if ((mods & kShift) != 0) return csi("1;" + num(mods + 1) + "Z");
            return literal('\t', mods);
        case Key::Backspace: return literal(0x7f, mods);
        case Key::Escape: return literal(0x1b, mods);
        case Key::Up: return letterKey('A', mods, app);
        case Key::Down: return letterKey('B', mods, app);
        case Key::Right: return letterKey('C', mods, app);
        case Key::Left: return letterKey('D', mods, app);
        case Key::Home: return letterKey('H', mods, app);
        case Key::End: return letterKey('F', mods, app);
        case Key::Insert: return tildeKey(2, mods);
        case Key::Delete: return tildeKey(3, mods);
        case Key::PageUp: return tildeKey(5, mods);
        case Key::PageDown: return tildeKey(6, mods);
        // F1 to F4 use SS3 whatever the cursor key mode, as long as no modifier is held.
        case Key::F1: return letterKey('P', mods, true);
        case Key::F2: return letterKey('Q', mods, true);
        case Key::F3: return letterKey('R', mods, true);
        case Key::F4: return letterKey('S', mods, true);
        // The numbers are not consecutive: 16 and 22 are skipped, so they cannot be computed from
        // the key.
        case Key::F5: return tildeKey(15, mods);
        case Key::F6: return tildeKey(17, mods);
        case Key::F7: return tildeKey(18, mods);
        case Key::F8: return tildeKey(19, mods);
        case Key::F9: return tildeKey(20, mods);
        case Key::F10: return tildeKey(21, mods);
        case Key::F11: return tildeKey(23, mods);
        case Key::F12: return tildeKey(24, mods);
    }
    return {};
}

std::string encodeMouse(int code, bool pressed, Modifiers mods, int row, int col, MouseEncoding encoding) {
    // Shifted by two, Shift becomes 4, Alt 8 and Ctrl 16, clear of the button number in the low
    // two bits.
    const int modBits = (mods & (kShift | kAlt | kCtrl)) << 2;
    switch (encoding) {
        case MouseEncoding::Sgr: {
            std::string out = "\x1b[<";
            out += num(code | modBits);
            out += ';';
            out += num(col + 1);
            out += ';';
            out += num(row + 1);
            // The final letter alone marks a release, so the button code survives it; the other
            // encodings replace the code with 3 and lose which button it was.
            out += pressed ? 'M' : 'm';
            return out;
        }
        case MouseEncoding::Urxvt: {
            std::string out = "\x1b[";
            out += num((pressed ? code : 3) | modBits);
            out += ';';
            out += num(col + 1);
            out += ';';
            out += num(row + 1);
            out += 'M';
            return out;
        }
        case MouseEncoding::Utf8: {
            std::string out = "\x1b[M";
            text::appendUtf8(out, static_cast<char32_t>(((pressed ? code : 3) | modBits) + 0x20));
            // Zero-based column 95 becomes 0x80, the first value to take two bytes.
            text::appendUtf8(out, static_cast<char32_t>(col + 0x21));
            text::appendUtf8(out, static_cast<char32_t>(row + 0x21));
            return out;
        }
        case MouseEncoding::X10: break;
    }
    // One byte a coordinate: the far edge of a big screen is its last value.
    std::string out = "\x1b[M";
    out.push_back(static_cast<char>(((pressed ? code : 3) | modBits) + 0x20));
    // Clamped before the offset is added: column 300 becomes 222, then 255, instead of wrapping
    // round in the byte.
    out.push_back(static_cast<char>(std::min(col, 0xff - 0x21) + 0x21));
    out.push_back(static_cast<char>(std::min(row, 0xff - 0x21) + 0x21));
    return out;
}

}  // namespace orvane::terminal
