// What a session asks of the services around it: when to run a delayed
// keystroke or check, the beep, the user's "resume.auto" switch, the
// notifications it closes or posts, and the agents' quota windows. The owner
// of the session sets them; an empty hook falls back to the default named
// beside it, so a session works without any of the services.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/activity/usage/quota_window.hpp"
#include "core/foundation/uuid.hpp"

namespace orvane {

struct SessionHooks {
    // Runs `body` once, `delay` from now. Default: a single-shot timer whose
    // context is the session, so nothing runs once it is gone. The session
    // guards every body itself as well.
    using DelayRunner = std::function<void(std::chrono::milliseconds delay, std::function<void()> body)>;
    DelayRunner runLater;
    // Default: QApplication::beep().
    std::function<void()> beep;
    // Default: on.
    std::function<bool()> autoResumeEnabled;
    // Default: nothing.
    std::function<void(const Uuid& sessionID)> clearDelivered;
    // The "resumed" notification. Default: nothing.
    std::function<void(const std::string& title)> notifyResumed;
    // Claude's windows first, then Codex's. Default: none.
    std::function<std::vector<QuotaWindow>()> quotaWindows;
    // The transcript tick's ask for a quota refresh (the service gates it).
    // Default: nothing.
    std::function<void()> refreshQuota;
};

}  // namespace orvane
