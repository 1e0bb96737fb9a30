#include "core/shell/project_edits.hpp"

#include <algorithm>
#include <iterator>

#include "core/foundation/text.hpp"

namespace orvane::ProjectEdits {

std::optional<std::vector<Project>> moving(std::span<const Project> projects, const Uuid& dragged,
                                           const Uuid& target) {
    if (dragged == target) return std::nullopt;
    const auto byID = [](const Uuid& id) { return [&id](const Project& p) { return p.id == id; }; };
    const auto from = std::ranges::find_if(projects, byID(dragged));
    const auto to = std::ranges::find_if(projects, byID(target));
    if (from == projects.end() || to == projects.end()) return std::nullopt;
    std::vector<Project> out(projects.begin(), projects.end());
    const auto f = out.begin() + std::distance(projects.begin(), from);
    const auto t = out.begin() + std::distance(projects.begin(), to);
    // Removing the dragged one and inserting it at the target's index lands
    // it after the target when moving down and before it when moving up.
    if (f < t) {
        std::rotate(f, f + 1, t + 1);
    } else {
        std::rotate(t, f, f + 1);
    }
    return out;
}

std::optional<std::string> renamed(std::string_view current, std::string_view proposed) {
    const std::string_view name = text::trimWhitespace(proposed);
    if (name.empty() || name == current) return std::nullopt;
    return std::string(name);
}

}  // namespace orvane::ProjectEdits
