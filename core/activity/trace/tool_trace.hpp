// The tool-call trace: an agent's transcript lines turned into the list of
// its tool calls, each paired with its result when the result is among the
// lines. The caller hands in the lines of a transcript tail (up to about
// 2 MB); nothing is read from disk here.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/activity/trace/tool_category.hpp"

namespace orvane {

// One tool call. Only the three result fields change after creation.
struct ToolEvent {
    // As the agent wrote it; results are matched to calls by it.
    std::string id;
    std::string name;
    ToolCategory category = ToolCategory::other;
    // What the call works on, one line of at most 300 characters plus "…".
    std::optional<std::string> target;
    // Seconds since 1970 UTC.
    std::optional<double> timestamp;
    // Made inside a sub-agent's conversation.
    bool isSidechain = false;
    // Nothing until a result has been seen.
    std::optional<bool> succeeded;
    std::optional<double> durationSeconds;
    // Failed calls only: at most 240 characters plus "…".
    std::optional<std::string> error;

    [[nodiscard]] bool isRunning() const { return !succeeded.has_value(); }
    [[nodiscard]] bool failed() const { return succeeded == false; }

    bool operator==(const ToolEvent&) const = default;
};

namespace ToolTrace {

enum class Provider { claude, codex, gemini };

// The trace keeps the earliest calls of the lines given, up to this many.
inline constexpr std::size_t maxEvents = 4000;

// The tool calls of the lines, in the order they were first seen.
[[nodiscard]] std::vector<ToolEvent> events(std::span<const std::string> lines, Provider provider);

}  // namespace ToolTrace
}  // namespace orvane
