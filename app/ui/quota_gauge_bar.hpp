// A quota window's bar: a faint capsule track across the whole width and a
// capsule of the level colour from the leading edge. Compact (the sidebar's
// mini gauges): 4 high, the fill never narrower than 3 points so that 0 %
// still shows. Detailed (the quota panel's rows): 7 high, no fill at 0 %,
// else at least as wide as the bar is high, shaded from 65 % of the colour
// to all of it, with thin marks at 75 % and 90 % over it.
#pragma once

#include <QColor>
#include <QWidget>

namespace orvane {

class QuotaGaugeBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 4;
    static constexpr int kDetailedHeight = 7;
    enum class Look { compact, detailed };

    explicit QuotaGaugeBar(QWidget* parent = nullptr, Look look = Look::compact);

    // The unclamped percent used; the bar clamps it to 0…100.
    void setPercent(double percent);
    void setFillColor(const QColor& color);
    [[nodiscard]] double percent() const { return percent_; }
    [[nodiscard]] QColor fillColor() const { return color_; }
    // The fill's width at the bar's current width.
    [[nodiscard]] double fillWidth() const;

    [[nodiscard]] QSize sizeHint() const override { return {60, height()}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    double percent_ = 0;
    QColor color_;
};

// The colour of a quota level: 0 secondary text, 1 amber, 2 red.
[[nodiscard]] QColor quotaLevelColor(int level);

}  // namespace orvane
