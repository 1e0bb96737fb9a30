// What one step of the self-test's random run does: the draw picks one of
// thirteen workspace operations, and the operation draws what it works on
// from a snapshot of the store and the window, in a fixed order, so the same
// seed over the same store replays the same steps. An operation past its
// limit does nothing ("noop"); one that finds nothing to work on does
// nothing ("?"). The application carries the step out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/uuid.hpp"
#include "core/model/pane_axis.hpp"
#include "core/model/pane_drop_zone.hpp"
#include "core/shell/fuzz_generator.hpp"

namespace orvane {

enum class FuzzOperation {
    split, closePane, preset, select, launch, closeSession, fractions,
    radar, switchProject, resize, zoom, moveSession, insertSession,
};

enum class FuzzPreset { singleEmptyLeaf, twoColumns, twoRows, onePlusTwo, grid };

inline constexpr std::uint64_t defaultFuzzSeed = 20260801;
inline constexpr std::int64_t defaultFuzzCount = 150;
// Limits past which an operation is a "noop".
inline constexpr std::size_t fuzzMaximumLeaves = 5;
inline constexpr std::size_t fuzzMaximumSessions = 3;

// A decimal unsigned 64-bit number; the default when absent or not one.
[[nodiscard]] std::uint64_t fuzzSeedFrom(std::optional<std::string_view> value);
// A decimal signed number; the default when absent or not one, 0 for a
// negative one.
[[nodiscard]] std::int64_t fuzzCountFrom(std::optional<std::string_view> value);
// The self-test's and the watcher's switch: on for exactly "1".
[[nodiscard]] bool diagnosticSwitchOn(std::optional<std::string_view> value);

// What a step sees of the store and the window.
struct FuzzSnapshot {
    // The current layout's leaves, depth-first.
    std::vector<Uuid> leaves;
    std::optional<Uuid> firstEmptyLeaf;
    // The root's id when it is a split, with its child count.
    std::optional<Uuid> rootSplit;
    std::size_t rootChildCount = 0;
    // Every session of the store (any project), in store order, and the
    // alive ones among them.
    std::vector<Uuid> sessions;
    std::vector<Uuid> aliveSessions;
    bool radarShown = false;
    bool currentIsMainProject = true;
    bool hasWindow = false;
    // A main window with a screen to size it on.
    bool hasScreen = false;
};

struct FuzzStep {
    FuzzOperation operation = FuzzOperation::split;
    std::string label;
    // False for "noop", "?" and a zoom without a window.
    bool acts = false;
    Uuid leaf;
    Uuid session;
    PaneAxis axis = PaneAxis::horizontal;
    FuzzPreset preset = FuzzPreset::singleEmptyLeaf;
    std::vector<double> fractions;
    // launch: the leaf it is meant for, and its title.
    std::optional<Uuid> pendingLeaf;
    std::string title;
    PaneDropZone zone = PaneDropZone::center;
    // resize: the window's size.
    int width = 0;
    int height = 0;
    // radar: the overlay's new state; switchProject: to the main project.
    bool turnOn = false;
};

[[nodiscard]] FuzzStep nextFuzzStep(FuzzGenerator& generator, const FuzzSnapshot& snapshot, std::int64_t index);

// "leading", "top", …
[[nodiscard]] std::string_view caseName(PaneDropZone zone);

// The report's lines of the random run.
[[nodiscard]] std::string fuzzSeedLine(std::uint64_t seed, std::int64_t count);
[[nodiscard]] std::string fuzzHistoryEntry(std::int64_t index, std::string_view label);
[[nodiscard]] std::string fuzzGlitchLine(std::int64_t index, std::string_view label);
// The last 12 entries of the history, oldest first.
[[nodiscard]] std::string fuzzPersistentFailureLine(std::span<const std::string> history);
[[nodiscard]] std::string fuzzSummaryLabel(std::int64_t count, std::uint64_t seed);

}  // namespace orvane
