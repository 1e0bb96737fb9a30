// The 256-colour palette: the theme's 16 system colours, then xterm's
// 6×6×6 cube and grey ramp.
#pragma once

#include <QColor>

namespace orvane {

[[nodiscard]] QColor terminalPaletteColor(int index);

}  // namespace orvane
