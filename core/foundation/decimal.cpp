/*
 * Parses a signed decimal integer strictly, refusing empty input, a lone sign, other characters
 * and overflow.
 */
#include "core/foundation/decimal.hpp"

#include <limits>

namespace orvane {

std::optional<std::int64_t> parseSignedDecimal(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    // Accumulated negatively so that the minimum fits.
    std::int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, c - '0', &value))
            return std::nullopt;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" is refused here, while
        // the same digits after "-" are accepted.
        if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
        value = -value;
    }
    return value;
}

}  // namespace orvane
