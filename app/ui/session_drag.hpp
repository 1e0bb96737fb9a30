// The drag of a session between our widgets (the sidebar's rows, the panes):
// the id as plain text, beside a private type that only our drags carry.
#pragma once

namespace orvane {

inline constexpr const char* kSessionMimeType = "application/x-orvane-session";

}  // namespace orvane
