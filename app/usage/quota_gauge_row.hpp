// One quota window as the quota panel shows it: its title and percentage
// (or "reset since last reading"), a painted bar with the 75 % and 90 %
// marks, and when it resets. The bar alone is the sidebar's mini-gauge too.
// Both are drawn for a moment handed in; they keep no timer.
#pragma once

#include <QColor>
#include <QWidget>

#include "core/activity/usage/quota_window.hpp"
#include "core/foundation/time.hpp"

class QLabel;

namespace orvane {

// The level colour of a window: green, amber from 75 %, red from 90 %.
[[nodiscard]] QColor quotaLevelColor(const QuotaWindow& window, Date now);

// A pill track with the fill (at least as wide as the bar is high, from the
// level colour at 65 % to the full colour) and two thin marks at 75 % and
// 90 % over it.
class QuotaGaugeBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 7;

    explicit QuotaGaugeBar(QWidget* parent = nullptr);
    // A fraction of 0 draws no fill.
    void setFill(double fraction, const QColor& color);
    void setWindow(const QuotaWindow& window, Date now);
    [[nodiscard]] double fraction() const { return fraction_; }
    [[nodiscard]] QColor color() const { return color_; }
    [[nodiscard]] QSize sizeHint() const override { return {120, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
    QColor color_;
};

class QuotaGaugeRow : public QWidget {
    Q_OBJECT
public:
    // Drawn for `now`, its clock in `zone`.
    QuotaGaugeRow(const QuotaWindow& window, Date now, const TimeZone& zone, QWidget* parent = nullptr);

    [[nodiscard]] QLabel* titleLabel() const { return title_; }
    // Null once the window has reset.
    [[nodiscard]] QLabel* percentLabel() const { return percent_; }
    [[nodiscard]] QLabel* expiredLabel() const { return expired_; }
    // Null without a reset line.
    [[nodiscard]] QLabel* resetLabel() const { return reset_; }
    [[nodiscard]] QuotaGaugeBar* bar() const { return bar_; }

private:
    QLabel* title_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* expired_ = nullptr;
    QLabel* reset_ = nullptr;
    QuotaGaugeBar* bar_ = nullptr;
};

}  // namespace orvane
