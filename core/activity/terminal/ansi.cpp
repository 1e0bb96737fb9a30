/*
 * Walks the text one scalar at a time and lets the shared escape grammar track whether the
 * position is inside a sequence; only scalars met in the normal state can reach the output. The
 * state starts afresh with each call, so a sequence must be passed in whole.
 */
#include "core/activity/terminal/ansi.hpp"

#include "core/activity/terminal/escape_grammar.hpp"
#include "core/foundation/text.hpp"

namespace orvane::ANSI {

std::string strip(std::string_view input) {
    using detail::EscapeState;
    std::string out;
    out.reserve(input.size());
    EscapeState state = EscapeState::normal;
    for (std::size_t i = 0; i < input.size();) {
        const unsigned char byte = static_cast<unsigned char>(input[i]);
        const text::DecodedScalar d = byte < 0x80 ? text::DecodedScalar{byte, 1} : text::decodeScalar(input, i);
        if (state != EscapeState::normal) {
            state = detail::nextInSequence(state, d.scalar);
        } else if (d.scalar == 0x1B) {
            state = EscapeState::escape;
        } else if (d.scalar >= 0x20 || d.scalar == '\t' || d.scalar == '\n' || d.scalar == '\r') {
            // Invalid bytes come out as U+FFFD, as a decoded string would have them.
            if (d.scalar == 0xFFFD) text::appendUtf8(out, d.scalar);
            else out.append(input.substr(i, d.length));
        }
        // Advances by the decoded length, so a multi-byte character is copied or dropped as a
        // unit.
        i += d.length;
    }
    return out;
}

}  // namespace orvane::ANSI
