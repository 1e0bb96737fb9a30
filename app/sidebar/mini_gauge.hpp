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

}  // namespace orvane
