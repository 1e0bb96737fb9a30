#include "core/activity/terminal/terminal_output_scanner.hpp"

#include <bit>
#include <cstring>

namespace orvane {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;

constexpr bool endsControlSequence(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// Eight bytes at a time: each search below marks the high bit of the bytes
// it looks for. Only the lowest mark is exact (a borrow can mark bytes above
// a true one), and only the lowest is used.
constexpr bool kWordAtATime = std::endian::native == std::endian::little;
constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;

std::uint64_t wordAt(const std::uint8_t* p) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    return x;
}
constexpr std::uint64_t bytesBelow(std::uint64_t x, std::uint8_t n) { return (x - kOnes * n) & ~x & kHighs; }
constexpr std::uint64_t bytesEqual(std::uint64_t x, std::uint8_t b) { return bytesBelow(x ^ (kOnes * b), 1); }
const std::uint8_t* atMark(const std::uint8_t* p, std::uint64_t marks) { return p + std::countr_zero(marks) / 8; }

// The first byte below 0x20 (ESC, BEL, line breaks), or end.
const std::uint8_t* findControl(const std::uint8_t* p, const std::uint8_t* end) {
    if constexpr (kWordAtATime) {
        for (; end - p >= 8; p += 8) {
            if (const std::uint64_t marks = bytesBelow(wordAt(p), 0x20)) return atMark(p, marks);
        }
    }
    while (p < end && *p >= 0x20) ++p;
    return p;
}

// The first final byte of a control sequence, or end.
const std::uint8_t* findFinal(const std::uint8_t* p, const std::uint8_t* end) {
    if constexpr (kWordAtATime) {
        for (; end - p >= 8; p += 8) {
            const std::uint64_t x = wordAt(p);
            if (bytesEqual(x, 0x7F) != 0) break;  // DEL would pass for a final byte here
            // Bit 6 set and bit 7 clear: 0x40 to 0x7F.
            if (const std::uint64_t marks = (x << 1) & ~x & kHighs) return atMark(p, marks);
        }
    }
    while (p < end && !endsControlSequence(*p)) ++p;
    return p;
}

// The first BEL or ESC, or end.
const std::uint8_t* findStringEnd(const std::uint8_t* p, const std::uint8_t* end) {
    if constexpr (kWordAtATime) {
        for (; end - p >= 8; p += 8) {
            const std::uint64_t x = wordAt(p);
            if (const std::uint64_t marks = bytesEqual(x, kBel) | bytesEqual(x, kEsc)) return atMark(p, marks);
        }
    }
    while (p < end && *p != kBel && *p != kEsc) ++p;
    return p;
}

}  // namespace

TerminalOutputScanner::Result TerminalOutputScanner::scan(std::span<const std::uint8_t> chunk) noexcept {
    Result result;
    const std::uint8_t* p = chunk.data();
    const std::uint8_t* const end = p + chunk.size();
    State s = state;
    // Text and the control sequences between its pieces (colours, cursor
    // moves) stay in one loop, without a trip through the switch for each
    // sequence.
    while (p < end) {
        switch (s) {
        case State::normal:
            for (;;) {
                if (!result.printable) {
                    for (; p < end && *p != kEsc; ++p) {
                        if (*p >= 0x20 && *p != 0x7F) {
                            result.printable = true;
                            break;
                        }
                        result.bell |= *p == kBel;
                    }
                }
                // Once text was seen only ESC and BEL matter, both below 0x20.
                while ((p = findControl(p, end)) < end && *p != kEsc) result.bell |= *p++ == kBel;
                if (p == end) break;
                if (++p == end || *p != '[') {
                    s = State::escape;
                    break;
                }
                p = findFinal(p + 1, end);
                if (p == end) {
                    s = State::csi;
                    break;
                }
                ++p;
            }
            break;
        case State::csi:
            p = findFinal(p, end);
            if (p < end) {
                s = State::normal;
                ++p;
            }
            break;
        case State::string:
            p = findStringEnd(p, end);
            if (p < end) {
                s = *p == kBel ? State::normal : State::stringEscape;
                ++p;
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
