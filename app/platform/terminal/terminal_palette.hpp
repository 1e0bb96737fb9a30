// The 256-colour palette of xterm: 16 system colours, a 6×6×6 cube and a
// grey ramp.
#pragma once

#include <QColor>

namespace orvane {

[[nodiscard]] QColor terminalPaletteColor(int index);

}  // namespace orvane
