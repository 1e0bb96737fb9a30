// What the trace panel shows of an event list: counts by category and the
// busiest tools, the files read or changed, and the latest calls.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity/trace/tool_trace.hpp"

namespace orvane {

struct ToolFrequency {
    std::string name;
    std::int64_t count = 0;

    bool operator==(const ToolFrequency&) const = default;
};

struct TraceSummary {
    // A category without events has no entry.
    std::map<ToolCategory, std::int64_t> countsByCategory;
    std::int64_t total = 0;
    // Distinct file targets of read, edit and write events, as written.
    std::int64_t distinctFiles = 0;
    // Events of category task: sub-agents started.
    std::int64_t subagents = 0;
    // Events made inside a sub-agent.
    std::int64_t sidechainEvents = 0;
    std::int64_t failures = 0;
    std::int64_t running = 0;
    // Most used first; equal counts by name.
    std::vector<ToolFrequency> topTools;

    [[nodiscard]] std::int64_t count(ToolCategory category) const;

    bool operator==(const TraceSummary&) const = default;
};

struct FileTouch {
    // Relative to the root when it lies inside it. Identifies the touch.
    std::string path;
    // Edit and write events on the file.
    std::int64_t edits = 0;
    std::optional<double> firstAt;
    std::optional<double> lastAt;

    [[nodiscard]] const std::string& id() const { return path; }
    [[nodiscard]] bool wasModified() const { return edits > 0; }

    bool operator==(const FileTouch&) const = default;
};

namespace ToolTrace {

[[nodiscard]] TraceSummary summarize(std::span<const ToolEvent> events, std::int64_t topCount);

// The last `limit` events, latest first.
[[nodiscard]] std::vector<ToolEvent> recent(std::span<const ToolEvent> events, std::int64_t limit);

// One entry per file target, most recently touched first.
[[nodiscard]] std::vector<FileTouch> filesTouched(std::span<const ToolEvent> events,
                                                  const std::optional<std::string>& relativeTo);

// The path relative to `root` when it lies strictly inside it.
[[nodiscard]] std::string normalize(std::string_view path, const std::optional<std::string>& relativeTo);

}  // namespace ToolTrace
}  // namespace orvane
