/*
 * Helpers for colours and pictures, and two small painted widgets. The picture functions look in a
 * cache that lasts for the whole run and draw only on a miss. The widgets paint from public
 * fields, so whoever changes such a field must call update().
 */
#include "app/ui/session_style.hpp"

#include <QPainter>
#include <QPainterPath>

#include <map>
#include <string>
#include <tuple>

#include "app/ui/brand_icon.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/symbols.hpp"
#include "core/model/theme.hpp"

namespace orvane::session_style {

QColor withAlpha(const Color& color, double alpha) {
    QColor c = qColor(color);
    // setAlphaF replaces the alpha, so the colour's own opacity is multiplied in: 0.8 at an alpha
    // of 0.5 gives 0.4.
    c.setAlphaF(static_cast<float>(color.opacity * alpha));
    return c;
}

// The reference stays valid after later calls, because a std::map doesn't move its entries on
// insertion and nothing is erased here. The map has no lock, so calls belong on the GUI thread.
const QPixmap& brandPixmap(SessionKind kind, int size, qreal devicePixelRatio) {
    static std::map<std::tuple<SessionKind, int, qreal>, QPixmap> cache;
    auto key = std::make_tuple(kind, size, devicePixelRatio);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, BrandIcon::pixmap(kind, size, devicePixelRatio)).first;
    return it->second;
}

const QPixmap& symbol(std::string_view name, int size, const QColor& color, qreal devicePixelRatio) {
    static std::map<std::tuple<std::string, int, QRgb, qreal>, QPixmap> cache;
    // The name is copied into the key, as a view could outlive its text. The colour counts with
    // its alpha.
    auto key = std::make_tuple(std::string(name), size, color.rgba(), devicePixelRatio);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, symbolPixmap(name, size, color, devicePixelRatio)).first;
    return it->second;
}

void FieldCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel inwards, so the 1-wide outline covers whole pixels and isn't cut at the edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    p.fillPath(shape, QColor(255, 255, 255, fillAlpha_));
    p.strokePath(shape, QPen(focused ? withAlpha(Theme::accent, focusAlpha_) : qColor(Theme::hairline), 1));
}

void ColorSquare::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(shape, color);
    if (!outlined_) return;
    QPainterPath border;
    // Inset by 0.5, so the radius drops from 4 to 3.5 to stay parallel to the fill's corner.
    border.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
    p.strokePath(border, QPen(QColor(255, 255, 255, 46), 1));
}

}  // namespace orvane::session_style
