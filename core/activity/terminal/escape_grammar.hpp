// The escape-sequence grammar shared by the output scanner (over bytes) and
// ANSI::strip (over scalars): where a sequence starts, runs and ends. What
// happens in plain output is each user's own business.
#pragma once

#include <cstdint>

namespace orvane::detail {

enum class EscapeState : std::uint8_t {
    normal,
    escape,        // after ESC, waiting for the byte that ends a short sequence
    csi,           // ESC "[" … until a final byte
    string,        // ESC "]", "P", "X", "^" or "_" … until BEL or ESC "\"
    stringEscape,  // inside a string, right after ESC
};

[[nodiscard]] constexpr bool opensString(char32_t c) { return c == 'P' || c == 'X' || c == ']' || c == '^' || c == '_'; }

// The state after `c`; in normal only ESC changes it. A value above 255 is
// like any other non-special value.
[[nodiscard]] constexpr EscapeState nextInSequence(EscapeState state, char32_t c) {
    switch (state) {
    case EscapeState::escape:
        if (opensString(c)) return EscapeState::string;
        if (c == '[') return EscapeState::csi;
        if (c >= 0x20 && c <= 0x2F) return EscapeState::escape;  // intermediate bytes
        return EscapeState::normal;
    case EscapeState::csi:
        return c >= 0x40 && c <= 0x7E ? EscapeState::normal : EscapeState::csi;
    case EscapeState::string:
        if (c == 0x07) return EscapeState::normal;
        if (c == 0x1B) return EscapeState::stringEscape;
        return EscapeState::string;
    case EscapeState::stringEscape:
        if (opensString(c)) return EscapeState::string;
        if (c == '[') return EscapeState::csi;
        return EscapeState::normal;  // ESC "\" is the string terminator
    case EscapeState::normal:
        break;
    }
    return c == 0x1B ? EscapeState::escape : EscapeState::normal;
}

}  // namespace orvane::detail
