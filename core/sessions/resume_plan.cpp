/*
 * Finds when a blocked session's quota resets and turns the time left until a resume into one
 * bounded sleep.
 */
#include "core/sessions/resume_plan.hpp"

#include <algorithm>
#include <cmath>

namespace orvane::ResumePlan {

bool readsQuotaWindows(SessionKind kind) { return kind == SessionKind::claude || kind == SessionKind::codex; }

std::optional<Date> quotaResetsAt(SessionKind kind, std::span<const QuotaWindow> windows, Date now) {
    if (!readsQuotaWindows(kind)) return std::nullopt;
    const auto provider = kind == SessionKind::claude ? QuotaWindow::Provider::claude : QuotaWindow::Provider::codex;
    for (const QuotaWindow& w : windows) {
        if (w.provider != provider) continue;
        // A window that resets exactly now still qualifies; the order of the windows decides among
        // several.
        if (w.resetsAt && *w.resetsAt < now) continue;
        return w.resetsAt;
    }
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> waitBeforeDue(Date now, Date resumeAt) {
    if (!(now < resumeAt)) return std::nullopt;
    // Rounding up keeps the sleep from ending early: 1200.3 ms left gives 1201, while 90 s is cut
    // to checkInterval, 30000, before the cast to an integer.
    const double ms = std::ceil(std::chrono::duration<double, std::milli>(resumeAt - now).count());
    const double capped = std::min(ms, static_cast<double>(checkInterval.count()));
    return std::chrono::milliseconds{std::max<long long>(1, static_cast<long long>(capped))};
}

}  // namespace orvane::ResumePlan
