/*
 * Lays out a small gauge for one quota window: mark, title and percent on a line, with the bar
 * below. Everything is worked out in the constructor from the window and `now`, and there is no
 * way to update it, so changed data needs a new widget. One level colour goes to both the percent
 * and the bar.
 */
#include "app/sidebar/mini_gauge.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/sidebar/sidebar_style.hpp"
#include "app/ui/brand_icon.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/elided_label.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/quota_gauge_bar.hpp"
#include "app/ui/text.hpp"
#include "core/activity/usage/quota_windows.hpp"
#include "core/model/theme.hpp"
#include "core/sidebar/nav_texts.hpp"

namespace orvane {

MiniGauge::MiniGauge(const QuotaWindow& window, Date now, QWidget* parent) : QWidget(parent), window_(window) {
    const QString titleText = qs(title(window));
    // The namespace is needed: the variable's own name is already in scope in its initialiser and
    // hides the function.
    const QString percentText = qs(orvane::percentText(window.percent));
    const QColor color = quotaLevelColor(level(window, now));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto* brand = new QLabel(this);
    brand->setFixedSize(9, 9);
    // Every provider other than codex gets the claude mark, so a new one needs a case here.
    const SessionKind kind = window.provider == QuotaWindow::Provider::codex ? SessionKind::codex : SessionKind::claude;
    brand->setPixmap(BrandIcon::pixmap(kind, 9, devicePixelRatioF()));
    line->addWidget(brand);

    title_ = new ElidedLabel(titleText, this);
    title_->setFont(pixelFont(9.5));
    title_->setColor(qColor(Theme::textSecondary));
    // The stretch gives the title the spare width, which pushes the percent to the right edge.
    line->addWidget(title_, 1);
    line->addSpacing(4);

    percent_ = new QLabel(percentText, this);
    percent_->setTextFormat(Qt::PlainText);
    percent_->setFont(pixelFont(9.5, QFont::DemiBold, FontFace::monospaced));
    percent_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(rgba(color)));
    line->addWidget(percent_);
    column->addLayout(line);

    bar_ = new QuotaGaugeBar(this);
    bar_->setPercent(window.percent);
    bar_->setFillColor(color);
    column->addWidget(bar_);

    setToolTip(sidebar::plainToolTip(qs(gaugeTooltip(titleText.toStdString(), percentText.toStdString()))));
}

// Read back from the bar, so no second copy of the colour can go stale.
QColor MiniGauge::levelColor() const { return bar_->fillColor(); }

}  // namespace orvane
