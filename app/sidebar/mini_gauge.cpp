#include "app/sidebar/mini_gauge.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/shell/brand_icon.hpp"
#include "app/sidebar/quota_gauge_bar.hpp"
#include "app/sidebar/sidebar_style.hpp"
#include "app/workspace/terminal_theme.hpp"
#include "core/activity/usage/quota_windows.hpp"
#include "core/model/theme.hpp"
#include "core/sidebar/nav_texts.hpp"

namespace orvane {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

MiniGauge::MiniGauge(const QuotaWindow& window, Date now, QWidget* parent) : QWidget(parent), window_(window) {
    const QString titleText = qs(title(window));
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
    const SessionKind kind = window.provider == QuotaWindow::Provider::codex ? SessionKind::codex : SessionKind::claude;
    brand->setPixmap(BrandIcon::pixmap(kind, 9, devicePixelRatioF()));
    line->addWidget(brand);

    title_ = new ElidedLabel(titleText, this);
    title_->setFont(sidebar::uiFont(9.5));
    title_->setColor(qColor(Theme::textSecondary));
    line->addWidget(title_, 1);
    line->addSpacing(4);

    percent_ = new QLabel(percentText, this);
    percent_->setTextFormat(Qt::PlainText);
    percent_->setFont(sidebar::monoFont(9.5, QFont::DemiBold));
    percent_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(sidebar::css(color)));
    line->addWidget(percent_);
    column->addLayout(line);

    bar_ = new QuotaGaugeBar(this);
    bar_->setPercent(window.percent);
    bar_->setFillColor(color);
    column->addWidget(bar_);

    setToolTip(sidebar::plainToolTip(qs(gaugeTooltip(titleText.toStdString(), percentText.toStdString()))));
}

QColor MiniGauge::levelColor() const { return bar_->fillColor(); }

ElidedLabel::ElidedLabel(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ElidedLabel::setColor(const QColor& color) {
    color_ = color;
    update();
}

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text_, Qt::ElideRight, width()); }

QSize ElidedLabel::sizeHint() const { return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()}; }
QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(color_);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace orvane
