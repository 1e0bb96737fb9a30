#include "core/sidebar/session_row_rules.hpp"

#include <cmath>

namespace orvane {

namespace {

constexpr double kHalfBreath = 0.9;
constexpr double kLowOpacity = 0.35;

// Smoothstep: slow at both ends, as an ease-in-out curve.
double eased(double x) { return x * x * (3 - 2 * x); }

}  // namespace

bool dotPulses(SessionStatus status) {
    return status.which() == SessionStatus::Case::working || status.which() == SessionStatus::Case::waiting;
}

double pulseOpacity(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return 1;
    const double phase = std::fmod(seconds, 2 * kHalfBreath);
    const double down = phase < kHalfBreath ? eased(phase / kHalfBreath) : 1 - eased((phase - kHalfBreath) / kHalfBreath);
    return 1 - (1 - kLowOpacity) * down;
}

double dotOpacity(SessionStatus status, double seconds) { return dotPulses(status) ? pulseOpacity(seconds) : 1; }

bool closeNeedsConfirmation(SessionStatus status) {
    switch (status.which()) {
    case SessionStatus::Case::done:
    case SessionStatus::Case::failed:
        return false;
    case SessionStatus::Case::ready:
    case SessionStatus::Case::working:
    case SessionStatus::Case::waiting:
    case SessionStatus::Case::idle:
        return true;
    }
    return true;
}

std::string portLabel(std::optional<int> port) { return port ? ":" + std::to_string(*port) : std::string(); }

}  // namespace orvane
