/*
 * Provides the sidebar's two navigation buttons: a wide row with texts, a pill and gauges, and a
 * small tile with only a symbol. Both get their picture from tilePixmap, but the row keeps it in a
 * label that updateIcon refreshes, while the tile draws it anew at each paint. The row paints only
 * its background itself, from the active flag and the hover fade, and its child widgets lie on
 * top. Neither changes its active state on a click; that comes from outside through setActive.
 */
#include "app/sidebar/nav_row.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/sidebar/mini_gauge.hpp"
#include "app/sidebar/sidebar_style.hpp"
#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/hover_fade.hpp"
#include "app/ui/symbols.hpp"
#include "core/model/theme.hpp"

namespace orvane {

using sidebar::withOpacity;

namespace {

QLabel* plainText(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // A style sheet, not the palette: an ancestor's style sheet would reset it.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(rgba(color)));
    return label;
}

// The icon tile's pixmap: the symbol centred on its rounded tile.
QPixmap tilePixmap(const std::string& symbol, QSize size, bool active, qreal dpr) {
    // The pixmap is allocated in device pixels and then given its ratio, so the painter below
    // works in logical units: a 24 × 24 tile at ratio 2 holds 48 × 48 pixels. It has to be
    // cleared, because a new pixmap's content is undefined.
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(active ? withOpacity(Theme::accent, 0.16) : QColor(255, 255, 255, qRound(255 * 0.06)));
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 7, 7);
    const int side = 12;
    const QColor color = qColor(active ? Theme::accent : Theme::textSecondary);
    // Centres the symbol for either caller: the offset is 6, 6 in the row's 24 × 24 tile and 9, 7
    // in the compact 30 × 26 one.
    p.drawPixmap(QPointF((size.width() - side) / 2.0, (size.height() - side) / 2.0),
                 symbolPixmap(symbol, side, color, dpr));
    return pm;
}

}  // namespace

NavRow::NavRow(std::string symbol, const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)) {
    setCursor(Qt::PointingHandCursor);
    // The row takes the width it is given, but its height is fixed to the size hint, which comes
    // from the layout.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    fade_ = new HoverFade(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(7, 6, 7, 6);
    column->setSpacing(7);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(9);
    icon_ = new QLabel(this);
    icon_->setFixedSize(24, 24);
    line->addWidget(icon_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    title_ = plainText(title, pixelFont(13.5, QFont::DemiBold), qColor(Theme::textPrimary), this);
    subtitle_ = plainText(subtitle, pixelFont(10.5), qColor(Theme::textSecondary), this);
    // One line: a long subtitle is cut by the row's width, not wrapped.
    subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    line->addLayout(texts, 1);

    pill_ = new QLabel(this);
    pill_->setTextFormat(Qt::PlainText);
    pill_->setFont(pixelFont(10.5, QFont::DemiBold, FontFace::monospaced));
    // A hidden widget takes no room in the layout, so without a pill the texts get the full width.
    pill_->hide();
    line->addWidget(pill_, 0, Qt::AlignVCenter);
    column->addLayout(line);

    gaugeBlock_ = new QWidget(this);
    gaugeColumn_ = new QVBoxLayout(gaugeBlock_);
    // Under the title: the tile's 24 points and the 9 between.
    gaugeColumn_->setContentsMargins(33, 0, 2, 0);
    gaugeColumn_->setSpacing(5);
    gaugeBlock_->hide();
    column->addWidget(gaugeBlock_);

    updateIcon();
}

// Repeated calls with the same value cost nothing. A real change needs both steps: updateIcon
// redraws the tile in its label, and update repaints the row's own background.
void NavRow::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    updateIcon();
    update();
}

void NavRow::setSubtitle(const QString& subtitle) { subtitle_->setText(subtitle); }

// No text hides the pill but leaves its old text in the label, so pill() must test visibility
// first. An empty string is still a text and shows an empty pill.
void NavRow::setPill(const std::optional<QString>& text, const Color& color) {
    if (!text) {
        pill_->hide();
        return;
    }
    pill_->setText(*text);
    const QString sheet = QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 1px 5px; }")
                              .arg(rgba(withOpacity(color, 1)), rgba(withOpacity(color, 0.13)));
    // Setting a style sheet makes Qt parse it and style the label again even when it is unchanged,
    // so an equal one is skipped.
    if (pill_->styleSheet() != sheet) pill_->setStyleSheet(sheet);
    pill_->show();
}

void NavRow::setGauges(const std::vector<QuotaWindow>& windows, Date now) {
    // Rebuilt only when the windows change: the percent and level are read
    // at `now`, and a window that reset drops out in the caller's list.
    if (windows == gaugeWindows_ && gaugeColumn_->count() == static_cast<int>(windows.size())) return;
    gaugeWindows_ = windows;
    // takeAt hands the item to the caller, who must delete it; the item does not own its widget.
    // deleteLater lets a gauge finish any event it is handling. Until then it is still a child of
    // the block but no longer in the layout, so gauges() does not list it.
    while (QLayoutItem* item = gaugeColumn_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    for (const QuotaWindow& w : windows) gaugeColumn_->addWidget(new MiniGauge(w, now, gaugeBlock_));
    gaugeBlock_->setVisible(!windows.empty());
    // The height depends on the gauges, so the parent's layout has to ask for the size hint again.
    updateGeometry();
}

QString NavRow::title() const { return title_->text(); }
QString NavRow::subtitle() const { return subtitle_->text(); }

std::optional<QString> NavRow::pill() const {
    // isHidden, not !isVisible(): the latter is also true while the sidebar or the window is not
    // shown, which would report a pill that is set as missing.
    if (pill_->isHidden()) return std::nullopt;
    return pill_->text();
}

// Walks the layout, so the order is that of the windows given to setGauges.
std::vector<MiniGauge*> NavRow::gauges() const {
    std::vector<MiniGauge*> out;
    for (int i = 0; i < gaugeColumn_->count(); ++i) {
        if (auto* g = qobject_cast<MiniGauge*>(gaugeColumn_->itemAt(i)->widget())) out.push_back(g);
    }
    return out;
}

QSize NavRow::sizeHint() const { return layout()->sizeHint(); }
QSize NavRow::minimumSizeHint() const { return layout()->minimumSize(); }

// The pixmap is made for the screen ratio at the time of the call and stays as it is until the
// next one.
void NavRow::updateIcon() { icon_->setPixmap(tilePixmap(symbol_, QSize(24, 24), active_, devicePixelRatioF())); }

void NavRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the whole one-pixel border inside the widget and on pixel
    // boundaries.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(active_ ? QPen(withOpacity(Theme::accent, 0.4), 1) : Qt::NoPen);
    // Active wins over hover, so an active row looks the same under the pointer.
    if (active_) {
        p.setBrush(QColor(255, 255, 255, qRound(255 * 0.055)));
    } else if (fade_->amount() > 0) {
        // The alpha follows the fade: at amount 0.5 it is 255 × 0.03 × 0.5 = 3.825, rounded to 4,
        // and at 1 it is 8.
        p.setBrush(QColor(255, 255, 255, qRound(255 * 0.03 * fade_->amount())));
    } else {
        p.setBrush(Qt::NoBrush);
    }
    p.drawRoundedRect(box, 8, 8);
}

// The flag behind isHovering() flips at once, while the painted highlight follows the fade's
// amount.
void NavRow::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    fade_->setHovering(true);
    QAbstractButton::enterEvent(event);
}

void NavRow::leaveEvent(QEvent* event) {
    hovering_ = false;
    fade_->setHovering(false);
    QAbstractButton::leaveEvent(event);
}

NavTile::NavTile(std::string symbol, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(30, 26);
    setToolTip(tooltip);
}

void NavTile::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    // A repaint is enough here, as paintEvent builds the tile from active_.
    update();
}

void NavTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Made afresh at each paint, so it matches the current state and screen ratio with no cache to
    // refresh.
    p.drawPixmap(0, 0, tilePixmap(symbol_, size(), active_, devicePixelRatioF()));
}

}  // namespace orvane
