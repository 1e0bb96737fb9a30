#include "core/shell/fuzz_generator.hpp"

namespace orvane {

namespace {
__extension__ using Wide = unsigned __int128;
}

std::size_t FuzzGenerator::randomIndex(std::size_t n) {
    const auto bound = static_cast<std::uint64_t>(n);
    Wide m = static_cast<Wide>(next()) * bound;
    auto low = static_cast<std::uint64_t>(m);
    if (low < bound) {
        // (2^64 − n) mod n: the low products below it would favour some indexes.
        const std::uint64_t threshold = (0 - bound) % bound;
        while (low < threshold) {
            m = static_cast<Wide>(next()) * bound;
            low = static_cast<std::uint64_t>(m);
        }
    }
    return static_cast<std::size_t>(m >> 64);
}

}  // namespace orvane
