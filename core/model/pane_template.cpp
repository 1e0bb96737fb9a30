/*
 * Turns a saved pane layout into a JSON object and back, handing the tree itself to PaneNode's own
 * conversions; reading gives a complete template or nothing.
 */
#include "core/model/pane_template.hpp"

#include "core/foundation/json.hpp"

namespace orvane {

void to_json(nlohmann::json& j, const PaneTemplate& t) {
    j = nlohmann::json{{"id", t.id}, {"name", t.name}, {"node", t.node}};
}

std::optional<PaneTemplate> paneTemplateFromJson(const json::Element& e) {
    auto o = json::asObject(e);
    if (!o) return std::nullopt;
    auto id = json::member(*o, "id");
    auto name = json::string(*o, "name");
    auto node = json::member(*o, "node");
    if (!id || !name || !node) return std::nullopt;
    auto uuid = uuidFromJson(*id);
    auto tree = paneNodeFromJson(*node);
    if (!uuid || !tree) return std::nullopt;
    // Moving takes the tree out of its optional without copying its nodes.
    return PaneTemplate{*uuid, std::string(*name), std::move(*tree)};
}

}  // namespace orvane
