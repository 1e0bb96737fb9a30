// The interface's small symbols, named as the views name them
// ("plus.circle.fill", "xmark"): line drawings of our own under
// resources/icons/, drawn through QtSvg in one colour at any size.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QStringList>

#include <string_view>

namespace orvane {

[[nodiscard]] bool hasSymbol(std::string_view name);
[[nodiscard]] QStringList symbolNames();
// The symbol `pixelSize` logical pixels square in `color`, sharp at
// `devicePixelRatio`; a transparent pixmap for an unknown name.
[[nodiscard]] QPixmap symbolPixmap(std::string_view name, int pixelSize, const QColor& color,
                                   qreal devicePixelRatio = 1.0);
// For buttons and menus: the symbol in `color`, drawn at whatever size asked.
[[nodiscard]] QIcon symbolIcon(std::string_view name, const QColor& color);

}  // namespace orvane
