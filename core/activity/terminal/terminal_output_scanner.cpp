#include "core/activity/terminal/terminal_output_scanner.hpp"

namespace orvane {

TerminalOutputScanner::Result TerminalOutputScanner::scan(std::span<const std::uint8_t> chunk) noexcept {
    Result result;
    const std::uint8_t* p = chunk.data();
    const std::uint8_t* const end = p + chunk.size();
    State s = state;
    // Each state runs its own tight loop: output is mostly long runs of plain
    // text or of sequence parameters.
    while (p < end) {
        switch (s) {
        case State::normal: {
            bool printable = false, bell = false;
            for (; p < end; ++p) {
                const std::uint8_t b = *p;
                if (b == 0x1B) {
                    s = State::escape;
                    ++p;
                    break;
                }
                printable |= b >= 0x20 && b != 0x7F;
                bell |= b == 0x07;
            }
            result.printable |= printable;
            result.bell |= bell;
            break;
        }
        case State::csi:
            for (; p < end; ++p) {
                if (*p >= 0x40 && *p <= 0x7E) {
                    s = State::normal;
                    ++p;
                    break;
                }
            }
            break;
        case State::string:
            for (; p < end; ++p) {
                if (*p == 0x07 || *p == 0x1B) {
                    s = *p == 0x07 ? State::normal : State::stringEscape;
                    ++p;
                    break;
                }
            }
            break;
        case State::escape:
        case State::stringEscape:
            s = detail::nextInSequence(s, *p++);
            break;
        }
    }
    state = s;
    return result;
}

}  // namespace orvane
