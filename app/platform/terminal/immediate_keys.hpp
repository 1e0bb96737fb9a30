// On X11, Qt queues a key press it read, flushes its requests to the server,
// and delivers the key on a later pass of the event loop. A plain key typed
// into a terminal is delivered at once instead, while Qt handles it: the key
// reaches the program (and its echo starts back) before that flush and pass.
// Only keys that cannot be a shortcut go this way, and only when no other
// window-system event waits, so the order of events is kept.
#pragma once

#include <cstdint>

namespace orvane {

// Whether an X11 key event goes straight to the terminal: a press with no
// Control, Alt or Super held, while a terminal has the keyboard focus and
// no earlier event waits for delivery.
[[nodiscard]] bool deliversKeyAtOnce(std::uint8_t responseType, std::uint16_t state, bool terminalFocused,
                                     bool eventsWaiting);

// Installs the filter once for the application; nothing on other platforms.
void installImmediateKeys();

}  // namespace orvane
