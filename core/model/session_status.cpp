/*
 * Gives each session status its label and its colour, with one switch for each over the status's
 * case. The exit code affects only the label of a failed status, not its colour.
 */
#include "core/model/session_status.hpp"

#include "core/model/theme.hpp"

namespace orvane {

DisplayText label(SessionStatus status) {
    switch (status.which()) {
        case SessionStatus::Case::ready: return DisplayText::key("status.ready");
        case SessionStatus::Case::working: return DisplayText::key("status.working");
        case SessionStatus::Case::waiting: return DisplayText::key("status.waiting");
        case SessionStatus::Case::idle: return DisplayText::key("status.idle");
        case SessionStatus::Case::done: return DisplayText::key("status.done");
        // exitCode() holds a value in this case, so failed(2) passes 2 as the argument of the
        // format.
        case SessionStatus::Case::failed: return {"status.failed", true, status.exitCode()};
    }
    // Reached only by a value that is none of the enumerators.
    return DisplayText::key("status.ready");
}

Color color(SessionStatus status) {
    switch (status.which()) {
        case SessionStatus::Case::ready: return readyStatusColor;
        case SessionStatus::Case::working: return workingStatusColor;
        case SessionStatus::Case::waiting: return waitingStatusColor;
        case SessionStatus::Case::idle:
        case SessionStatus::Case::done: return finishedStatusColor;
        case SessionStatus::Case::failed: return failedStatusColor;
    }
    return readyStatusColor;
}

}  // namespace orvane
