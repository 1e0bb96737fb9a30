/*
 * Draws the small key and card pictures of the tour and arranges a feature page around its
 * illustration. Caps, hints and cards work out their size before they are built, hand it to
 * `TourMock` and later paint within it, so the sums for measuring and for drawing have to agree.
 * `tourLabel` makes text whose size is settled at creation. `TourStep` uses no layout: it places
 * its three children by hand on construction and on each resize, measuring from a band of fixed
 * height.
 */
#include "app/settings/tour_step_parts.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <QFontMetricsF>

#include "core/l10n/l10n.hpp"
#include "core/model/display_text.hpp"
#include "core/model/theme.hpp"

namespace orvane {

namespace {

using TourPaint::color;
QFont face(double size, QFont::Weight weight = QFont::Normal, bool monospaced = false) {
    return TourPaint::font(size, weight, monospaced);
}
using TourPaint::white;

// Shared by `capSize` and `paintCap`, so a label is measured in the font it is drawn in. Being
// local, it is built at first use and not at program start, before the application object exists.
const QFont& capFont() {
    static const QFont f = face(12, QFont::DemiBold);
    return f;
}

constexpr double kCapHeight = 4 + 15 + 4;

QString nameOf(SessionKind kind) {
    const DisplayText name = displayName(kind);
    return QString::fromStdString(name.isKey ? L10n::t(name.text) : std::string(name.text));
}

}  // namespace

QSize KeyCap::capSize(const QString& label) {
    // The floor of 14 keeps narrow letters from giving narrow caps. A label 9.3 wide counts as 14
    // and gives a cap of 26; one 20.4 wide gives 32.4, rounded up to 33.
    const double text = std::max(14.0, TourCanvas::textWidth(label, capFont()));
    return {static_cast<int>(std::ceil(text + 12)), static_cast<int>(kCapHeight)};
}

void KeyCap::paintCap(TourCanvas& c, const QString& label, QPointF at) {
    const QSize size = capSize(label);
    const QRectF cap(at, QSizeF(size));
    c.rounded(cap, 5, white(0.08), white(0.14));
    c.text(label, capFont(), color(Theme::textPrimary), cap, Qt::AlignHCenter);
}

KeyCap::KeyCap(QString label, QWidget* parent) : TourMock(capSize(label), parent), label_(std::move(label)) {}

void KeyCap::draw(TourCanvas& c) const { paintCap(c, label_, {0, 0}); }

namespace {

// Must follow the steps of `ShortcutHint::draw`. Caps of 26 and 33 with a label 50.5 wide give 26
// + 3 + 33 = 62, then 8 + 50.5 + 2, so 122.5, rounded up to 123.
QSize hintSize(const QStringList& keys, const QString& label) {
    double width = 0;
    for (const QString& key : keys) width += KeyCap::capSize(key).width() + 3;
    if (!keys.isEmpty()) width -= 3;
    width += 8 + TourCanvas::textWidth(label, face(13)) + 2;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(kCapHeight)};
}

}  // namespace

// The base is initialised before the members, so `hintSize` measures the keys and the label before
// they are moved away.
ShortcutHint::ShortcutHint(QStringList keys, QString label, QWidget* parent)
    : TourMock(hintSize(keys, label), parent), keys_(std::move(keys)), label_(std::move(label)) {}

void ShortcutHint::draw(TourCanvas& c) const {
    double x = 0;
    for (const QString& key : keys_) {
        KeyCap::paintCap(c, key, {x, 0});
        x += KeyCap::capSize(key).width() + 3;
    }
    // The loop has already left 3 after the last cap, so 5 more make the gap of 8. Caps of 26 and
    // 33 end at 62, `x` stands at 65 and the label starts at 70.
    if (!keys_.isEmpty()) x += 8 - 3;
    c.text(label_, face(13), color(Theme::textSecondary), QRectF(x, 0, width() - x, kCapHeight), Qt::AlignLeft);
}

namespace {

// Top margin, name line, gap, five bars with four gaps between them, bottom margin: 93 in all.
// `draw` walks the same steps, its last bar ending at 81, so a change there has to be made here
// too.
constexpr int kAgentCardHeight = 12 + 15 + 9 + 5 * 5 + 4 * 5 + 12;

}  // namespace

AgentCard::AgentCard(SessionKind kind, Color status, QWidget* parent)
    : TourMock({152, kAgentCardHeight}, parent), kind_(kind), status_(status) {}

void AgentCard::draw(TourCanvas& c) const {
    c.rounded(QRectF(0, 0, 152, kAgentCardHeight), 11, color({0.05, 0.052, 0.062, 1}), color(Theme::hairline));
    const double left = 12;
    const double right = 152 - 12;
    double y = 12;
    c.brand(kind_, {left, y}, 15);
    // The name keeps to one line; the dot stays at the trailing edge.
    const double nameLeft = left + 15 + 6;
    c.text(nameOf(kind_), face(11.5, QFont::DemiBold), color(Theme::textPrimary),
           QRectF(nameLeft, y, right - 6 - 4 - nameLeft, 15), Qt::AlignLeft);
    c.dot({right - 3, y + 7.5}, 6, color(status_));
    y += 15 + 9;
    constexpr std::array<double, 5> widths{46, 104, 82, 96, 58};
    for (std::size_t i = 0; i < widths.size(); ++i) {
        c.bar({left, y}, widths[i], i == 0 ? color(Theme::accent, 0.30) : white(0.10));
        y += 5 + 5;
    }
}

QLabel* tourLabel(const QString& text, double size, const QColor& ink, QFont::Weight weight, QWidget* parent,
                  int wrapWidth, Qt::Alignment align) {
    auto* label = new QLabel(text, parent);
    // Otherwise Qt would guess the format, and a text that looks like markup would be rendered as
    // such.
    label->setTextFormat(Qt::PlainText);
    label->setFont(face(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ink);
    label->setPalette(palette);
    label->setAlignment(align);
    if (wrapWidth > 0) {
        // As wide as the text needs up to `wrapWidth`, and as high as its
        // lines then are, whatever layout it goes in.
        label->setWordWrap(true);
        // The spare 2 keeps a text that just fits from wrapping over a rounding difference. A text
        // 300.2 wide gets 303; one of 900 is cut to `wrapWidth` and wraps.
        const int natural = static_cast<int>(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(text))) + 2;
        const int width = std::min(natural, wrapWidth);
        label->setFixedWidth(width);
        // Measured with the font and wrapping set above. Both sizes are fixed, so a text set later
        // would not change them.
        label->setFixedHeight(label->heightForWidth(width));
    }
    return label;
}

TourStep::TourStep(QWidget* illustration, const QString& title, const QString& body, QWidget* parent)
    : QWidget(parent), illustration_(illustration) {
    // The page takes ownership here. `illustration` must not be null.
    illustration_->setParent(this);
    title_ = tourLabel(title, 22, color(Theme::textPrimary), QFont::Bold, this);
    body_ = tourLabel(body, 14, color(Theme::textSecondary), QFont::Normal, this, 480);
    title_->setObjectName(QStringLiteral("tourStepTitle"));
    body_->setObjectName(QStringLiteral("tourStepBody"));
    // Needs all three children, so it comes last in the constructor.
    relayout();
}

QRect TourStep::illustrationBand() const {
    // Placed for the tallest texts a page has, whatever this page's are.
    constexpr int content = kIllustrationHeight + 24 + 30 + 10 + 4 * 19;
    return {0, std::max(0, (height() - content) / 2), width(), kIllustrationHeight};
}

void TourStep::resizeEvent(QResizeEvent*) { relayout(); }

void TourStep::relayout() {
    // The band starts at the top, so the title sits 24 below it on every
    // page; an illustration taller than the band spills over its edges
    // evenly rather than moving the texts.
    const QRect band = illustrationBand();
    // A picture taller than the band spills over its edges, at most 8
    // below it, so it never reaches the title.
    const QSize picture = illustration_->sizeHint().expandedTo(illustration_->minimumSizeHint());
    int top = band.top() + (band.height() - picture.height()) / 2;
    // `bottom()` is the last row inside the band, hence the + 1. For a band from 60 to 300, a
    // picture 280 high would centre at 40 and end at 320; the limit moves it up to 28, so it ends
    // at 308.
    top = std::min(top, band.bottom() + 1 + 8 - picture.height());
    // The centre of a `QRect` rounds down: for a width of 600 it is 299, and the + 1 makes it 300.
    illustration_->setGeometry(band.center().x() - picture.width() / 2 + 1, top, picture.width(), picture.height());
    int y = band.bottom() + 1 + 24;
    const int titleHeight = title_->sizeHint().height();
    title_->setGeometry(0, y, width(), titleHeight);
    y += titleHeight + 10;
    // The body has had its fixed size since `tourLabel`, so it is only moved, while the title
    // spans the full width and centres its own text.
    body_->move((width() - body_->width()) / 2, y);
}

}  // namespace orvane
