// A pane layout that the user saved under a name, to apply again later.
#pragma once

#include <optional>
#include <string>

#include "core/foundation/json_fwd.hpp"
#include "core/foundation/uuid.hpp"
#include "core/model/pane_node.hpp"

namespace orvane {

struct PaneTemplate {
    Uuid id;
    std::string name;
    PaneNode node;

    bool operator==(const PaneTemplate&) const = default;
};

void to_json(nlohmann::json& j, const PaneTemplate& t);
// Nothing when "id", "name" or "node" is missing, null or invalid.
[[nodiscard]] std::optional<PaneTemplate> paneTemplateFromJson(const json::Element& e);

}  // namespace orvane
