/*
 * Keeps the sidebar's width in range both when read and when stored; toStore compares against what
 * read gives, not against the raw stored value.
 */
#include "core/sidebar/sidebar_width.hpp"

#include <algorithm>
#include <cmath>

namespace orvane::SidebarWidth {

double clamped(double width) {
    // std::clamp would hand NaN back unchanged.
    if (std::isnan(width)) return kMinimum;
    return std::clamp(width, kMinimum, kMaximum);
}

double read(std::optional<double> stored) {
    const double value = stored.value_or(0);
    // `!(value > 0)` also catches NaN.
    if (!(value > 0)) return kMinimum;
    return clamped(value);
}

std::optional<double> toStore(std::optional<double> stored, double width) {
    if (std::isnan(width)) return std::nullopt;
    const double next = clamped(width);
    // With 300 stored, 300.5 is dropped and 301 is written; with nothing stored, 245.5 is dropped
    // too.
    if (std::abs(next - read(stored)) < kSmallestChange) return std::nullopt;
    return next;
}

}  // namespace orvane::SidebarWidth
