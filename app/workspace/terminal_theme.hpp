// The terminal's font and the model's colours as Qt values.
#pragma once

#include <QColor>
#include <QFont>

#include "core/model/color.hpp"

namespace orvane {

// The system's fixed-pitch font at `pointSize`.
[[nodiscard]] QFont terminalFont(double pointSize);
[[nodiscard]] QColor qColor(const Color& color);

}  // namespace orvane
