// The restore at start-up, decided over values: which saved sessions to
// start, with what, and the pane of the loaded layout each one goes to. The
// store starts them in order, puts each new session's id into its leaf, keeps
// the plan's layouts and selects the chosen session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/foundation/uuid.hpp"
#include "core/model/pane_node.hpp"
#include "core/model/project.hpp"
#include "core/model/session_kind.hpp"
#include "core/shell/restorable_session.hpp"

namespace orvane {

struct RestorePlan {
    struct Start {
        Uuid projectID;
        SessionKind kind = SessionKind::shell;
        // None: the kind's default command.
        std::optional<std::string> command;
        std::string title;
        std::optional<std::int64_t> tintIndex;
        double fontSize = 11.0;
        // The leaf of its project's layout that shows it; none: it runs
        // without a pane.
        std::optional<Uuid> leafID;
        // The agent had failed with this code: it comes back failed, not run.
        std::optional<std::int64_t> exitCode;

        bool operator==(const Start&) const = default;
    };

    // In the order to start them: project by project in the order of the
    // projects, each project's sessions in their saved order.
    std::vector<Start> starts;
    // The layout of every project that had saved sessions (the loaded shape,
    // or a new single pane), to be stored with the started sessions in it.
    std::map<Uuid, PaneNode> layouts;
    // Index into `starts` of the session to select: the first one shown in
    // the selected project's layout.
    std::optional<std::size_t> selected;

    bool operator==(const RestorePlan&) const = default;
};

// `enabled` false (the user turned the restore off) plans nothing. Saved
// sessions of a project that is gone are dropped; a slot outside the layout's
// leaves gives no pane; of two sessions for one slot the later is shown.
// `newID` draws the ids of a new single pane.
[[nodiscard]] RestorePlan restorePlan(const RestorableMap& saved, std::span<const Project> projects,
                                      const std::map<Uuid, PaneNode>& layouts,
                                      const std::optional<Uuid>& selectedProjectID, bool enabled,
                                      const PaneNode::IdSource& newID = {});

}  // namespace orvane
