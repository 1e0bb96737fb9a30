// The self-test's seeded source of random operations: a 64-bit linear
// congruential generator (Knuth's MMIX constants, no output permutation),
// so a seed printed in a report replays the same run. Indexes are drawn by
// the nearly divisionless method on 128-bit products, which gives every
// index the same chance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace orvane {

class FuzzGenerator {
public:
    static constexpr std::uint64_t multiplier = 6364136223846793005ULL;
    static constexpr std::uint64_t increment = 1442695040888963407ULL;
    // A zero state would start the generator's weakest run; 0 starts here.
    static constexpr std::uint64_t zeroSeedState = 0x4D595DF4D0F33173ULL;

    explicit FuzzGenerator(std::uint64_t seed) : state_(seed == 0 ? zeroSeedState : seed) {}

    // Advances the state (modulo 2^64) and returns it.
    std::uint64_t next() {
        state_ = state_ * multiplier + increment;
        return state_;
    }

    // An index in 0 … n − 1; n must be at least 1.
    std::size_t randomIndex(std::size_t n);

    // None for an empty list, without a draw.
    template <typename T>
    std::optional<T> randomElement(std::span<const T> items) {
        if (items.empty()) return std::nullopt;
        return items[randomIndex(items.size())];
    }

    [[nodiscard]] std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_;
};

}  // namespace orvane
