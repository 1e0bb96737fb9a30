// What the sidebar's drags carry. A session drag is the session id in
// upper case; a project drag is "project:" and the project id, so that no
// receiver that reads session ids can take it for one. Beside the text each
// drag carries a private type that only this program's drags have.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/uuid.hpp"

namespace orvane {

inline constexpr std::string_view kProjectDragMimeType = "application/x-orvane-project";
inline constexpr std::string_view kProjectDragPrefix = "project:";

// "project:" and the upper-case id.
[[nodiscard]] std::string projectDragText(const Uuid& projectID);
// The id of a project drag's text (either case of the id); none for any
// other text, a session id included.
[[nodiscard]] std::optional<Uuid> projectFromDragText(std::string_view text);
// The id of a session drag's text; none for a project drag or anything else.
[[nodiscard]] std::optional<Uuid> sessionFromDragText(std::string_view text);

}  // namespace orvane
