// Fonts, colours and cached pictures shared by the session rows, the
// on-screen group and the project edit popover.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <string_view>

#include "core/model/color.hpp"
#include "core/model/session_kind.hpp"

namespace orvane::session_style {

[[nodiscard]] QColor withAlpha(const Color& color, double alpha);
// Drawn once per kind, size and pixel ratio: rows repaint often.
[[nodiscard]] const QPixmap& brandPixmap(SessionKind kind, int size, qreal devicePixelRatio);
[[nodiscard]] const QPixmap& symbol(std::string_view name, int size, const QColor& color, qreal devicePixelRatio);

// A text field's card: a faint rounded fill whose outline turns to the
// accent while the field has the keyboard.
class FieldCard : public QWidget {
public:
    FieldCard(double radius, int fillAlpha, double focusAlpha, QWidget* parent)
        : QWidget(parent), radius_(radius), fillAlpha_(fillAlpha), focusAlpha_(focusAlpha) {}
    bool focused = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    int fillAlpha_;
    double focusAlpha_;
};

// A small square of one colour with rounded corners (radius 4), outlined
// faintly when `outlined`, as the popover's name chip and the picker's swatch.
class ColorSquare : public QWidget {
public:
    ColorSquare(int side, bool outlined, QWidget* parent) : QWidget(parent), outlined_(outlined) {
        setFixedSize(side, side);
    }
    QColor color;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool outlined_;
};

}  // namespace orvane::session_style
