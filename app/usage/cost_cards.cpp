/*
 * Provides the small building blocks of a cost display: text and symbol labels, rounded boxes, a
 * share bar and a dot. CostBox paints a rounded background in its own paintEvent, and the card,
 * chip and pill derive from it, adding only a layout with labels on top. The boxes and the bar
 * share paintRounded for their shapes. Colours, sizes and texts are fixed at construction, so
 * showing other values means building new widgets.
 */
#include "app/usage/cost_cards.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/symbols.hpp"
#include "core/activity/usage/cost_panel.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

void paintRounded(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill, const std::optional<QColor>& stroke) {
    p.setRenderHint(QPainter::Antialiasing);
    // A negative radius asks for a capsule: half the height, so a bar 6 high gets a radius of 3.
    const qreal r = radius < 0 ? rect.height() / 2 : radius;
    // The outline is drawn inside the box, half a pixel in.
    const QRectF box = stroke ? rect.adjusted(0.5, 0.5, -0.5, -0.5) : rect;
    p.setPen(stroke ? QPen(*stroke, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, r, r);
}

}  // namespace

// Plain text is set explicitly because QLabel otherwise guesses the format and would render text
// that looks like HTML as markup.
QLabel* costLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

CostElidedLabel* costElidedLabel(const QString& text, Qt::TextElideMode mode, const QFont& font, const QColor& color,
                                 QWidget* parent) {
    auto* label = new ElidedLabel(text, mode, parent);
    // The font has to be set before the minimum width is taken below, as that is measured with the
    // label's current font.
    label->setFont(font);
    label->setColor(color);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Never narrower than two ellipses, so a cut name still shows a letter.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("…")) * 2);
    return label;
}

// The pixmap is drawn for the label's device pixel ratio at this moment: size 9 at ratio 2 gives
// 18 device pixels, while the label stays 9 logical pixels wide. An unknown name leaves a blank of
// the same size. The object name is the symbol's name, so the label can be found by it.
QLabel* symbolLabel(std::string_view name, int pixelSize, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbolPixmap(name, pixelSize, color, label->devicePixelRatioF()));
    label->setFixedSize(pixelSize, pixelSize);
    label->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    return label;
}

CostBox::CostBox(qreal radius, QColor fill, std::optional<QColor> stroke, QWidget* parent)
    : QWidget(parent), radius_(radius), fill_(fill), stroke_(stroke) {}

void CostBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintRounded(p, QRectF(rect()), radius_, fill_, stroke_);
}

CostCard::CostCard(const QString& title, QWidget* content, QWidget* parent)
    : CostBox(12, qColor(Theme::cardFill), qColor(Theme::hairline), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    title_ = costLabel(title, pointFont(14, QFont::DemiBold), qColor(Theme::textPrimary), this);
    layout->addWidget(title_);
    // The card becomes the content's parent and deletes it with itself. The content must not be
    // null.
    content->setParent(this);
    layout->addWidget(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

CostChip::CostChip(const QString& value, const QString& label, QWidget* parent)
    : CostBox(9, QColor::fromRgbF(1, 1, 1, 0.04f), qColor(Theme::hairline), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(1);
    layout->addWidget(costLabel(value, pointFont(13, QFont::Bold, FontFace::monospaced), qColor(Theme::textPrimary), this));
    // One line: cut rather than wrapped when the row is narrow.
    layout->addWidget(costElidedLabel(label, Qt::ElideRight, pointFont(10.5), qColor(Theme::textSecondary), this));
    // Maximum lets a chip shrink below its preferred width but not grow past it, so spare room in
    // a row does not stretch it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// An increase is amber and a decrease green. The base class is initialised before tint_, so the
// colour is worked out again for the fill, at 12% opacity, instead of being read from the member.
// The radius of -1 makes the box a capsule.
CostDeltaPill::CostDeltaPill(const QString& text, bool up, QWidget* parent)
    : CostBox(-1, withAlpha(qColor(up ? Theme::amber : Theme::green), 0.12), std::nullopt, parent),
      up_(up),
      tint_(qColor(up ? Theme::amber : Theme::green)),
      text_(text) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(3);
    layout->addWidget(symbolLabel(up ? "arrow.up.right" : "arrow.down.right", 9, tint_, this), 0, Qt::AlignVCenter);
    layout->addWidget(costLabel(text, pointFont(11.5, QFont::DemiBold, FontFace::monospaced), tint_, this), 0, Qt::AlignVCenter);
    layout->addWidget(costLabel(QString::fromStdString(L10n::t("cost.delta.caption")), pointFont(10.5),
                                withAlpha(tint_, 0.75), this),
                      0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// fillWidth is a length in pixels along the bar, not a fraction. It is not limited here; whatever
// goes beyond the widget's fixed width is cut off when painted.
CostShareBar::CostShareBar(double fillWidth, QColor color, QWidget* parent) : QWidget(parent), fill_(fillWidth), color_(color) {
    setFixedSize(static_cast<int>(CostPanel::barLength), 6);
}

void CostShareBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The faint track spans the whole length and is painted first, so the coloured part lies on
    // top of it.
    paintRounded(p, QRectF(0, 0, CostPanel::barLength, 6), -1, QColor::fromRgbF(1, 1, 1, 0.06f), std::nullopt);
    paintRounded(p, QRectF(0, 0, fill_, 6), -1, color_, std::nullopt);
}

CostDot::CostDot(int diameter, QColor color, QWidget* parent) : QWidget(parent), color_(color) {
    setFixedSize(diameter, diameter);
}

void CostDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    // The widget is fixed to a square, so the ellipse filling it is a circle.
    p.drawEllipse(QRectF(rect()));
}

}  // namespace orvane
