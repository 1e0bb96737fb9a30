// The small decisions of a sidebar session row and its status dot.
#pragma once

#include <optional>
#include <string>

#include "core/model/session_status.hpp"

namespace orvane {

// Working and waiting dots breathe; the others stay at full opacity.
[[nodiscard]] bool dotPulses(SessionStatus status);

// One breath: from 1 down to 0.35 over 0.9 s, eased in and out, and back
// up over the next 0.9 s, for ever. `seconds` is the shared clock's time,
// so every pulsing dot breathes in step.
[[nodiscard]] double pulseOpacity(double seconds);

// When the breath should next be drawn after `seconds`: once it has moved
// by `pulseStep` of opacity, or turned at either end. Frames fall thick
// where the breath is fast and thin where it is slow, so every frame shows
// about the same change and a slow breath costs few frames.
inline constexpr double pulseStep = 0.05;
// A clock this short of a frame (a timer's rounding) is on it.
inline constexpr double frameSlack = 0.003;
[[nodiscard]] double nextPulseFrame(double seconds);

// The dot's opacity for its status at the shared clock's time.
[[nodiscard]] double dotOpacity(SessionStatus status, double seconds);

// A session that still runs asks before it is closed; a done or failed one
// closes at once.
[[nodiscard]] bool closeNeedsConfirmation(SessionStatus status);

// ":" and the port in plain digits (":10000"); empty without a port.
[[nodiscard]] std::string portLabel(std::optional<int> port);

}  // namespace orvane
