// Tells whether a chunk of pseudo-terminal output held printable text or rang
// the bell, skipping escape sequences. The position inside a sequence carries
// over to the next chunk, so a sequence cut between two reads is still
// skipped. Owned and advanced by one terminal view; no allocation, no
// decoding (bytes above 127 count as printable one by one).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/activity/terminal/escape_grammar.hpp"

namespace orvane {

struct TerminalOutputScanner {
    struct Result {
        bool printable = false;
        bool bell = false;
        bool operator==(const Result&) const = default;
    };

    [[nodiscard]] Result scan(std::span<const std::uint8_t> chunk) noexcept;
    [[nodiscard]] Result scan(std::string_view chunk) noexcept {
        return scan(std::span(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()));
    }

    bool operator==(const TerminalOutputScanner&) const = default;

private:
    using State = detail::EscapeState;
    // Never resets on its own: an unterminated string swallows every later
    // byte until its terminator arrives.
    State state = State::normal;
};

}  // namespace orvane
