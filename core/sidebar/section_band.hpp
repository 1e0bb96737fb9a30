// Which of the sidebar's project sections meet a band of the scrolled list:
// only those are built in full, the others stand as empty blocks of their
// height, so that thousands of projects cost little until scrolled to.
#pragma once

#include <cstddef>
#include <span>

namespace orvane {

struct SectionRange {
    std::size_t first = 0;
    // One past the last; both are 0 when none meets the band.
    std::size_t end = 0;

    bool operator==(const SectionRange&) const = default;
};

// `heights` are the sections' heights top to bottom, the first starting at
// `offset`, `spacing` between neighbours. A section meets the band
// [top, bottom) when any of its rows lies in it; one of no height meets it
// when its place does. An empty or upside-down band meets none.
[[nodiscard]] SectionRange sectionsInBand(std::span<const int> heights, int offset, int spacing, int top, int bottom);

}  // namespace orvane
