#include "core/sidebar/session_row_rules.hpp"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr double kHalfBreath = 0.9;
constexpr double kLowOpacity = 0.35;

// Smoothstep: slow at both ends, as an ease-in-out curve.
double eased(double x) { return x * x * (3 - 2 * x); }

// The inverse of the smoothstep on [0, 1].
double uneased(double y) { return 0.5 - std::sin(std::asin(1 - 2 * y) / 3); }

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

namespace {

// The frame after `seconds` on the eased curve, at most the turn.
double frameAfter(double seconds) {
    // Either half runs the eased curve forward in its own time; its frames
    // stand at even steps of the curve, the last one on the turn.
    const double steps = std::ceil((1 - kLowOpacity) / pulseStep);
    double halfStart = std::floor(seconds / kHalfBreath) * kHalfBreath;
    double x = (seconds - halfStart) / kHalfBreath;
    // A clock a rounding short of the turn is on it.
    if (x > 1 - 1e-9) {
        halfStart += kHalfBreath;
        x = 0;
    }
    x = std::clamp(x, 0.0, 1.0);
    const double step = std::floor(eased(x) * steps + 1e-9) + 1;
    return halfStart + uneased(std::min(1.0, step / steps)) * kHalfBreath;
}

}  // namespace

double nextPulseFrame(double seconds) {
    // A frame never follows sooner than a display's refresh would show.
    constexpr double shortest = 1.0 / 60;
    if (!std::isfinite(seconds) || seconds < 0) return shortest;
    double next = frameAfter(seconds);
    // A timer set to the millisecond, on a clock of milliseconds, fires a
    // little short of its frame: that clock is on the frame, whose next one
    // follows, rather than the same frame drawn again a millisecond later.
    if (next - seconds < frameSlack) next = frameAfter(next);
    return std::max(next, seconds + shortest);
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
