// Codex's rate-limit state, which the Codex tool writes into the lines of its
// session log (the rollout): the newest line that carries it gives the
// windows, the plan and when they were written.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/activity/usage/quota_window.hpp"
#include "core/foundation/time.hpp"

namespace orvane {

struct CodexQuota {
    // Provider codex, kind session or weekly, no model name; primary first.
    // Never empty in a value made by parseRollout.
    std::vector<QuotaWindow> windows;
    std::optional<std::string> planType;
    std::optional<Date> capturedAt;

    // Lines oldest first (a tail of the file: the first may be a fragment).
    // Nothing when no line carries a readable window.
    [[nodiscard]] static std::optional<CodexQuota> parseRollout(std::span<const std::string> lines);

    bool operator==(const CodexQuota&) const = default;
};

}  // namespace orvane
