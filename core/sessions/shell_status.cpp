/*
 * Derives idle or working for a live shell from whether its own process group holds the terminal,
 * and leaves waiting, done and failed sessions alone.
 */
#include "core/sessions/shell_status.hpp"

namespace orvane::ShellStatus {

std::optional<SessionStatus> afterForegroundCheck(SessionStatus status, std::int64_t shellProcess,
                                                  std::int64_t foregroundGroup) {
    using C = SessionStatus::Case;
    if (shellProcess <= 0 || foregroundGroup <= 0) return std::nullopt;
    switch (status.which()) {
        case C::waiting:
        case C::done:
        case C::failed:
            return std::nullopt;
        case C::ready:
        case C::working:
        case C::idle:
            break;
    }
    // With shell process 4100, a foreground group of 4100 means the prompt, and 4180 a command in
    // a group of its own.
    const SessionStatus next = foregroundGroup == shellProcess ? SessionStatus::idle : SessionStatus::working;
    if (next == status) return std::nullopt;
    return next;
}

}  // namespace orvane::ShellStatus
