// Which agents a new isolated task can run: the installed agents in the
// table's order, then a shell, which always starts; the agents left out are
// named, so the sheet can say why they are not offered.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/model/session_kind.hpp"

namespace orvane::TaskAgents {

struct Offer {
    std::vector<SessionKind> kinds;
    std::vector<SessionKind> missing;
    bool operator==(const Offer&) const = default;
};

// `isInstalled` answers none for a tool still being looked for: it is
// neither offered nor named missing. Without it every agent is offered.
[[nodiscard]] Offer offer(const std::function<std::optional<bool>(SessionKind)>& isInstalled);
// The kind a task starts with: `wanted` while it is offered, else the first
// offered (Claude when installed, a shell at worst).
[[nodiscard]] SessionKind chosen(const Offer& offer, SessionKind wanted);

}  // namespace orvane::TaskAgents
