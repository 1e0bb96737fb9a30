/*
 * Translates a Qt key press into either a key stroke, to be encoded later under the program's
 * modes, or bytes that are ready to send. Named keys are tried first, then control characters,
 * then the text Qt supplied. The order matters, because keys such as Return and Tab also carry
 * control characters as text, which the last step refuses.
 */
#include "app/platform/terminal/terminal_keys.hpp"

namespace orvane {
namespace {

std::optional<terminal::Key> specialKey(int key, bool keypad) {
    switch (key) {
        case Qt::Key_Return: return terminal::Key::Enter;
        case Qt::Key_Enter: return keypad ? terminal::Key::KeypadEnter : terminal::Key::Enter;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as a key of its own; translateKey puts the Shift back.
        case Qt::Key_Backtab: return terminal::Key::Tab;
        case Qt::Key_Backspace: return terminal::Key::Backspace;
        case Qt::Key_Escape: return terminal::Key::Escape;
        case Qt::Key_Up: return terminal::Key::Up;
        case Qt::Key_Down: return terminal::Key::Down;
        case Qt::Key_Left: return terminal::Key::Left;
        case Qt::Key_Right: return terminal::Key::Right;
        case Qt::Key_Insert: return terminal::Key::Insert;
        case Qt::Key_Delete: return terminal::Key::Delete;
        case Qt::Key_Home: return terminal::Key::Home;
        case Qt::Key_End: return terminal::Key::End;
        case Qt::Key_PageUp: return terminal::Key::PageUp;
        case Qt::Key_PageDown: return terminal::Key::PageDown;
        default: break;
    }
    // Relies on Qt numbering its function keys in sequence: Key_F5 gives functionKey(5).
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return terminal::functionKey(key - Qt::Key_F1 + 1);
    return std::nullopt;
}

}  // namespace

terminal::Modifiers terminalModifiers(Qt::KeyboardModifiers m) {
    terminal::Modifiers out = terminal::kNoModifiers;
    if (m & Qt::ShiftModifier) out |= terminal::kShift;
    if (m & Qt::ControlModifier) out |= terminal::kCtrl;
    if (m & Qt::AltModifier) out |= terminal::kAlt;
    return out;
}

// Letters map to 1 to 26, so Ctrl+C gives 3. Ctrl+Space gives a NUL, which is a real result: test
// the optional, not the character.
std::optional<char> controlCharacter(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<char>(key - Qt::Key_A + 1);
    switch (key) {
        case Qt::Key_At:
        case Qt::Key_Space:
        case Qt::Key_2: return '\0';
        case Qt::Key_BracketLeft:
        case Qt::Key_3: return '\x1b';
        case Qt::Key_Backslash:
        case Qt::Key_4: return '\x1c';
        case Qt::Key_BracketRight:
        case Qt::Key_5: return '\x1d';
        case Qt::Key_AsciiCircum:
        case Qt::Key_6: return '\x1e';
        case Qt::Key_Underscore:
        case Qt::Key_Minus:
        case Qt::Key_Slash:
        case Qt::Key_7: return '\x1f';
        case Qt::Key_Question:
        case Qt::Key_8: return '\x7f';
        default: return std::nullopt;
    }
}

std::optional<KeyInput> translateKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    const bool keypad = modifiers & Qt::KeypadModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    if (auto special = specialKey(key, keypad)) {
        terminal::Modifiers mods = terminalModifiers(modifiers);
        // The event may not carry the Shift modifier, and without it the encoder would send a
        // plain tab.
        if (key == Qt::Key_Backtab) mods |= terminal::kShift;
        return KeyStroke{*special, mods};
    }
    // Alt is sent as a leading ESC, for control characters and text alike: Ctrl+Alt+C gives ESC
    // and then 3.
    std::string prefix = alt ? "\x1b" : "";
    if (ctrl) {
        // The key encoder would send Ctrl+I, J, M and [ as CSI u sequences, which
        // most programs do not read; the classic control characters it is.
        if (auto c = controlCharacter(key)) return prefix + std::string(1, *c);
    }
    // Reached with Ctrl held too, when the key has no control character. A press without text,
    // such as a modifier alone, sends nothing.
    if (text.isEmpty()) return std::nullopt;
    QByteArray utf8 = text.toUtf8();
    // Printable text only: control characters come from the keys above.
    if (utf8.size() == 1 && (static_cast<unsigned char>(utf8[0]) < 0x20 || utf8[0] == 0x7f)) return std::nullopt;
    return prefix + utf8.toStdString();
}

}  // namespace orvane
