// The cost panel's framed pieces: the titled card around each section, the
// value-and-label chip of the hero card, the coloured pill of the change
// against last week, and the small painted shapes (rounded boxes, the share
// bar, a session's dot). Built from plain values; none reads a service.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>
#include <string_view>

#include "app/ui/elided_label.hpp"

namespace orvane {

// The cost panel's one-line labels that cut their text to fit.
using CostElidedLabel = ElidedLabel;

// A rounded rectangle (or a capsule) filled and optionally outlined behind
// whatever its layout holds.
class CostBox : public QWidget {
    Q_OBJECT
public:
    // A radius below 0 draws a capsule.
    CostBox(qreal radius, QColor fill, std::optional<QColor> stroke, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    QColor fill_;
    std::optional<QColor> stroke_;
};

class CostCard : public CostBox {
    Q_OBJECT
public:
    // The card takes `content` over.
    CostCard(const QString& title, QWidget* content, QWidget* parent = nullptr);
    [[nodiscard]] QLabel* titleLabel() const { return title_; }

private:
    QLabel* title_;
};

class CostChip : public CostBox {
    Q_OBJECT
public:
    CostChip(const QString& value, const QString& label, QWidget* parent = nullptr);
};

class CostDeltaPill : public CostBox {
    Q_OBJECT
public:
    CostDeltaPill(const QString& text, bool up, QWidget* parent = nullptr);
    [[nodiscard]] bool isUp() const { return up_; }
    [[nodiscard]] QColor tint() const { return tint_; }
    [[nodiscard]] QString text() const { return text_; }

private:
    bool up_;
    QColor tint_;
    QString text_;
};

// A track of barLength with a fill of `fillWidth` in `color`.
class CostShareBar : public QWidget {
    Q_OBJECT
public:
    CostShareBar(double fillWidth, QColor color, QWidget* parent = nullptr);
    [[nodiscard]] double fillWidth() const { return fill_; }
    [[nodiscard]] QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fill_;
    QColor color_;
};

class CostDot : public QWidget {
    Q_OBJECT
public:
    CostDot(int diameter, QColor color, QWidget* parent = nullptr);
    [[nodiscard]] QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

// A label holding a symbol drawn `pixelSize` square in `color`.
[[nodiscard]] QLabel* symbolLabel(std::string_view name, int pixelSize, const QColor& color, QWidget* parent = nullptr);
// A plain-text label in a font and colour.
[[nodiscard]] QLabel* costLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
[[nodiscard]] CostElidedLabel* costElidedLabel(const QString& text, Qt::TextElideMode mode, const QFont& font,
                                       const QColor& color, QWidget* parent = nullptr);

}  // namespace orvane
