/*
 * Builds and reads the text of sidebar drags: the prefix marks a project, and a session's text is
 * parsed whole as a bare id.
 */
#include "core/sidebar/drag_text.hpp"

namespace orvane {

std::string projectDragText(const Uuid& projectID) { return std::string(kProjectDragPrefix) + projectID.text(); }

std::optional<Uuid> projectFromDragText(std::string_view text) {
    if (!text.starts_with(kProjectDragPrefix)) return std::nullopt;
    return Uuid::fromString(text.substr(kProjectDragPrefix.size()));
}

std::optional<Uuid> sessionFromDragText(std::string_view text) { return Uuid::fromString(text); }

}  // namespace orvane
