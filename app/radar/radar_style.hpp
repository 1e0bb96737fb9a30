// How the Radar's views draw, over the kit's colours and fonts: the palette and white at an
// opacity, the interface font by size and weight, capsules and rounded
// cards, and the one way a link leaves the program.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include "core/model/color.hpp"

class QPainter;

namespace orvane::radar {

[[nodiscard]] QColor tint(const Color& color, double opacity = 1.0);
[[nodiscard]] QColor white(double opacity);
[[nodiscard]] QFont font(double size, QFont::Weight weight = QFont::Normal);
[[nodiscard]] QFont monoFont(double size, QFont::Weight weight = QFont::Normal);

void fillCapsule(QPainter& p, const QRectF& r, const QColor& fill, const QColor& stroke = Qt::transparent);
void fillRounded(QPainter& p, const QRectF& r, double radius, const QColor& fill,
                 const QColor& stroke = Qt::transparent);

// Outside text as a tooltip: unchanged when Qt would read it as plain text,
// else escaped in a paragraph, so "<b>x" shows as typed.
[[nodiscard]] QString plainTip(const QString& tip);

// Opens an http or https address in the browser; anything else is ignored.
// True when it was handed on.
bool openLink(const QString& address);

}  // namespace orvane::radar
