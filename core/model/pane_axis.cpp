/*
 * Writes a split axis as the text "horizontal" or "vertical" and reads it back, also from and to
 * JSON.
 */
#include "core/model/pane_axis.hpp"

#include "core/foundation/json.hpp"

namespace orvane {

std::string_view rawValue(PaneAxis axis) { return axis == PaneAxis::horizontal ? "horizontal" : "vertical"; }

template <>
std::optional<PaneAxis> fromRawValue<PaneAxis>(std::string_view raw) {
    // The match is exact: "Horizontal" gives nothing, and paneAxisFromJson passes that on.
    if (raw == "horizontal") return PaneAxis::horizontal;
    if (raw == "vertical") return PaneAxis::vertical;
    return std::nullopt;
}

void to_json(nlohmann::json& j, PaneAxis axis) { j = rawValue(axis); }

std::optional<PaneAxis> paneAxisFromJson(const json::Element& e) {
    auto s = json::asString(e);
    return s ? fromRawValue<PaneAxis>(*s) : std::nullopt;
}

}  // namespace orvane
