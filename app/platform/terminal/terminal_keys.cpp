#include "app/platform/terminal/terminal_keys.hpp"

namespace orvane {
namespace {

std::optional<VTermKey> specialKey(int key, bool keypad) {
    switch (key) {
        case Qt::Key_Return: return VTERM_KEY_ENTER;
        case Qt::Key_Enter: return keypad ? VTERM_KEY_KP_ENTER : VTERM_KEY_ENTER;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return VTERM_KEY_TAB;
        case Qt::Key_Backspace: return VTERM_KEY_BACKSPACE;
        case Qt::Key_Escape: return VTERM_KEY_ESCAPE;
        case Qt::Key_Up: return VTERM_KEY_UP;
        case Qt::Key_Down: return VTERM_KEY_DOWN;
        case Qt::Key_Left: return VTERM_KEY_LEFT;
        case Qt::Key_Right: return VTERM_KEY_RIGHT;
        case Qt::Key_Insert: return VTERM_KEY_INS;
        case Qt::Key_Delete: return VTERM_KEY_DEL;
        case Qt::Key_Home: return VTERM_KEY_HOME;
        case Qt::Key_End: return VTERM_KEY_END;
        case Qt::Key_PageUp: return VTERM_KEY_PAGEUP;
        case Qt::Key_PageDown: return VTERM_KEY_PAGEDOWN;
        default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<VTermKey>(VTERM_KEY_FUNCTION(key - Qt::Key_F1 + 1));
    return std::nullopt;
}

}  // namespace

VTermModifier vtermModifiers(Qt::KeyboardModifiers m) {
    int out = VTERM_MOD_NONE;
    if (m & Qt::ShiftModifier) out |= VTERM_MOD_SHIFT;
    if (m & Qt::ControlModifier) out |= VTERM_MOD_CTRL;
    if (m & Qt::AltModifier) out |= VTERM_MOD_ALT;
    return static_cast<VTermModifier>(out);
}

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
        VTermModifier mods = vtermModifiers(modifiers);
        if (key == Qt::Key_Backtab) mods = static_cast<VTermModifier>(mods | VTERM_MOD_SHIFT);
        return KeyStroke{*special, mods};
    }
    std::string prefix = alt ? "\x1b" : "";
    if (ctrl) {
        // libvterm would send Ctrl+I, J, M and [ as CSI u sequences, which
        // most programs do not read; the classic control characters it is.
        if (auto c = controlCharacter(key)) return prefix + std::string(1, *c);
    }
    if (text.isEmpty()) return std::nullopt;
    QByteArray utf8 = text.toUtf8();
    // Printable text only: control characters come from the keys above.
    if (utf8.size() == 1 && (static_cast<unsigned char>(utf8[0]) < 0x20 || utf8[0] == 0x7f)) return std::nullopt;
    return prefix + utf8.toStdString();
}

}  // namespace orvane
