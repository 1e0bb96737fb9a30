// Turns a key press into what a terminal sends: a key for the screen to
// encode in the program's modes (cursor keys, function keys), or bytes
// (text, control characters, Alt as an ESC prefix).
#pragma once

#include <QString>
#include <Qt>

#include <optional>
#include <string>
#include <variant>

#include "app/platform/terminal/terminal_input.hpp"

namespace orvane {

struct KeyStroke {
    terminal::Key key;
    terminal::Modifiers mods;
    bool operator==(const KeyStroke&) const = default;
};
using KeyInput = std::variant<KeyStroke, std::string>;

// Nothing for a key that sends nothing (a lone modifier, an unknown key).
[[nodiscard]] std::optional<KeyInput> translateKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);

[[nodiscard]] terminal::Modifiers terminalModifiers(Qt::KeyboardModifiers modifiers);

// The control character of Ctrl with `key` (Ctrl+C → 0x03, Ctrl+[ → ESC).
[[nodiscard]] std::optional<char> controlCharacter(int key);

}  // namespace orvane
