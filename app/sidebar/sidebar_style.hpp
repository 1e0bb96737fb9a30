// Small helpers the sidebar's views share: colours as Qt values and style
// sheet text, fonts by pixel size, and tooltips that never read outside
// text as markup.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <string_view>

#include "app/ui/colors.hpp"
#include "core/model/color.hpp"

namespace orvane::sidebar {

using orvane::withOpacity;
[[nodiscard]] QString css(const QColor& color);
[[nodiscard]] QFont uiFont(double pixelSize, QFont::Weight weight = QFont::Normal);
[[nodiscard]] QFont monoFont(double pixelSize, QFont::Weight weight = QFont::Normal);
[[nodiscard]] QString localized(std::string_view key);
// Outside text as a tooltip: unchanged when Qt would show it as plain text,
// else escaped inside a paragraph, so a name like "<b>x" shows as typed.
[[nodiscard]] QString plainToolTip(const QString& tip);

}  // namespace orvane::sidebar
