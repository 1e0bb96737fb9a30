/*
 * Orders the live sessions for the quit list and builds the localised texts from plain counts.
 */
#include "core/shell/quit_summary.hpp"

#include <algorithm>
#include <cstdint>

#include "core/l10n/l10n.hpp"
#include "core/shell/restorable_session.hpp"

namespace orvane {

namespace {
// Clamped first, because a larger size_t would turn negative in the cast.
std::int64_t count(std::size_t n) { return static_cast<std::int64_t>(std::min<std::size_t>(n, INT64_MAX)); }
}  // namespace

std::vector<std::size_t> quitListOrder(std::span<const SessionStatus> statuses) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        if (isLive(statuses[i])) order.push_back(i);
    }
    // For idle, working, done, waiting, working the order is 0, 1, 3, 4 before this step and 1, 4,
    // 0, 3 after it.
    std::stable_partition(order.begin(), order.end(),
                          [&](std::size_t i) { return statuses[i] == SessionStatus::working; });
    return order;
}

std::string quitSummary(std::size_t listed, std::size_t working, AppLanguage language) {
    std::string text = L10n::plural(language, "quit.subtitle", count(listed));
    // Nothing is put between the two texts here, so any space must come from the strings
    // themselves.
    if (working >= 1) text += L10n::plural(language, "quit.working", count(working));
    return text;
}

std::string quitAlertTitle(std::size_t live, AppLanguage language) {
    return L10n::plural(language, "quit.alertTitle", count(live));
}

}  // namespace orvane
