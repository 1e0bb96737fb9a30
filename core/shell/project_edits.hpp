// The sidebar's edits of the project list that are decided over values: the
// drag-to-reorder move and the rename rule.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/uuid.hpp"
#include "core/model/project.hpp"

namespace orvane::ProjectEdits {

// The list with the dragged project moved onto the target: moving down puts
// it right after the target, moving up right before it. None when nothing
// moves (the same project, or an id that is not in the list).
[[nodiscard]] std::optional<std::vector<Project>> moving(std::span<const Project> projects, const Uuid& dragged,
                                                         const Uuid& target);

// The name to store: the proposal without surrounding whitespace and
// newlines; none when that is empty or the current name.
[[nodiscard]] std::optional<std::string> renamed(std::string_view current, std::string_view proposed);

}  // namespace orvane::ProjectEdits
