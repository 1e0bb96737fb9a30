/*
 * Builds the report's widgets in two ways: chips, pills and cards are a Box with a layout of
 * labels and symbols, while bars and grid hand their painting to ReportPainting. The painted views
 * keep copies of their data and have fixed size policies, so sizeHint must agree with what
 * paintEvent draws; both use the same measuring code. Children are created with their container as
 * parent, and Qt deletes them with it.
 */
#include "app/report/report_widgets.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/ui/colors.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane::ReportWidgets {
namespace {

// Constructing the layout with an owner installs it there, so the owner must not have one yet. The
// margins are set even when zero, since the style's defaults would apply otherwise.
QHBoxLayout* hbox(QWidget* owner, int spacing, QMargins margins = {}) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* vbox(QWidget* owner, int spacing, QMargins margins = {}) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& color, QWidget* parent,
              ReportPainting::Face face) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    // Resolved against the new label, so `points` means logical pixels at that widget's resolution
    // and not typographic points.
    QFont font = ReportPainting::font(l, points, weight, face);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

Box::Box(qreal radius, QColor fill, std::optional<QColor> stroke, QWidget* parent)
    : QWidget(parent), radius_(radius), fill_(fill), stroke_(stroke) {}

void Box::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1-wide outline fills whole pixels: on a widget 100 wide
    // it is centred on 0.5 and 99.5 and covers 0 to 100, with nothing clipped at the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = radius_ < 0 ? r.height() / 2 : radius_;
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, fill_);
    if (stroke_) {
        p.setPen(QPen(*stroke_, 1));
        p.drawPath(path);
    }
}

ReportCard::ReportCard(int spacing, bool hero, QWidget* parent)
    : Box(14, qColor(Theme::cardFill), hero ? withOpacity(Theme::accent, 0.18) : qColor(Theme::hairline), parent) {
    content_ = vbox(this, spacing, {18, 18, 18, 18});
    content_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

QWidget* sectionHeader(std::string_view icon, const QString& title, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = hbox(row, 7);
    layout->addWidget(new SymbolView(icon, 13, qColor(Theme::textSecondary), row), 0, Qt::AlignVCenter);
    layout->addWidget(label(title, 13.5, QFont::DemiBold, qColor(Theme::textPrimary), row), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

QWidget* statChip(const QString& value, const QString& caption, QWidget* parent) {
    auto* chip = new Box(10, QColor(255, 255, 255, 10), qColor(Theme::hairline), parent);
    chip->setObjectName(QStringLiteral("statChip"));
    auto* layout = vbox(chip, 1, {12, 8, 12, 8});
    layout->addWidget(label(value, 17, QFont::Bold, qColor(Theme::textPrimary), chip, ReportPainting::Face::monospaced));
    QLabel* captionLabel = label(caption, 11, QFont::Normal, qColor(Theme::textSecondary), chip);
    // Lets a narrow row squeeze the chip and clip the caption; the label would otherwise insist on
    // its full text width. It is 1 because Qt reads a minimum of 0 as unset.
    captionLabel->setMinimumWidth(1);
    layout->addWidget(captionLabel);
    return chip;
}

QWidget* deltaPill(const WeekDelta& delta, QWidget* parent) {
    const Color tint = delta.up ? Theme::green : Theme::textSecondary;
    auto* pill = new Box(8, withOpacity(tint, 0.1), std::nullopt, parent);
    pill->setObjectName(QStringLiteral("deltaPill"));
    auto* layout = hbox(pill, 3, {8, 4, 8, 4});
    layout->addWidget(new SymbolView(delta.up ? "arrow.up.right" : "arrow.down.right", 10, qColor(tint), pill));
    layout->addWidget(label(qs(delta.percent), 12, QFont::DemiBold, qColor(tint), pill, ReportPainting::Face::monospaced));
    layout->addWidget(label(qs(L10n::t("shipped.delta.caption")), 11.5, QFont::Normal, withOpacity(tint, 0.75), pill));
    return pill;
}

QWidget* identityCard(std::string_view icon, const QColor& tint, const QString& title, const QString& text,
                      QWidget* parent) {
    QColor outline = tint;
    // Replaces the tint's own alpha instead of multiplying it, so a translucent tint gives the
    // same outline as an opaque one.
    outline.setAlphaF(0.2f);
    auto* card = new Box(14, qColor(Theme::cardFill), outline, parent);
    card->setObjectName(QStringLiteral("identityCard"));
    auto* layout = vbox(card, 8, {16, 16, 16, 16});
    QColor tile = tint;
    tile.setAlphaF(0.13f);
    auto* square = new Box(8, tile, std::nullopt, card);
    square->setFixedSize(32, 32);
    // Margins of 8 in a 32 square leave exactly the 16 the symbol needs.
    hbox(square, 0, {8, 8, 8, 8})->addWidget(new SymbolView(icon, 16, tint, square));
    layout->addWidget(square);
    layout->addWidget(label(title, 14, QFont::Bold, qColor(Theme::textPrimary), card));
    QLabel* body = label(text, 11.5, QFont::Normal, qColor(Theme::textSecondary), card);
    body->setWordWrap(true);
    layout->addWidget(body);
    // Takes up spare height, so cards stretched to match a taller neighbour keep their text at the
    // top.
    layout->addStretch(1);
    return card;
}

// The function must not be empty, as it is called at each paint. Asking it anew with the current
// width, instead of storing a result, keeps the fill right after a resize.
RatioBar::RatioBar(int height, QColor track, QColor fill, FillWidth fillWidth, QWidget* parent)
    : QWidget(parent), track_(track), fill_(fill), fillWidth_(std::move(fillWidth)) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RatioBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    ReportPainting::fillCapsule(p, r, track_);
    // The fill stops at the track's end: a function returning 120 for a track 100 wide paints 100.
    ReportPainting::fillCapsule(p, QRectF(0, 0, std::min(fillWidth(), r.width()), r.height()), fill_);
}

CompareBarView::CompareBarView(const ShippedReport& report, ReportPainting::CompareBarSizes sizes,
                               AppLanguage language, QWidget* parent)
    : QWidget(parent), report_(report), sizes_(sizes), language_(language) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CompareBarView::sizeHint() const {
    // Measuring needs a painter, and a widget may be painted only within its paint event, so a
    // one-pixel image stands in. It is given the widget's resolution in dots per metre, because
    // font sizes text by the device's dpi: 96 becomes 3779, which Qt reads back as 96.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    probe.setDotsPerMeterX(logicalDpiX() * 10000 / 254);
    probe.setDotsPerMeterY(logicalDpiY() * 10000 / 254);
    QPainter p(&probe);
    // toSize rounds to the nearest whole number, so 38.4 would lose its fraction; the extra pixel
    // each way covers it.
    return ReportPainting::paintCompareBar(p, {}, report_, sizes_, language_, false).toSize() + QSize(1, 1);
}

void CompareBarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ReportPainting::paintCompareBar(p, {}, report_, sizes_, language_);
}

HeatmapView::HeatmapView(const ReportPainting::Heatmap& heatmap, double cellWidth, double cellHeight,
                         AppLanguage language, QWidget* parent)
    : QWidget(parent), heatmap_(heatmap), cellWidth_(cellWidth), cellHeight_(cellHeight), language_(language) {
    setObjectName(QStringLiteral("heatmap"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize HeatmapView::sizeHint() const {
    return ReportPainting::heatmapGridSize(this, cellWidth_, cellHeight_).toSize() + QSize(1, 1);
}

QRectF HeatmapView::cellRect(int day, int hour) const {
    // Uses the same empty origin as paintEvent, so the rectangle is in the widget's own
    // coordinates.
    return ReportPainting::heatmapCellRect({}, cellWidth_, cellHeight_, day, hour);
}

void HeatmapView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // No render hint is set here, since the grid painter turns antialiasing on itself.
    ReportPainting::paintHeatmapGrid(p, {}, heatmap_, cellWidth_, cellHeight_, language_);
}

// The name is copied into a string, so the caller's text need not outlive the widget.
SymbolView::SymbolView(std::string_view name, int side, QColor color, QWidget* parent)
    : QWidget(parent), name_(name), side_(side), color_(color) {
    setFixedSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The pixel ratio is read at each paint, so a window moved to a screen of another scale asks
    // for a pixmap to suit it.
    p.drawPixmap(0, 0, symbolPixmap(name_, side_, color_, devicePixelRatioF()));
}

}  // namespace orvane::ReportWidgets
