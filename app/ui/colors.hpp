// The design's colours as Qt values: as a QColor, and as the rgba() text a
// style sheet reads.
#pragma once

#include <QColor>
#include <QString>

#include "core/model/color.hpp"

namespace orvane {

[[nodiscard]] QColor qColor(const Color& color);
// `color` with its opacity replaced by `opacity`.
[[nodiscard]] QColor withOpacity(const Color& color, double opacity);
// "rgba(r, g, b, a)" of `color`, its channels 0…255 and its alpha 0…1.
[[nodiscard]] QString rgba(const QColor& color);
// The same of `color` at `opacity`, the alpha written as given.
[[nodiscard]] QString rgba(const Color& color, double opacity);
// The same at the colour's own opacity.
[[nodiscard]] QString rgba(const Color& color);

}  // namespace orvane
