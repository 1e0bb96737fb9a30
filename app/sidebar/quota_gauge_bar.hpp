// A quota window's bar: a faint capsule track across the whole width and a
// capsule of the level colour from the leading edge, never narrower than
// 3 points so that 0 % still shows. Shared by the sidebar's mini gauges and
// any other view that draws a window's use.
#pragma once

#include <QColor>
#include <QWidget>

namespace orvane {

class QuotaGaugeBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 4;

    explicit QuotaGaugeBar(QWidget* parent = nullptr);

    // The unclamped percent used; the bar clamps it to 0…100.
    void setPercent(double percent);
    void setFillColor(const QColor& color);
    [[nodiscard]] double percent() const { return percent_; }
    [[nodiscard]] QColor fillColor() const { return color_; }
    // The fill's width at the bar's current width.
    [[nodiscard]] double fillWidth() const;

    [[nodiscard]] QSize sizeHint() const override { return {60, kHeight}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double percent_ = 0;
    QColor color_;
};

// The colour of a quota level: 0 secondary text, 1 amber, 2 red.
[[nodiscard]] QColor quotaLevelColor(int level);

}  // namespace orvane
