/*
 * Builds and updates the widgets for one quota window. The constructor decides which labels exist,
 * from whether the window has reset and whether it has a reset line, and show later changes values
 * in those labels without adding or removing any. shape encodes the same two decisions with the
 * window's id, so a caller can compare shapes and build a new row when they differ. Both paths
 * take the colour from gaugeLevelColor, which keeps the percentage and the bar in step.
 */
#include "app/usage/quota_gauge_row.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/ui/colors.hpp"
#include "app/ui/panel_frame.hpp"
#include "app/ui/text.hpp"
#include "core/activity/usage/quota_panel.hpp"
#include "core/activity/usage/quota_windows.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {


// The 12 passed to plainLabel is only a starting size: the fractional pointSize replaces it
// through the font.
QLabel* label(const QString& text, double pointSize, const QColor& color, QFont::Weight weight, QWidget* parent) {
    QLabel* l = plainLabel(text, 12, color, false, parent);
    QFont font = l->font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    l->setFont(font);
    return l;
}

// Changes the text colour alone and keeps the rest of the palette. An unchanged colour returns
// early, which spares a palette update on repeated calls.
void setLabelColor(QLabel& l, const QColor& color) {
    QPalette palette = l.palette();
    if (palette.color(QPalette::WindowText) == color) return;
    palette.setColor(QPalette::WindowText, color);
    l.setPalette(palette);
}

}  // namespace

QColor gaugeLevelColor(const QuotaWindow& window, Date now) {
    switch (level(window, now)) {
        case 0: return qColor(Theme::green);
        case 1: return qColor(Theme::amber);
        default: return qColor(Theme::red);
    }
}

QuotaGaugeRow::QuotaGaugeRow(const QuotaWindow& window, Date now, const TimeZone& zone, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    title_ = label(qs(title(window)), 13.5, qColor(Theme::textPrimary), QFont::DemiBold, this);
    header->addWidget(title_, 0, Qt::AlignBottom);
    header->addStretch();
    const QColor tint = gaugeLevelColor(window, now);
    // One branch runs, so a row has either expired_ or the pair percent_ and sign_. The pointers
    // of the other branch stay null, and show relies on that.
    if (hasReset(window, now)) {
        expired_ = label(qs(L10n::t("quota.expired")), 11.5, qColor(Theme::textSecondary), QFont::Normal, this);
        header->addWidget(expired_, 0, Qt::AlignBottom);
    } else {
        percent_ = label(qs(QuotaPanel::percentText(window.percent)), 17.5, tint, QFont::Bold, this);
        // A monospace face gives the digits equal width, so the number does not shift as its
        // digits change.
        QFont mono = percent_->font();
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        percent_->setFont(mono);
        QColor signColor = tint;
        signColor.setAlphaF(0.75f);
        sign_ = label(QStringLiteral("%"), 11.5, signColor, QFont::DemiBold, this);
        sign_->setObjectName(QStringLiteral("percentSign"));
        auto* percent = new QHBoxLayout;
        percent->setSpacing(1);
        percent->addWidget(percent_, 0, Qt::AlignBottom);
        percent->addWidget(sign_, 0, Qt::AlignBottom);
        header->addLayout(percent);
    }
    column->addLayout(header);

    bar_ = new QuotaGaugeBar(this, QuotaGaugeBar::Look::detailed);
    // A window that has reset shows no fill.
    bar_->setPercent(hasReset(window, now) ? 0 : window.percent);
    bar_->setFillColor(tint);
    column->addWidget(bar_);

    if (auto line = QuotaPanel::resetLine(L10n::language(), window, now, zone)) {
        reset_ = label(qs(*line), 11.5, qColor(Theme::textSecondary), QFont::Normal, this);
        column->addWidget(reset_);
    }
}

// For a window with id "a" that has not reset but has a reset line, this gives "a/line"; after a
// reset without a line it gives "a/reset". The same window can therefore change shape merely
// because time passes.
QString QuotaGaugeRow::shape(const QuotaWindow& window, Date now, const TimeZone& zone) {
    const bool reset = hasReset(window, now);
    const bool line = QuotaPanel::resetLine(L10n::language(), window, now, zone).has_value();
    return QString::fromStdString(window.id()) + (reset ? QStringLiteral("/reset") : QString()) +
           (line ? QStringLiteral("/line") : QString());
}

// Expects a window whose shape equals that of the one the row was built for. With another shape
// the old set of labels would remain, for example a percentage on a window that has reset.
void QuotaGaugeRow::show(const QuotaWindow& window, Date now, const TimeZone& zone) {
    title_->setText(qs(title(window)));
    const QColor tint = gaugeLevelColor(window, now);
    const bool reset = hasReset(window, now);
    // percent_ and sign_ are created together, so this one test covers both.
    if (percent_ != nullptr) {
        percent_->setText(qs(QuotaPanel::percentText(window.percent)));
        setLabelColor(*percent_, tint);
        QColor signColor = tint;
        signColor.setAlphaF(0.75f);
        setLabelColor(*sign_, signColor);
    }
    bar_->setPercent(reset ? 0 : window.percent);
    bar_->setFillColor(tint);
    if (reset_ != nullptr) {
        if (auto line = QuotaPanel::resetLine(L10n::language(), window, now, zone)) reset_->setText(qs(*line));
    }
}

}  // namespace orvane
