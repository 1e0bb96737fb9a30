// What a project's header in the sidebar shows beyond its name: the
// fold-all button of the heading, and the summary of a folded project.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "core/model/session_status.hpp"

namespace orvane {

// Only with two projects or more.
[[nodiscard]] bool showsFoldAll(std::size_t projectCount);
// "rectangle.expand.vertical" once every project is folded, else
// "rectangle.compress.vertical".
[[nodiscard]] std::string_view foldAllSymbol(bool allCollapsed);

struct SessionGlance {
    SessionStatus status = SessionStatus::ready;
    bool needsAttention = false;
};

struct FoldedSummary {
    // The status of the first session (in store order) that needs attention.
    std::optional<SessionStatus> attention;
    // The count pill's number; no pill at 0.
    std::size_t sessionCount = 0;
    bool operator==(const FoldedSummary&) const = default;
};

[[nodiscard]] FoldedSummary foldedSummary(std::span<const SessionGlance> sessions);

}  // namespace orvane
