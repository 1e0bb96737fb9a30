#include "app/usage/quota_gauge_row.hpp"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "app/workspace/panel_frame.hpp"
#include "app/workspace/terminal_theme.hpp"
#include "core/activity/usage/quota_panel.hpp"
#include "core/activity/usage/quota_windows.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {

QString qText(const std::string& s) { return QString::fromStdString(s); }

QLabel* label(const QString& text, double pointSize, const QColor& color, QFont::Weight weight, QWidget* parent) {
    QLabel* l = plainLabel(text, 12, color, false, parent);
    QFont font = l->font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    l->setFont(font);
    return l;
}

}  // namespace

QColor quotaLevelColor(const QuotaWindow& window, Date now) {
    switch (level(window, now)) {
        case 0: return qColor(Theme::green);
        case 1: return qColor(Theme::amber);
        default: return qColor(Theme::red);
    }
}

QuotaGaugeBar::QuotaGaugeBar(QWidget* parent) : QWidget(parent), color_(qColor(Theme::green)) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QuotaGaugeBar::setFill(double fraction, const QColor& color) {
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    color_ = color;
    update();
}

void QuotaGaugeBar::setWindow(const QuotaWindow& window, Date now) {
    setFill(QuotaPanel::fillFraction(window, now), quotaLevelColor(window, now));
}

void QuotaGaugeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0, 0, width(), height());
    const qreal radius = bar.height() / 2;
    QPainterPath pill;
    pill.addRoundedRect(bar, radius, radius);
    painter.setClipPath(pill);
    painter.fillRect(bar, QColor::fromRgbF(1, 1, 1, 0.07f));
    if (fraction_ > 0) {
        const QRectF fill(0, 0, std::max(bar.width() * fraction_, bar.height()), bar.height());
        QLinearGradient gradient(fill.topLeft(), fill.topRight());
        QColor start = color_;
        start.setAlphaF(0.65f);
        gradient.setColorAt(0, start);
        gradient.setColorAt(1, color_);
        QPainterPath fillPill;
        fillPill.addRoundedRect(fill, radius, radius);
        painter.fillPath(fillPill, gradient);
    }
    // Over the fill, on every window, expired or not.
    for (double mark : {90.0, 75.0}) {
        painter.fillRect(QRectF(bar.width() * mark / 100, 0, 1.5, bar.height()), QColor::fromRgbF(1, 1, 1, 0.22f));
    }
}

QuotaGaugeRow::QuotaGaugeRow(const QuotaWindow& window, Date now, const TimeZone& zone, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    title_ = label(qText(title(window)), 13.5, qColor(Theme::textPrimary), QFont::DemiBold, this);
    header->addWidget(title_, 0, Qt::AlignBottom);
    header->addStretch();
    const QColor tint = quotaLevelColor(window, now);
    if (hasReset(window, now)) {
        expired_ = label(qText(L10n::t("quota.expired")), 11.5, qColor(Theme::textSecondary), QFont::Normal, this);
        header->addWidget(expired_, 0, Qt::AlignBottom);
    } else {
        percent_ = label(qText(QuotaPanel::percentText(window.percent)), 17.5, tint, QFont::Bold, this);
        QFont mono = percent_->font();
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        percent_->setFont(mono);
        QColor signColor = tint;
        signColor.setAlphaF(0.75f);
        auto* sign = label(QStringLiteral("%"), 11.5, signColor, QFont::DemiBold, this);
        sign->setObjectName(QStringLiteral("percentSign"));
        auto* percent = new QHBoxLayout;
        percent->setSpacing(1);
        percent->addWidget(percent_, 0, Qt::AlignBottom);
        percent->addWidget(sign, 0, Qt::AlignBottom);
        header->addLayout(percent);
    }
    column->addLayout(header);

    bar_ = new QuotaGaugeBar(this);
    bar_->setWindow(window, now);
    column->addWidget(bar_);

    if (auto line = QuotaPanel::resetLine(L10n::language(), window, now, zone)) {
        reset_ = label(qText(*line), 11.5, qColor(Theme::textSecondary), QFont::Normal, this);
        column->addWidget(reset_);
    }
}

}  // namespace orvane
