// One quota window as the quota panel shows it: its title and percentage
// (or "reset since last reading"), the detailed gauge bar with its 75 % and
// 90 % marks, and when it resets. Drawn for a moment handed in; it keeps no
// timer.
#pragma once

#include <QColor>
#include <QWidget>

#include "app/ui/quota_gauge_bar.hpp"
#include "core/activity/usage/quota_window.hpp"
#include "core/foundation/time.hpp"

class QLabel;

namespace orvane {

// The level colour of a window in the panel: green, amber from 75 %, red
// from 90 %.
[[nodiscard]] QColor gaugeLevelColor(const QuotaWindow& window, Date now);

class QuotaGaugeRow : public QWidget {
    Q_OBJECT
public:
    // Drawn for `now`, its clock in `zone`.
    QuotaGaugeRow(const QuotaWindow& window, Date now, const TimeZone& zone, QWidget* parent = nullptr);

    // Which parts the row has for the window: reset or not, with a reset
    // line or not. A row shows in place only a window of its own shape.
    [[nodiscard]] static QString shape(const QuotaWindow& window, Date now, const TimeZone& zone);
    // The window's new values, in the row's widgets.
    void show(const QuotaWindow& window, Date now, const TimeZone& zone);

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
    QLabel* sign_ = nullptr;
    QLabel* expired_ = nullptr;
    QLabel* reset_ = nullptr;
    QuotaGaugeBar* bar_ = nullptr;
};

}  // namespace orvane
