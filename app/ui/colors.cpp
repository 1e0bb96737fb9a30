/*
 * Converts Color, whose channels are fractions of 1, to QColor and to style sheet text. The Color
 * overloads of rgba round the channels directly, without going through QColor, and the shortest
 * one forwards the colour's own opacity.
 */
#include "app/ui/colors.hpp"

#include <QtGlobal>

namespace orvane {

QColor qColor(const Color& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.opacity));
}

QColor withOpacity(const Color& color, double opacity) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(opacity));
}

QString rgba(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

QString rgba(const Color& color, double opacity) {
    // A red of 0.82 is 209.1 and is written as 209.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(qRound(color.red * 255))
        .arg(qRound(color.green * 255))
        .arg(qRound(color.blue * 255))
        .arg(opacity);
}

QString rgba(const Color& color) { return rgba(color, color.opacity); }

}  // namespace orvane
