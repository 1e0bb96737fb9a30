/*
 * Supplies the parts from which the Radar's views are built: self-painted buttons, plain text
 * labels, remote images, pulsing placeholders, a grid layout and a fade. The painted controls
 * measure in sizeHint() and draw in paintEvent() with matching fonts and paddings, so the two have
 * to change together. Their setters store the state and ask for a repaint, and for a new layout
 * where the size may be affected. RemoteImage finds its picture in RadarImages by address and
 * repaints on its signal, while AdaptiveGridBox measures its items and leaves the arithmetic of
 * the cells to AdaptiveGrid.
 */
#include "app/radar/radar_widgets.hpp"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/radar/radar_images.hpp"
#include "app/radar/radar_style.hpp"
#include "app/ui/elided_label.hpp"
#include "app/ui/hover_fade.hpp"
#include "app/ui/symbols.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane::radar {

// --- PillButton ---------------------------------------------------------------

PillButton::PillButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFont(radar::font(12, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The capsule changes at once with the pressed state.
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

QSize PillButton::sizeHint() const {
    const QFontMetrics m(font());
    // The additions are 10 px on the left and right and 4 px above and below the text.
    return {m.horizontalAdvance(text()) + 20, m.height() + 8};
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    fillCapsule(p, QRectF(rect()), tint(Theme::accent, capsuleOpacity()));
    p.setPen(tint(Theme::accent));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// --- FilterChip ---------------------------------------------------------------

FilterChip::FilterChip(const QString& label, std::optional<std::string> icon, bool compact, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), compact_(compact), fade_(new HoverFade(this)) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(radar::font(compact_ ? 11 : 12));
}

void FilterChip::setSelected(bool selected) {
    // An unchanged state returns early, which spares the layout pass that updateGeometry() would
    // cause.
    if (selected_ == selected) return;
    selected_ = selected;
    setFont(radar::font(compact_ ? 11 : 12, selected ? QFont::DemiBold : QFont::Normal));
    updateGeometry();
    update();
}

QSize FilterChip::sizeHint() const {
    // Measured in the selected weight even when the chip is not selected, so selecting it does not
    // change its width and push its neighbours along.
    const QFontMetrics m(radar::font(compact_ ? 11 : 12, QFont::DemiBold));
    const int iconWidth = icon_ ? 11 + 5 : 0;
    const int padX = compact_ ? 10 : 13;
    const int padY = compact_ ? 5 : 7;
    // The icon's 11 px is the least content height. With an icon, a text 60 px wide and 15 px high
    // gives 60 + 16 + 26 = 102 by 15 + 14 = 29 in the regular size.
    return {m.horizontalAdvance(text()) + iconWidth + 2 * padX, std::max(m.height(), 11) + 2 * padY};
}

void FilterChip::enterEvent(QEnterEvent* event) {
    fade_->setHovering(true);
    QAbstractButton::enterEvent(event);
}

void FilterChip::leaveEvent(QEvent* event) {
    fade_->setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void FilterChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Hover shows only on an unselected chip, whose white rises from 0.05 to 0.09 as the amount
    // goes from 0 to 1.
    const QColor fill = selected_ ? tint(Theme::accent, 0.22) : white(0.05 + 0.04 * fade_->amount());
    fillCapsule(p, QRectF(rect()), fill, selected_ ? tint(Theme::accent, 0.6) : QColor(Qt::transparent));
    const QColor ink = tint(selected_ ? Theme::textPrimary : Theme::textSecondary);
    const QFontMetrics m(font());
    const int iconWidth = icon_ ? 11 + 5 : 0;
    // Icon and text are centred as one group. In a chip 102 px wide, an icon and a 58 px text
    // leave (102 - 74) / 2 = 14 px on the left, a little more than the padding because the normal
    // weight is narrower than the one measured.
    int x = (width() - (m.horizontalAdvance(text()) + iconWidth)) / 2;
    if (icon_) {
        p.drawPixmap(x, (height() - 11) / 2, symbolPixmap(*icon_, 11, ink, devicePixelRatioF()));
        x += iconWidth;
    }
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// --- SegmentedPills -----------------------------------------------------------

namespace {

// One pill of the row. It does not change its own state on a click; SegmentedPills sets it through
// setOn().
class Segment : public QAbstractButton {
public:
    Segment(const QString& label, QWidget* parent) : QAbstractButton(parent) {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCheckable(false);
    }
    void setOn(bool on) {
        on_ = on;
        updateGeometry();
        update();
    }
    [[nodiscard]] bool isOn() const { return on_; }
    [[nodiscard]] QSize sizeHint() const override {
        // The heavier font is measured in both states, so the row keeps its width when the
        // selection moves.
        const QFontMetrics m(radar::font(12, QFont::DemiBold));
        return {m.horizontalAdvance(text()) + 20, m.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (on_) fillRounded(p, QRectF(rect()), 6, white(0.1));
        p.setPen(tint(on_ ? Theme::textPrimary : Theme::textSecondary));
        p.setFont(radar::font(12, on_ ? QFont::DemiBold : QFont::Normal));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool on_ = false;
};

}  // namespace

SegmentedPills::SegmentedPills(const QStringList& labels, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (int i = 0; i < labels.size(); ++i) {
        auto* pill = new Segment(labels.at(i), this);
        // A click only reports the index. The highlight stays where it is until setSelected() is
        // called.
        connect(pill, &QAbstractButton::clicked, this, [this, i] { emit chosen(i); });
        row->addWidget(pill);
        pills_.append(pill);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedPills::setSelected(std::optional<int> index) {
    selected_ = index;
    // An empty optional equals no index, so passing nullopt switches every pill off, as does an
    // index outside the row. The cast holds because the constructor appends nothing but Segment
    // objects to pills_.
    for (int i = 0; i < pills_.size(); ++i) static_cast<Segment*>(pills_.at(i))->setOn(index == i);
}

void SegmentedPills::paintEvent(QPaintEvent*) {
    QPainter p(this);
    fillRounded(p, QRectF(rect()), 8, white(0.04));
}

// --- RemoteImage --------------------------------------------------------------

RemoteImage::RemoteImage(RadarImages* images, const QString& address, double radius, QWidget* parent)
    : QWidget(parent), images_(images), address_(address), radius_(radius) {
    // Without an image store the widget still works and shows just its placeholder.
    if (images_ != nullptr) {
        connect(images_, &RadarImages::loaded, this, [this](const QString& loaded) {
            // The signal goes to every RemoteImage that shares the store, so each one repaints
            // only for its own address.
            if (loaded == address_) update();
        });
    }
}

void RemoteImage::setStroke(const QColor& stroke) {
    stroke_ = stroke;
    update();
}

void RemoteImage::setAspect(double widthOverHeight) {
    aspect_ = widthOverHeight;
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Layouts call heightForWidth() on a widget only when its size policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    updateGeometry();
}

bool RemoteImage::hasImage() const { return images_ != nullptr && !images_->image(address_).isNull(); }

int RemoteImage::heightForWidth(int width) const {
    // With an aspect of 16:9, a width of 224 gives a height of 126. Zero or a negative aspect
    // means that none is set, which also keeps the division away from zero.
    return aspect_ > 0 ? static_cast<int>(std::lround(width / aspect_)) : QWidget::heightForWidth(width);
}

QSize RemoteImage::sizeHint() const {
    if (aspect_ > 0) return {224, heightForWidth(224)};
    return QWidget::sizeHint();
}

void RemoteImage::paintEvent(QPaintEvent*) {
    // Asked when first drawn: a card off screen loads nothing.
    if (!asked_ && images_ != nullptr && !address_.isEmpty()) {
        // Set before the request, so the many repaints that follow do not ask again.
        asked_ = true;
        images_->request(address_);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(rect());
    const QImage image = images_ != nullptr ? images_->image(address_) : QImage();
    if (!image.isNull()) {
        QPainterPath clip;
        clip.addRoundedRect(r, radius_, radius_);
        p.setClipPath(clip);
        // Aspect fill: the image covers the frame, its overflow cut.
        const QSizeF scaled = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
        // The scaled image is centred on the frame: a 320 by 180 image in a 100 by 100 frame is
        // drawn about 177.8 by 100 from x = -38.9, and the clip cuts both sides evenly.
        p.drawImage(QRectF(r.center().x() - scaled.width() / 2, r.center().y() - scaled.height() / 2, scaled.width(),
                           scaled.height()),
                    image);
        // The stroke below follows the same rounded edge, and the clip would otherwise still apply
        // to it.
        p.setClipping(false);
    } else if (circle_) {
        p.setPen(Qt::NoPen);
        p.setBrush(white(0.08));
        p.drawEllipse(r);
    } else {
        fillRounded(p, r, radius_, white(0.06));
        if (symbol_ != nullptr) {
            const QPixmap pm = symbolPixmap(symbol_, 20, tint(Theme::textSecondary, 0.5), devicePixelRatioF());
            p.drawPixmap(QPointF(r.center().x() - 10, r.center().y() - 10), pm);
        }
    }
    // Drawn last, so that the border lies over the image as well as over either placeholder.
    if (stroke_.alpha() > 0) fillRounded(p, r, radius_, Qt::transparent, stroke_);
}

// --- SkeletonCard -------------------------------------------------------------

SkeletonCard::SkeletonCard(Shape shape, QWidget* parent)
    : QWidget(parent), shape_(shape), pulse_(new QVariantAnimation(this)) {
    // The pulse runs from 1 down to 0.5 at 900 ms and back. Start and end are equal, so the
    // endless loop has no visible jump.
    pulse_->setStartValue(1.0);
    pulse_->setKeyValueAt(0.5, 0.5);
    pulse_->setEndValue(1.0);
    pulse_->setDuration(1800);
    pulse_->setEasingCurve(QEasingCurve::InOutSine);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toDouble();
        update();
    });
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int SkeletonCard::heightForWidth(int width) const {
    // A repository card has fixed rows that add up to 92 px at any width. paintEvent() places its
    // bars by the same numbers.
    if (shape_ == Shape::repository) return 13 + 26 + 10 + 10 + 10 + 10 + 13;
    // A width of 340 gives a thumbnail of 191 px, and the gaps and two text bars add 35, so 226.
    // In paintEvent() the last bar ends at 191 + 26 + 9, the same 226.
    return static_cast<int>(std::lround(width * 9.0 / 16.0)) + 8 + 10 + 8 + 9;
}

QSize SkeletonCard::sizeHint() const { return {340, heightForWidth(340)}; }

void SkeletonCard::showEvent(QShowEvent* event) {
    // The loop never ends by itself, so it is tied to visibility: a hidden placeholder would
    // otherwise go on waking the event loop.
    pulse_->start();
    QWidget::showEvent(event);
}

void SkeletonCard::hideEvent(QHideEvent* event) {
    pulse_->stop();
    opacity_ = 1;
    QWidget::hideEvent(event);
}

void SkeletonCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(opacity_);
    const double w = width();
    if (shape_ == Shape::repository) {
        fillRounded(p, QRectF(rect()), 11, white(0.03));
        fillRounded(p, QRectF(13, 13, 26, 26), 7, white(0.07));
        fillRounded(p, QRectF(13 + 26 + 8, 13 + 7, 140, 12), 4, white(0.07));
        fillRounded(p, QRectF(13, 13 + 26 + 10, w - 26, 10), 4, white(0.055));
        // At most 200 px, but never beyond the padding on a narrow card.
        fillRounded(p, QRectF(13, 13 + 26 + 30, std::min(200.0, w - 26), 10), 4, white(0.055));
        return;
    }
    const double thumb = std::round(w * 9.0 / 16.0);
    fillRounded(p, QRectF(0, 0, w, thumb), 9, white(0.06));
    fillRounded(p, QRectF(0, thumb + 8, w, 10), 4, white(0.055));
    fillRounded(p, QRectF(0, thumb + 26, std::min(120.0, w), 9), 4, white(0.055));
}

// --- SectionHeader ------------------------------------------------------------

SectionHeader::SectionHeader(const QString& title, const char* icon, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QColor ink = tint(Theme::textSecondary, 0.8);
    row->addWidget(symbolLabel(icon, 11, ink, this));
    // The locale-independent upper case.
    title_ = new QLabel(title.toUpper(), this);
    title_->setTextFormat(Qt::PlainText);
    QFont f = radar::font(11, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    title_->setFont(f);
    QPalette pal = title_->palette();
    // The colour goes through the palette, since a QLabel draws plain text in its foreground role.
    pal.setColor(QPalette::WindowText, ink);
    title_->setPalette(pal);
    row->addWidget(title_);
    row->addStretch();
}

QString SectionHeader::text() const { return title_->text(); }

// --- ErrorBlock ---------------------------------------------------------------

QLabel* symbolLabel(const char* name, int size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The pixmap is rendered for the parent's pixel ratio so that it stays sharp on dense screens;
    // without a parent, 1.0 is assumed. The label's fixed size is in logical pixels.
    label->setPixmap(symbolPixmap(name, size, color, parent != nullptr ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(size, size);
    return label;
}

QLabel* noteLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(radar::font(13.5));
    label->setContentsMargins(0, 20, 0, 0);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, tint(Theme::textSecondary));
    label->setPalette(pal);
    return label;
}

ErrorBlock::ErrorBlock(const QString& message, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(10);
    auto* line = new QHBoxLayout;
    line->setSpacing(7);
    line->addWidget(symbolLabel("wifi.exclamationmark", 14, tint(Theme::amber), this));
    message_ = new QLabel(message, this);
    // By default a QLabel guesses the format, and a message with something like a tag in it would
    // be rendered as rich text.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setFont(radar::font(13.5));
    QPalette pal = message_->palette();
    pal.setColor(QPalette::WindowText, tint(Theme::textSecondary));
    message_->setPalette(pal);
    // The stretch gives the message all the width that the symbol leaves, which is the width its
    // word wrap works with.
    line->addWidget(message_, 1);
    column->addLayout(line);
    retry_ = new PillButton(QString::fromStdString(L10n::t("common.retry")), this);
    // The click is passed on as retry. The block itself loads nothing and does not hide itself.
    connect(retry_, &QAbstractButton::clicked, this, &ErrorBlock::retry);
    column->addWidget(retry_, 0, Qt::AlignLeft);
}

QString ErrorBlock::message() const { return message_->text(); }

// --- Labels -------------------------------------------------------------------

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

Badge::Badge(const QString& text, const QFont& font, const Color& color, double padX, double padY, QWidget* parent)
    : QLabel(text, parent), color_(color) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setAlignment(Qt::AlignCenter);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, tint(color));
    setPalette(pal);
    setForegroundRole(QPalette::WindowText);
    // The padding is set as contents margins, which QLabel includes in its size hint. With the
    // fixed size policy, the capsule then fits the text plus its padding.
    setContentsMargins(qRound(padX), qRound(padY), qRound(padX), qRound(padY));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Badge::setFillOpacity(double opacity) {
    fill_ = opacity;
    update();
}

void Badge::paintEvent(QPaintEvent* event) {
    {
        // The inner block ends this painter before QLabel opens its own, as a widget can have only
        // one active painter at a time. The order also puts the capsule beneath the text.
        QPainter p(this);
        fillCapsule(p, QRectF(rect()), tint(color_, fill_));
    }
    QLabel::paintEvent(event);
}

TwoLineText::TwoLineText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
    // Inside a button a label would take the button text role.
    setForegroundRole(QPalette::WindowText);
    // The text's natural width is ignored, so a long title takes the width it is given instead of
    // widening its card.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Two lines are reserved even for a short title, which keeps whatever follows at the same
    // height from card to card.
    setFixedHeight(2 * QFontMetrics(font).lineSpacing());
}

// Breaks the text with QTextLayout but draws the lines itself, because QLabel has no ellipsis for
// wrapped text.
void TwoLineText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics m(font());
    QTextLayout layout(text(), font());
    layout.beginLayout();
    int y = 0;
    for (int line = 0; line < 2; ++line) {
        QTextLine l = layout.createLine();
        // No valid line means that the text is used up: a short title stops after one line and an
        // empty one draws nothing.
        if (!l.isValid()) break;
        l.setLineWidth(width());
        const bool more = l.textStart() + l.textLength() < text().size();
        // When text remains after the second line, everything from that line's start is elided to
        // the width. If the lines of a 60 character text hold 25 each, the second gets characters
        // 25 to 59 and ends in an ellipsis. Other lines are drawn as broken, without the space
        // left at the break.
        const QString shown = line == 1 && more ? m.elidedText(text().mid(l.textStart()), Qt::ElideRight, width())
                                                : text().mid(l.textStart(), l.textLength()).trimmed();
        // drawText() with a point takes the baseline, so the ascent is added to the top of the
        // line.
        p.drawText(QPoint(0, y + m.ascent()), shown);
        y += m.lineSpacing();
    }
    layout.endLayout();
}

ElidedLabel* elidedText(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new ElidedLabel(text, parent);
    label->setFont(font);
    label->setColor(color);
    return label;
}

IconButton::IconButton(const char* symbol, int size, const QString& help, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), size_(size) {
    setToolTip(help);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap((width() - size_) / 2, (height() - size_) / 2,
                 symbolPixmap(symbol_, size_, tint(Theme::textSecondary), devicePixelRatioF()));
}

// --- AdaptiveGridBox ----------------------------------------------------------

namespace {

// A card's own answer: the item's would ask its inner layout, which knows
// nothing of the card's fixed rows.
int itemHeight(QLayoutItem* item, int width) {
    // The item of a hidden widget counts as empty. It gets no height but keeps its place in the
    // list, so heights and cells still match the items by index.
    if (item->isEmpty()) return 0;
    if (QWidget* w = item->widget()) {
        return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    }
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

}  // namespace

AdaptiveGridBox::AdaptiveGridBox(AdaptiveGrid::Shape shape, QWidget* parent) : QLayout(parent), shape_(shape) {
    setContentsMargins(0, 0, 0, 0);
}

// A QLayout subclass has to delete its own items. takeAt() hands them over until it returns null.
// Deleting a widget's item does not delete the widget, which belongs to its parent.
AdaptiveGridBox::~AdaptiveGridBox() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void AdaptiveGridBox::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* AdaptiveGridBox::itemAt(int index) const {
    // Qt walks a layout by counting up until it gets null, so an index out of range has to be
    // answered rather than asserted.
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* AdaptiveGridBox::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    // Tells Qt that earlier size answers no longer hold, just as addItem() does.
    invalidate();
    return item;
}

// Works in two steps, since an item's height depends on its width: first the columns for the given
// width, then the height of each item at that column width, in item order. heightForWidth() and
// setGeometry() both go through here, so the height promised matches the one laid out.
AdaptiveGrid::Placement AdaptiveGridBox::placement(int width) const {
    const AdaptiveGrid::Columns columns = AdaptiveGrid::columns(shape_, width);
    std::vector<int> heights;
    heights.reserve(static_cast<std::size_t>(items_.size()));
    for (QLayoutItem* item : items_) heights.push_back(itemHeight(item, columns.width));
    return AdaptiveGrid::place(shape_, width, heights);
}

int AdaptiveGridBox::heightForWidth(int width) const { return placement(width).height; }

QSize AdaptiveGridBox::sizeHint() const { return {shape_.minimum, heightForWidth(shape_.minimum)}; }

// Lets the grid shrink below one card's preferred width: a minimum of 280 allows 200, one of 160
// stays 160. The height of 0 leaves the real figure to heightForWidth().
QSize AdaptiveGridBox::minimumSize() const { return {std::min(shape_.minimum, 200), 0}; }

void AdaptiveGridBox::setGeometry(const QRect& rect) {
    // The base class stores the rectangle that geometry() returns.
    QLayout::setGeometry(rect);
    const AdaptiveGrid::Placement placed = placement(rect.width());
    lastColumns_ = placed.columns.count;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        QLayoutItem* item = items_.at(i);
        // Relies on one cell for each item, in the order in which placement() passed the heights.
        const auto& cell = placed.cells[static_cast<std::size_t>(i)];
        const int h = itemHeight(item, placed.columns.width);
        // Cells count from the grid's own corner, so the layout's position is added.
        item->setGeometry(QRect(rect.x() + cell.x, rect.y() + cell.y, placed.columns.width, h));
    }
}

// --- Dimmer -------------------------------------------------------------------

Dimmer::Dimmer(QWidget* target)
    : QObject(target), effect_(new QGraphicsOpacityEffect(target)), animation_(new QVariantAnimation(this)) {
    effect_->setOpacity(1.0);
    // An enabled effect makes Qt render the target off screen first, which is needless at full
    // opacity.
    effect_->setEnabled(false);
    // The target takes ownership of the effect and deletes one it had before, so a widget can
    // carry only one Dimmer or other graphics effect.
    target->setGraphicsEffect(effect_);
    animation_->setDuration(200);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        effect_->setOpacity(v.toDouble());
        // The effect is off again once the fade back reaches 1.0. The margin spares an exact
        // comparison of doubles.
        effect_->setEnabled(v.toDouble() < 0.999);
    });
}

void Dimmer::setDimmed(bool dimmed) {
    if (dimmed == dimmed_) return;
    dimmed_ = dimmed;
    animation_->stop();
    // Starts from the opacity reached so far, so a reversal in mid-fade does not jump: turned back
    // at 0.8, it runs from 0.8 to 1.0.
    animation_->setStartValue(effect_->opacity());
    animation_->setEndValue(dimmed ? 0.55 : 1.0);
    animation_->start();
}

// Gives the value the fade is heading for, not the one on screen: right after setDimmed(true) it
// is already 0.55.
double Dimmer::opacity() const { return dimmed_ ? 0.55 : 1.0; }

}  // namespace orvane::radar
