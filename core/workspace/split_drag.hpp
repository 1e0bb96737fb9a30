// The arithmetic of a split container: how much of its length the children
// share once the dividers are taken out, which fractions it draws, and how a
// divider drag moves the share between the divider's two neighbours. Pure,
// so the widgets stay thin and the numbers are tested without them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/model/pane_axis.hpp"
#include "core/model/pane_node.hpp"

namespace orvane::split {

// The same allowance the store uses to predict pane sizes.
inline constexpr double dividerThickness = PaneNode::dividerAllowance;
// No pane is dragged below this share of the split, however long it is.
inline constexpr double minFraction = 0.12;

// The length along the axis minus one divider between each pair of
// children; never below 0.
[[nodiscard]] double lengthToShare(double length, std::size_t childCount);

// The fractions when there is one per child, else equal shares.
[[nodiscard]] std::vector<double> shownFractions(std::span<const double> fractions, std::size_t childCount);

// The fractions shown while the divider after child `divider` is dragged by
// `translation` points from where the drag began over `base`, the fractions
// the drag started from. Only the divider's two neighbours change and their
// sum stays. None when the divider cannot move: no length to share, a
// divider that `base` does not have, or a pair too short for both to keep
// the minimum share max(minFraction, minimumLength / share).
[[nodiscard]] std::optional<std::vector<double>> draggedFractions(std::span<const double> base, std::size_t divider,
                                                                  double translation, double share,
                                                                  double minimumLength);

}  // namespace orvane::split
