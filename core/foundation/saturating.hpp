// Saturating arithmetic for counters and digit runs: signed overflow is
// undefined behaviour, and a clamped count is the right answer for a display.
#pragma once

#include <cstdint>
#include <limits>

namespace orvane {

[[nodiscard]] constexpr std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return r;
}

[[nodiscard]] constexpr std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return r;
}

[[nodiscard]] constexpr std::int64_t saturatingMul(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) return ((a < 0) != (b < 0)) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return r;
}

// Appends one decimal digit to a non-negative accumulator, clamping at the maximum.
[[nodiscard]] constexpr std::int64_t saturatingAppendDigit(std::int64_t acc, int digit) {
    return saturatingAdd(saturatingMul(acc, 10), digit);
}

}  // namespace orvane
