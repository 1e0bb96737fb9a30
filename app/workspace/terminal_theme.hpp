// The terminal's font and the model's colours as Qt values.
#pragma once

#include <QColor>
#include <QFont>

#include <optional>

#include "core/model/color.hpp"

namespace orvane {

class TerminalView;

// The system's fixed-pitch font at `pointSize`.
[[nodiscard]] QFont terminalFont(double pointSize);
[[nodiscard]] QColor qColor(const Color& color);

// A session's look on a view of its terminal: the font at `fontSize`, the
// terminal's colours and the background of `tintIndex`.
void styleTerminalView(TerminalView& view, double fontSize, std::optional<int> tintIndex);

}  // namespace orvane
