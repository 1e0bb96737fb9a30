/*
 * Puts a thin layer of drawing calls over a QPainter, working in logical pixels. Every call that
 * draws text passes it to note(), which appends it to the log when there is one. TourMock runs the
 * same draw() for two ends: paintEvent() paints the widget without a log, and drawnTexts() paints
 * a throwaway image with one. A picture must therefore draw its texts through the canvas, since
 * anything drawn on painter() directly is missing from the log. The calls leave their pen, brush
 * and font set on the painter, and each sets the ones it needs itself.
 */
#include "app/settings/tour_canvas.hpp"

#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

#include "app/ui/brand_icon.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/symbols.hpp"

namespace orvane {

namespace TourPaint {

// A negative opacity, the default, keeps the colour's own alpha.
QColor color(const Color& c, double opacity) { return opacity < 0 ? qColor(c) : withOpacity(c, opacity); }

QColor white(double opacity) { return withOpacity({1, 1, 1, 1}, opacity); }

// A size of 16 becomes 12 points, which is 16 pixels at 96 dots per inch. Sizes under 1 are raised
// to 1, as Qt does not accept a point size of zero or less.
QFont font(double size, QFont::Weight weight, bool monospaced) {
    // A point of the design is a logical pixel; Qt's points are 1/72 inch
    // at the 96 dots per inch logical pixels are measured in.
    return pointFont(std::max(1.0, size) * 0.75, weight, monospaced ? FontFace::monospaced : FontFace::proportional);
}

}  // namespace TourPaint

double TourCanvas::textWidth(const QString& text, const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

double TourCanvas::lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

// Qt places a line by its baseline, so the ascent is added to the top: a top at 10 with an ascent
// of 12 draws at 22. The returned advance lets the caller put the next piece right after this one.
double TourCanvas::text(const QString& text, const QFont& font, const QColor& color, QPointF at) {
    note(text);
    const QFontMetricsF metrics(font);
    p_.setFont(font);
    p_.setPen(color);
    p_.drawText(QPointF(at.x(), at.y() + metrics.ascent()), text);
    return metrics.horizontalAdvance(text);
}

void TourCanvas::text(const QString& text, const QFont& font, const QColor& color, const QRectF& box,
                      Qt::Alignment align, Qt::TextElideMode elide) {
    // The log gets the cut text with its ellipsis, as the picture shows it, not the text passed
    // in.
    const QString shown = QFontMetricsF(font).elidedText(text, elide, box.width());
    note(shown);
    p_.setFont(font);
    p_.setPen(color);
    p_.drawText(box, static_cast<int>(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

double TourCanvas::wrapped(const QString& text, const QFont& font, const QColor& color, const QRectF& box,
                           Qt::Alignment align) {
    note(text);
    p_.setFont(font);
    p_.setPen(color);
    QRectF used;
    // Qt writes the bounds of the laid-out lines to `used`; their height tells the caller where
    // the next item can start.
    p_.drawText(box, static_cast<int>(align | Qt::AlignTop | Qt::TextWordWrap), text, &used);
    return used.height();
}

void TourCanvas::rounded(const QRectF& rect, double radius, const QColor& fill, const QColor& outline,
                         double outlineWidth) {
    p_.setRenderHint(QPainter::Antialiasing);
    p_.setPen(Qt::NoPen);
    p_.setBrush(fill);
    p_.drawRoundedRect(rect, radius, radius);
    // The default outline is transparent, so plain fills stop here.
    if (outline.alpha() == 0) return;
    // A stroke inside the shape's edge, as the design draws its outlines.
    const double half = outlineWidth / 2;
    // The path moves in by half the stroke and the radius shrinks by as much, which keeps the
    // stroke parallel to the edge: radius 12 and width 1 give 11.5. A radius smaller than half the
    // stroke becomes 0.
    p_.setBrush(Qt::NoBrush);
    p_.setPen(QPen(outline, outlineWidth));
    p_.drawRoundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half),
                       std::max(0.0, radius - half));
}

void TourCanvas::capsule(const QRectF& rect, const QColor& fill, const QColor& outline) {
    rounded(rect, std::min(rect.width(), rect.height()) / 2, fill, outline);
}

void TourCanvas::dot(QPointF center, double diameter, const QColor& fill) {
    p_.setRenderHint(QPainter::Antialiasing);
    p_.setPen(Qt::NoPen);
    p_.setBrush(fill);
    p_.drawEllipse(center, diameter / 2, diameter / 2);
}

void TourCanvas::bar(QPointF topLeft, double width, const QColor& fill, double height) {
    capsule(QRectF(topLeft, QSizeF(width, height)), fill);
}

void TourCanvas::symbol(std::string_view name, const QRectF& box, double size, const QColor& color) {
    // Rounded to whole pixels, so 14.6 gives 15, and at least 1. The pixmap is requested for the
    // device's pixel ratio but drawn into px by px logical pixels, so its place and size do not
    // depend on that ratio.
    const int px = std::max(1, static_cast<int>(std::lround(size)));
    const qreal ratio = p_.device() != nullptr ? p_.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = symbolPixmap(name, px, color, ratio);
    const QPointF at(box.center().x() - px / 2.0, box.center().y() - px / 2.0);
    p_.drawPixmap(QRectF(at, QSizeF(px, px)), pixmap, QRectF(pixmap.rect()));
}

void TourCanvas::brand(SessionKind kind, QPointF topLeft, double size) {
    const int px = std::max(1, static_cast<int>(std::lround(size)));
    const qreal ratio = p_.device() != nullptr ? p_.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = BrandIcon::pixmap(kind, px, ratio);
    p_.drawPixmap(QRectF(topLeft, QSizeF(px, px)), pixmap, QRectF(pixmap.rect()));
}

void TourCanvas::mockCard(const QRectF& rect, double radius) {
    rounded(rect, radius, TourPaint::color(TourPaint::mockPanel), TourPaint::color({1, 1, 1, 0.07}));
}

TourMock::TourMock(QSize size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(size_);
    // Clicks and hovering pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QStringList TourMock::drawnTexts() const {
    QStringList log;
    QImage image(size_, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    // The painter is declared after the image so that it is destroyed first; Qt requires a painter
    // to end before its device goes away.
    QPainter p(&image);
    TourCanvas canvas(p, &log);
    draw(canvas);
    return log;
}

void TourMock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    TourCanvas canvas(p, nullptr);
    draw(canvas);
}

}  // namespace orvane
