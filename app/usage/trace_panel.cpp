/*
 * Turns a finished trace model into widgets: the call count with badges, a card of flagged calls,
 * the touched files and a timeline. The panel is built once, in its constructor, and has no way to
 * update; new data needs a new panel. The first three sections are ordinary labels in layouts,
 * while the timeline is a single widget that paints its rows and answers tooltips itself. Painting
 * and tooltips share layoutRow, so what the pointer hits matches what is drawn.
 */
#include "app/usage/trace_panel.hpp"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/ui/colors.hpp"
#include "app/ui/elided_label.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/panel_frame.hpp"
#include "app/ui/symbols.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {


// Scales the alpha the colour already has: a colour at 0.5 faded by 0.12 ends at 0.06.
QColor faded(const Color& c, double opacity) {
    QColor q = qColor(c);
    q.setAlphaF(static_cast<float>(q.alphaF() * opacity));
    return q;
}

QLabel* textLabel(const QString& text, double points, const QColor& colour, QWidget* parent,
                  QFont::Weight weight = QFont::Normal, bool mono = false) {
    auto* label = new QLabel(parent);
    // Tool names and similar texts from the trace reach these labels, and a label left to guess
    // the format could take some of them for markup. The colour goes through the palette, so the
    // label needs no style sheet.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(pointFont(points, weight, mono ? FontFace::monospaced : FontFace::proportional));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// Rich text made of escaped plain text: the tooltip shows the characters as
// they are, markup included.
QString plainToolTip(const QString& text) {
    // An empty text has to stay empty: wrapped in the tag it would no longer count as empty, and a
    // blank tooltip could appear. Percent signs in the text survive, since a single arg call
    // doesn't look again at what it inserted.
    return text.isEmpty() ? QString() : QStringLiteral("<qt>%1</qt>").arg(text.toHtmlEscaped());
}

QLabel* symbolLabel(std::string_view name, int size, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The parent can't be null here, as its pixel ratio is read. The fixed width of 16 makes the
    // texts after symbols of different sizes start at the same place.
    label->setPixmap(symbolPixmap(name, size, colour, parent->devicePixelRatioF()));
    label->setFixedWidth(16);
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("symbol", qs(name));
    return label;
}

// One line, cut in the middle when narrow; the whole text as tooltip.
QLabel* middleElidedLabel(const QString& text, double points, const QColor& colour, QWidget* parent) {
    auto* label = new ElidedLabel(text, Qt::ElideMiddle, parent);
    label->setFont(pointFont(points, QFont::Normal, FontFace::monospaced));
    label->setColor(colour);
    label->setToolTip(plainToolTip(text));
    // With the horizontal size ignored, a long path can't force the panel wider. The label takes
    // what the row gives it, which is why the rows add it with a stretch factor of 1.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// A small rounded badge with an icon and a text in one tint, on that tint at 12 % of its alpha.
// The properties keep the look's raw values readable from outside, the icon's name among them,
// which can't be got back from a pixmap.
class TraceBadge : public QWidget {
public:
    TraceBadge(const TraceBadgeLook& badge, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("traceBadge"));
        setProperty("key", qs(badge.key));
        setProperty("text", qs(badge.text));
        setProperty("symbol", qs(badge.icon));
        // A subclass of QWidget doesn't paint its style sheet background without this attribute.
        // The selector by object name keeps the background from applying to the labels inside.
        setAttribute(Qt::WA_StyledBackground);
        const QColor tint = qColor(badge.tint);
        setStyleSheet(QStringLiteral("#traceBadge{background:%1;border-radius:9px;}").arg(rgba(faded(badge.tint, 0.12))));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 3, 8, 3);
        row->setSpacing(4);
        auto* icon = new QLabel(this);
        icon->setPixmap(symbolPixmap(badge.icon, 10, tint, devicePixelRatioF()));
        row->addWidget(icon);
        row->addWidget(textLabel(qs(badge.text), 11, tint, this, QFont::Medium));
    }
};

}  // namespace

// Takes the model over and builds the sections from top to bottom out of model_, since the
// parameter is empty after the move. Alerts and files without entries leave out their whole
// section, title included.
TracePanel::TracePanel(TracePanelModel model, QWidget* parent) : QWidget(parent), model_(std::move(model)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    // An empty trace shows one line of text and nothing else. timeline_ isn't assigned on this
    // path, so code that uses it has to allow for that.
    if (model_.totalEvents == 0) {
        auto* empty = textLabel(localized("trace.empty"), 12.5, qColor(Theme::textSecondary), this);
        empty->setObjectName(QStringLiteral("traceEmpty"));
        column->addWidget(empty);
        column->addStretch();
        return;
    }
    buildSummary(column);
    if (!model_.alerts.empty()) buildAlerts(column);
    if (!model_.files.empty()) buildFiles(column);

    auto* timelineSection = new QVBoxLayout;
    timelineSection->setSpacing(8);
    timelineSection->addWidget(textLabel(localized("trace.timeline.title"), 13, qColor(Theme::textPrimary), this, QFont::DemiBold));
    timeline_ = new TraceTimeline(model_, this);
    timelineSection->addWidget(timeline_);
    if (model_.timelineTruncated()) {
        // The number in the text is that of the rows shown, not of all the calls in the trace.
        const std::string text = formatText(L10n::t("trace.timeline.truncated"), {model_.timeline.size()});
        auto* truncated = textLabel(qs(text), 11, qColor(Theme::textSecondary), this);
        truncated->setObjectName(QStringLiteral("traceTruncated"));
        timelineSection->addWidget(truncated);
    }
    column->addLayout(timelineSection);
    column->addStretch();
}

void TracePanel::buildSummary(QVBoxLayout* column) {
    auto* section = new QVBoxLayout;
    section->setSpacing(9);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    // The sheet around the panel carries its title: the count leads here.
    auto* calls = textLabel(qs(L10n::plural("trace.summary.calls", model_.summary.total)), 11.5,
                            qColor(Theme::textSecondary), this, QFont::Normal, true);
    calls->setObjectName(QStringLiteral("traceCalls"));
    title->addWidget(calls);
    title->addStretch();
    section->addLayout(title);

    const std::vector<TraceBadgeLook> badges = model_.badges(L10n::language());
    auto* rows = new QVBoxLayout;
    rows->setSpacing(6);
    // Badges don't flow with the width but are cut into rows of a fixed count: with three to a
    // row, seven badges would give rows of 3, 3 and 1. Without badges no row widget is made.
    for (const auto& chunk : chunked<TraceBadgeLook>(badges, TracePanelModel::badgesPerRow)) {
        auto* rowWidget = new QWidget(this);
        rowWidget->setObjectName(QStringLiteral("traceBadgeRow"));
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        for (const auto& badge : chunk) row->addWidget(new TraceBadge(badge, rowWidget));
        // Takes up the rest of the line, so the badges stay at their own width on the left.
        row->addStretch();
        rows->addWidget(rowWidget);
    }
    section->addLayout(rows);
    column->addLayout(section);
}

// Builds the red card: title with count, explanation, one row for each alert the model lists, and
// a closing line for those it leaves out.
void TracePanel::buildAlerts(QVBoxLayout* column) {
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("traceAlertCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // Bound to the card's object name, so the labels and rows inside don't get a border and
    // background of their own.
    card->setStyleSheet(QStringLiteral("#traceAlertCard{background:%1;border:1px solid %2;border-radius:12px;}")
                            .arg(rgba(faded(Theme::red, 0.10)), rgba(faded(Theme::red, 0.45))));
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(14, 14, 14, 14);
    inner->setSpacing(9);
    const QColor red = qColor(Theme::red);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(symbolLabel("exclamationmark.triangle.fill", 14, red, card));
    header->addWidget(textLabel(localized("trace.alert.title"), 13.5, qColor(Theme::textPrimary), card, QFont::Bold));
    // Shows the model's alertCount and not the number of rows below, because the list can be
    // shorter; hiddenAlerts speaks for the rest.
    auto* pill = textLabel(QString::number(model_.alertCount), 11, red, card, QFont::Bold, true);
    pill->setObjectName(QStringLiteral("traceAlertCount"));
    pill->setContentsMargins(6, 1, 6, 1);
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setStyleSheet(QStringLiteral("#traceAlertCount{background:%1;border-radius:8px;}").arg(rgba(faded(Theme::red, 0.18))));
    header->addWidget(pill);
    header->addStretch();
    inner->addLayout(header);

    auto* body = textLabel(localized("trace.alert.body"), 11.5, qColor(Theme::textSecondary), card);
    body->setWordWrap(true);
    inner->addWidget(body);

    auto* list = new QVBoxLayout;
    list->setSpacing(6);
    for (const ToolEvent& event : model_.alerts) {
        auto* rowWidget = new QWidget(card);
        rowWidget->setObjectName(QStringLiteral("traceAlertRow"));
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(symbolLabel(categoryIcon(event.category), 11, red, rowWidget));
        row->addWidget(textLabel(qs(event.name), 11.5, qColor(Theme::textPrimary), rowWidget, QFont::DemiBold));
        // A call without a target gets an empty label, which still takes the spare width and so
        // keeps the icon and the name at the left. Its tooltip is empty too.
        row->addWidget(middleElidedLabel(qs(event.target.value_or("")), 11, qColor(Theme::amber), rowWidget), 1);
        row->addSpacing(4);
        list->addWidget(rowWidget);
    }
    if (model_.hiddenAlerts() > 0) {
        auto* more = textLabel(qs(formatText(L10n::t("trace.alert.more"), {model_.hiddenAlerts()})), 11,
                               qColor(Theme::textSecondary), card);
        more->setObjectName(QStringLiteral("traceAlertMore"));
        list->addWidget(more);
    }
    inner->addLayout(list);
    column->addWidget(card);
}

void TracePanel::buildFiles(QVBoxLayout* column) {
    auto* section = new QVBoxLayout;
    section->setSpacing(8);
    section->addWidget(textLabel(localized("trace.files.title"), 13, qColor(Theme::textPrimary), this, QFont::DemiBold));
    auto* list = new QVBoxLayout;
    list->setSpacing(6);
    for (const FileTouch& file : model_.files) {
        // One flag decides icon, colour and text, so they can't disagree: 3 edits give an amber
        // pencil and the plural text for 3, while 0 edits give a grey document and the read-only
        // text.
        const bool edited = file.edits > 0;
        auto* rowWidget = new QWidget(this);
        rowWidget->setObjectName(QStringLiteral("traceFileRow"));
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(symbolLabel(edited ? "pencil" : "doc.text", 11,
                                   qColor(edited ? Theme::amber : Theme::textSecondary), rowWidget));
        row->addWidget(middleElidedLabel(qs(file.path), 11.5, qColor(Theme::textPrimary), rowWidget), 1);
        row->addSpacing(6);
        const std::string count = edited ? L10n::plural("trace.files.edits", file.edits) : L10n::t("trace.files.readOnly");
        auto* edits = textLabel(qs(count), 10.5, qColor(Theme::textSecondary), rowWidget);
        edits->setObjectName(QStringLiteral("traceFileEdits"));
        row->addWidget(edits);
        list->addWidget(rowWidget);
    }
    section->addLayout(list);
    column->addLayout(section);
}

// --- Timeline ------------------------------------------------------------------------

TraceTimeline::TraceTimeline(const TracePanelModel& model, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("traceTimeline"));
    rows_.reserve(model.timeline.size());
    // Copies each event along with its flag, so later painting doesn't need the model and the flag
    // isn't worked out again on each repaint.
    for (const ToolEvent& event : model.timeline) rows_.push_back({event, model.isFlagged(event)});
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The rows aren't widgets and no layout can measure them, so the height is fixed from their
    // count. A change to the rows after this point would need the height set again.
    setFixedHeight(kRowHeight * rowCount());
}

// The width of 400 is only a wish, as the horizontal policy lets the widget grow; the height
// repeats the fixed one.
QSize TraceTimeline::sizeHint() const { return {400, kRowHeight * rowCount()}; }

namespace {

// Used both for the name's rectangle and for cutting its text, so that the cut text fits the
// column.
constexpr int kNameWidth = 96;

struct RowLayout {
    QRect symbol, name, target;
};

// Gives the columns that start from the left. QRect::right() is the last unit inside, hence the +
// 1 before each gap of 9. For a row starting at 0 the symbol covers 10 to 25, the name starts at
// 35 and ends at 130, and the target starts at 140. The target's width is left at 0 because it
// depends on what the row draws at its right end.
RowLayout layoutRow(const QRect& row) {
    const QRect inner = row.adjusted(10, 5, -10, -5);
    RowLayout out;
    out.symbol = QRect(inner.left(), inner.top(), 16, inner.height());
    out.name = QRect(out.symbol.right() + 1 + 9, inner.top(), kNameWidth, inner.height());
    out.target = QRect(out.name.right() + 1 + 9, inner.top(), 0, inner.height());
    return out;
}

}  // namespace

void TraceTimeline::paintEvent(QPaintEvent* paint) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the rows the exposed area touches are painted. With a row height of 30, an area from 65
    // to 119 gives rows 2 to 3. In an empty timeline last is -1 and the loop doesn't run.
    const int first = std::max(0, paint->rect().top() / kRowHeight);
    const int last = std::min(rowCount() - 1, paint->rect().bottom() / kRowHeight);
    const QFont nameFont = pointFont(11.5, QFont::DemiBold);
    const QFont targetFont = pointFont(11, QFont::Normal, FontFace::monospaced);
    const QFont labelFont = pointFont(10, QFont::Normal);
    const QFont durationFont = pointFont(10.5, QFont::Normal, FontFace::monospaced);
    for (int i = first; i <= last; ++i) {
        const Row& row = rows_[static_cast<std::size_t>(i)];
        const QRect rect(0, i * kRowHeight, width(), kRowHeight);
        if (row.flagged) {
            QPainterPath background;
            background.addRoundedRect(QRectF(rect), 7, 7);
            painter.fillPath(background, faded(Theme::red, 0.10));
        }
        const RowLayout layout = layoutRow(rect);
        const std::string_view symbol = row.flagged ? "exclamationmark.triangle.fill" : categoryIcon(row.event.category);
        const QColor symbolColour = qColor(row.flagged ? Theme::red : categoryTint(row.event.category));
        const QPixmap icon = symbolPixmap(symbol, 11, symbolColour, devicePixelRatioF());
        // The position is reckoned in logical units, not in the pixmap's own pixels: 22 pixels at
        // a ratio of 2 count as 11, and centring by 22 would shift the icon up and to the left.
        const QSize iconSize = icon.deviceIndependentSize().toSize();
        painter.drawPixmap(layout.symbol.center().x() - iconSize.width() / 2,
                           layout.symbol.center().y() - iconSize.height() / 2, icon);

        painter.setFont(nameFont);
        painter.setPen(qColor(Theme::textPrimary));
        painter.drawText(layout.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetrics(nameFont).elidedText(qs(row.event.name), Qt::ElideRight, kNameWidth));

        // From the right: status dot, duration, subagent label.
        int right = rect.right() - 10;
        painter.setPen(Qt::NoPen);
        painter.setBrush(qColor(traceStatusColor(row.event)));
        painter.drawEllipse(QRectF(right - 6, rect.center().y() - 3, 6, 6));
        // right is the edge up to which the next item may reach, and each item drawn moves it left
        // by its width and a gap of 9. At a width of 400 it starts at 389, the dot covers 383 to
        // 389, and 374 is left. A duration 40 wide brings it to 325, and a subagent label 50 wide
        // then to 266. Items that are absent take no room.
        right -= 6 + 9;
        if (row.event.durationSeconds) {
            const QString text = qs(formatTraceDuration(*row.event.durationSeconds));
            const int w = QFontMetrics(durationFont).horizontalAdvance(text);
            painter.setFont(durationFont);
            painter.setPen(faded(Theme::textSecondary, 0.8));
            painter.drawText(QRect(right - w, layout.target.top(), w, layout.target.height()),
                             Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
            right -= w + 9;
        }
        if (row.event.isSidechain) {
            const QString text = localized("trace.sidechain");
            const int w = QFontMetrics(labelFont).horizontalAdvance(text);
            painter.setFont(labelFont);
            painter.setPen(faded(Theme::accent, 0.9));
            painter.drawText(QRect(right - w, layout.target.top(), w, layout.target.height()),
                             Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
            right -= w + 9;
        }
        // The target gets what remains, less 6 more: with right at 266 and a start at 140 that is
        // 120. In a narrow widget the difference turns negative, 124 - 6 - 140 = -22 at a width of
        // 150, and is raised to 0.
        const int targetWidth = std::max(0, right - 6 - layout.target.left());
        painter.setFont(targetFont);
        painter.setPen(qColor(row.flagged ? Theme::amber : Theme::textSecondary));
        painter.drawText(QRect(layout.target.left(), layout.target.top(), targetWidth, layout.target.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetrics(targetFont).elidedText(qs(row.event.target.value_or("")), Qt::ElideMiddle, targetWidth));
    }
}

QString TraceTimeline::toolTipAt(const QPoint& position) const {
    const int i = position.y() / kRowHeight;
    // The check for a negative position is needed besides the row number, since division rounds
    // towards zero and a position just above the widget would count as row 0.
    if (position.y() < 0 || i >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(i)];
    const RowLayout layout = layoutRow(QRect(0, i * kRowHeight, width(), kRowHeight));
    // Over the target its whole text, elsewhere the call's error.
    if (position.x() >= layout.target.left() && row.event.target && !row.event.error) return qs(*row.event.target);
    return qs(row.event.error.value_or(""));
}

// The rows have no widgets to carry tooltips, so the text is worked out from the pointer's
// position when Qt asks for one. All other events go on to QWidget, which the painting depends on.
bool TraceTimeline::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString tip = toolTipAt(help->pos());
        // Moving onto a spot without text has to take away the previous row's tooltip, which could
        // otherwise stay on screen.
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), plainToolTip(tip), this);
        return true;
    }
    return QWidget::event(e);
}

}  // namespace orvane
