// The drawing words the tour's pictures share: texts on one line, capsules,
// rounded cards, dots, placeholder bars, symbols and brand icons, all in the
// design's sizes (a point is a logical pixel). A canvas can write down the
// texts it draws, so a test reads what a picture says without looking at it.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <string_view>

#include "core/model/color.hpp"
#include "core/model/session_kind.hpp"

namespace orvane {

namespace TourPaint {

// The mock card's opaque panel colour.
inline constexpr Color mockPanel{0.05, 0.052, 0.062, 1};

[[nodiscard]] QColor color(const Color& color, double opacity = -1);
[[nodiscard]] QColor white(double opacity);
// The system face, or the fixed-pitch one, `size` logical pixels high.
[[nodiscard]] QFont font(double size, QFont::Weight weight = QFont::Normal, bool monospaced = false);

}  // namespace TourPaint

class TourCanvas {
public:
    TourCanvas(QPainter& painter, QStringList* log) : p_(painter), log_(log) {}

    [[nodiscard]] QPainter& painter() { return p_; }
    [[nodiscard]] static double textWidth(const QString& text, const QFont& font);
    [[nodiscard]] static double lineHeight(const QFont& font);

    // One line with its top-left at `at`; its width.
    double text(const QString& text, const QFont& font, const QColor& color, QPointF at);
    // One line in `box` by `align`, cut by `elide` when wider than the box.
    void text(const QString& text, const QFont& font, const QColor& color, const QRectF& box, Qt::Alignment align,
              Qt::TextElideMode elide = Qt::ElideRight);
    // Lines broken at words within `box`'s width, from its top; the height used.
    double wrapped(const QString& text, const QFont& font, const QColor& color, const QRectF& box,
                   Qt::Alignment align = Qt::AlignLeft);

    void rounded(const QRectF& rect, double radius, const QColor& fill, const QColor& outline = Qt::transparent,
                 double outlineWidth = 1);
    void capsule(const QRectF& rect, const QColor& fill, const QColor& outline = Qt::transparent);
    void dot(QPointF center, double diameter, const QColor& fill);
    // A placeholder bar standing for text: a capsule `height` high.
    void bar(QPointF topLeft, double width, const QColor& fill, double height = 5);
    void symbol(std::string_view name, const QRectF& box, double size, const QColor& color);
    void brand(SessionKind kind, QPointF topLeft, double size);
    // The mock card: the opaque panel under a hairline.
    void mockCard(const QRectF& rect, double radius = 12);

private:
    void note(const QString& text) {
        if (log_ != nullptr) log_->append(text);
    }

    QPainter& p_;
    QStringList* log_;
};

// A fixed picture of a feature: no input, no state, no reaction to the
// pointer or keys; it draws the same every time but for its localised texts.
class TourMock : public QWidget {
public:
    explicit TourMock(QSize size, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return size_; }
    [[nodiscard]] QSize minimumSizeHint() const override { return size_; }
    // Every text the picture draws, in drawing order.
    [[nodiscard]] QStringList drawnTexts() const;

protected:
    virtual void draw(TourCanvas& canvas) const = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    QSize size_;
};

}  // namespace orvane
