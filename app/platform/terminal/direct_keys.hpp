// On X11, plain key presses for the focused terminal are read on a
// connection of the program's own, on the main thread, and typed at once:
// one wake-up from the X server to the program's input, without Qt's reader
// thread and key handling. Qt's copy of such a key is dropped in its native
// event filter, or typed there when it came first. Every other key
// (shortcuts, control keys, compose and input method sequences, keys for
// other widgets), and any key while an earlier one is still on its way
// through Qt, goes Qt's way as before. Nothing of this runs on other
// platforms or where the connection cannot be opened.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

class QWidget;

namespace orvane {

// Opens the connection once for the application (X11 with GLib's event
// loop only); nothing elsewhere.
void startDirectKeys();

// Key events in `window` (a top-level window with a terminal) may be read
// on the connection.
void watchDirectKeys(const QWidget& window);

// How many keys were typed the direct way so far (for tests and benchmarks).
[[nodiscard]] std::uint64_t directKeysTyped();

// Qt read `event` (a key press or release) and is about to handle it: true
// when it was typed already or is a plain key typed now, and Qt's copy is
// to be dropped.
[[nodiscard]] bool dropsQtKeyCopy(const xcb_key_press_event_t& event);

}  // namespace orvane
