// The direction in which a split of the pane tree shares out its area.
#pragma once

#include <optional>
#include <string_view>

#include "core/foundation/json_fwd.hpp"
#include "core/foundation/raw_value.hpp"

namespace orvane {

enum class PaneAxis {
    horizontal,  // children side by side, the first at the left; shares the width
    vertical,    // children one above the other, the first at the top; shares the height
};

[[nodiscard]] std::string_view rawValue(PaneAxis axis);
template <>
[[nodiscard]] std::optional<PaneAxis> fromRawValue<PaneAxis>(std::string_view raw);

// Panes are kept at least this long along a split's axis while there is room,
// and docking beside a pane is offered only when both halves keep it.
[[nodiscard]] constexpr double minimumPaneLength(PaneAxis axis) {
    return axis == PaneAxis::horizontal ? 400.0 : 140.0;
}

void to_json(nlohmann::json& j, PaneAxis axis);
[[nodiscard]] std::optional<PaneAxis> paneAxisFromJson(const json::Element& e);

}  // namespace orvane
