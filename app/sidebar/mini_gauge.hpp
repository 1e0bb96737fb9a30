// One quota window on one line under the quota row: the provider's mark,
// the window's title (cut at its tail when the sidebar is narrow), the
// percent in the level colour, and the bar below.
#pragma once

#include <QWidget>

#include "core/activity/usage/quota_window.hpp"
#include "core/foundation/time.hpp"

class QLabel;

namespace orvane {

class ElidedLabel;
class QuotaGaugeBar;

class MiniGauge : public QWidget {
    Q_OBJECT
public:
    MiniGauge(const QuotaWindow& window, Date now, QWidget* parent = nullptr);

    [[nodiscard]] const QuotaWindow& window() const { return window_; }
    [[nodiscard]] ElidedLabel* titleLabel() const { return title_; }
    [[nodiscard]] QLabel* percentLabel() const { return percent_; }
    [[nodiscard]] QuotaGaugeBar* bar() const { return bar_; }
    // The level colour the percent and the bar are drawn in.
    [[nodiscard]] QColor levelColor() const;

private:
    QuotaWindow window_;
    ElidedLabel* title_;
    QLabel* percent_;
    QuotaGaugeBar* bar_;
};

// One line of plain text, cut with an ellipsis at its tail to the width it
// is given; it asks for no width of its own, so its neighbours stay whole.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(QString text, QWidget* parent = nullptr);
    [[nodiscard]] const QString& text() const { return text_; }
    // What fits now.
    [[nodiscard]] QString shownText() const;
    void setColor(const QColor& color);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
};

}  // namespace orvane
