/*
 * Small rules for project headers; foldedSummary counts all sessions but takes its status from
 * one, so the order of the span matters.
 */
#include "core/sidebar/project_header.hpp"

namespace orvane {

bool showsFoldAll(std::size_t projectCount) { return projectCount >= 2; }

std::string_view foldAllSymbol(bool allCollapsed) {
    return allCollapsed ? "rectangle.expand.vertical" : "rectangle.compress.vertical";
}

FoldedSummary foldedSummary(std::span<const SessionGlance> sessions) {
    FoldedSummary summary;
    summary.sessionCount = sessions.size();
    for (const SessionGlance& s : sessions) {
        if (s.needsAttention) {
            summary.attention = s.status;
            // Without the break a later session would overwrite the first one's status.
            break;
        }
    }
    return summary;
}

}  // namespace orvane
