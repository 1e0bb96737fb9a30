// The state file: everything of the store that survives a restart (projects,
// the shape of each project's panes, templates, start counts, the selected
// and folded projects, the sessions to start again) as one compact JSON
// object. Here are its value, how the store's values become it, its bytes in
// both directions and what a start-up takes from a loaded file. Reading and
// writing the file itself is the application's.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/uuid.hpp"
#include "core/model/pane_node.hpp"
#include "core/model/pane_template.hpp"
#include "core/model/project.hpp"
#include "core/shell/restorable_session.hpp"

namespace orvane {

// The file's content; the fields in the order of its top-level keys.
struct SavedState {
    std::vector<Project> projects;
    // Empty shapes: no leaf shows a session.
    std::map<Uuid, PaneNode> layouts;
    std::vector<PaneTemplate> templates;
    // Sessions started per kind, by the kind's raw value.
    std::map<std::string, std::int64_t> usageCounts;
    std::optional<Uuid> selectedProjectID;
    std::vector<Uuid> collapsedProjects;
    RestorableMap restorable;

    bool operator==(const SavedState&) const = default;
};

// The store's values at a save.
struct StoreValues {
    std::vector<Project> projects;
    std::map<Uuid, PaneNode> layouts;
    std::vector<PaneTemplate> templates;
    std::map<std::string, std::int64_t> usageCounts;
    std::optional<Uuid> selectedProjectID;
    std::set<Uuid> collapsedProjects;
    // In store order, whatever their status.
    std::vector<SessionSnapshot> sessions;
};

// What to write: each layout as its empty shape (new ids from `newID`, no
// sessions) and the live sessions to restore. The store's values stay as
// they are, so ids in the file change at every save.
[[nodiscard]] SavedState savedState(const StoreValues& store, const PaneNode::IdSource& newID = {});

// What the store takes from a loaded file.
struct LoadedState {
    std::vector<Project> projects;
    std::map<Uuid, PaneNode> layouts;
    std::vector<PaneTemplate> templates;
    std::map<std::string, std::int64_t> usageCounts;
    // The saved one when a project has it, else the first project's.
    std::optional<Uuid> selectedProjectID;
    std::set<Uuid> collapsedProjects;
    // The sessions to start again, consumed once by the restore.
    RestorableMap pendingRestore;

    bool operator==(const LoadedState&) const = default;
};

namespace StateFile {

// One compact JSON object, keys in field order, UUIDs upper-case, maps keyed
// by UUID as flat arrays alternating key and value, "selectedProjectID" only
// when set. Nothing when a font size is not finite: JSON has no such number.
[[nodiscard]] std::optional<std::string> encode(const SavedState& state);

// Keys in any order, unknown keys ignored, null taken as missing, UUIDs in
// either case. Nothing, for the whole file, when it is no JSON object, lacks
// "projects", holds a value of the wrong type, an unknown kind, a saved
// session without "kind", "title" or "fontSize", an alternating array of odd
// length, or a project, pane tree or template that does not read. A map key
// given twice keeps its later value.
[[nodiscard]] std::optional<SavedState> decode(std::string_view bytes);

// The file's values as the store takes them at start-up.
[[nodiscard]] LoadedState load(SavedState saved);

}  // namespace StateFile

}  // namespace orvane
