/*
 * Flattens a list of conversation records into day headings and cards, paints those rows and
 * reports clicks on a card's resume button. setRecords swaps the records, the rows built over them
 * and the formatted headings inside one model reset; data answers from these, and the delegate
 * reads the answers back through roles. Sizing, painting and hit testing share contentRect, and
 * the button's place comes from resumeButtonRect, so what is drawn and what can be clicked stay in
 * step.
 */
#include "app/usage/history_list.hpp"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/ui/colors.hpp"
#include "app/ui/fonts.hpp"
#include "app/ui/text.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/history_date_labels.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/session_kind.hpp"
#include "core/model/theme.hpp"

namespace orvane {
namespace {


// Scales the colour's own alpha instead of replacing it: an alpha of 0.5 at opacity 0.5 gives
// 0.25.
QColor faded(const Color& c, double opacity) {
    QColor q = qColor(c);
    q.setAlphaF(static_cast<float>(q.alphaF() * opacity));
    return q;
}

// There is no default label, so a compiler can warn when a provider is added without a case here;
// claude leaves the switch and shares the final return.
SessionKind kindOf(SessionHistory::Provider provider) {
    switch (provider) {
    case SessionHistory::Provider::codex: return SessionKind::codex;
    case SessionHistory::Provider::gemini: return SessionKind::gemini;
    case SessionHistory::Provider::claude: break;
    }
    return SessionKind::claude;
}

// Card geometry, shared by painting, sizing and hit testing.
constexpr int kCardPadX = 12;
constexpr int kCardPadY = 10;
constexpr int kDot = 7;

// Top and bottom padding, the title line, a gap of 3 and the meta line. With font heights of 17
// and 14 that is 20 + 17 + 3 + 14 = 54. paint places the meta line with the same fonts and the
// same gap, so a change to one must be made in both.
int cardHeight() {
    return kCardPadY * 2 + QFontMetrics(pointFont(13, QFont::Medium)).height() + 3 + QFontMetrics(pointFont(11)).height();
}

// The row's rectangle without the list's side padding, its top padding
// (first row, or the gap before a new day) and the gap after it.
QRect contentRect(const QRect& row, const QModelIndex& index) {
    const bool heading = index.data(HistoryListModel::IsHeadingRole).toBool();
    const bool first = index.data(HistoryListModel::IsFirstRole).toBool();
    // A heading further down adds only 18 - 6 = 12, because the row above already ends with a gap
    // of 6; together they make the full group gap of 18. A card that is not first adds nothing on
    // top.
    int top = 0;
    if (first) top = HistoryRowDelegate::kPadding;
    else if (heading) top = HistoryRowDelegate::kGroupGap - HistoryRowDelegate::kRowGap;
    const int bottom = index.data(HistoryListModel::IsLastRole).toBool() ? HistoryRowDelegate::kPadding
                                                                          : HistoryRowDelegate::kRowGap;
    return row.adjusted(HistoryRowDelegate::kPadding, top, -HistoryRowDelegate::kPadding, -bottom);
}

}  // namespace

HistoryListModel::HistoryListModel(QObject* parent) : QAbstractListModel(parent) {}

// Rows refer to records by position, so the records and the rows over them must change together,
// between the begin and end of the reset.
void HistoryListModel::setRecords(std::shared_ptr<const std::vector<SessionRecord>> records, const Calendar& calendar,
                                  Date now, AppLanguage language) {
    beginResetModel();
    // A null list becomes an empty one, since the next line dereferences it.
    records_ = records ? std::move(records) : std::make_shared<const std::vector<SessionRecord>>();
    rows_ = SessionHistory::dayRows(*records_, calendar);
    zone_ = calendar.timeZone();
    language_ = language;
    headings_.clear();
    headings_.reserve(rows_.days.size());
    // Headings are worded once, against the `now` passed in; they stay as they are until
    // setRecords is called again, even past midnight.
    for (const Date day : rows_.days) headings_.push_back(qs(historyDayHeading(day, now, zone_, language_)));
    endResetModel();
}

int HistoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.rows.size());
}

// The pointer leads into the shared list, so it must not be kept past the next setRecords, which
// may release that list.
const SessionRecord* HistoryListModel::record(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.rows.size()) return nullptr;
    const auto& r = rows_.rows[static_cast<std::size_t>(row)];
    return r.isHeading ? nullptr : &(*records_)[r.record];
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.rows.size()) return {};
    const auto& row = rows_.rows[static_cast<std::size_t>(index.row())];
    // These roles depend on the row's place or kind alone, so they are answered before headings
    // and records part ways.
    switch (role) {
    case IsHeadingRole: return row.isHeading;
    case IsFirstRole: return index.row() == 0;
    case IsLastRole: return static_cast<std::size_t>(index.row()) + 1 == rows_.rows.size();
    default: break;
    }
    // A heading has no record behind it, so it must return before the lookup below; its other
    // roles give an invalid value, which reads as an empty text.
    if (row.isHeading) {
        if (role == Qt::DisplayRole || role == TextRole) return headings_[row.group];
        return {};
    }
    const SessionRecord& r = (*records_)[row.record];
    switch (role) {
    case Qt::DisplayRole:
    case TextRole: return qs(r.title);
    case MetaPartsRole: {
        // The parts stay separate so that paint can space and shorten each by itself; a count of 0
        // leaves out both the second dot and the number.
        QStringList parts{qs(r.projectName()), QStringLiteral("·"), qs(historyTimeLabel(r.lastActivityAt, zone_, language_))};
        if (r.messageCount > 0) {
            parts << QStringLiteral("·") << qs(L10n::plural(language_, "history.messages", r.messageCount));
        }
        return parts;
    }
    // No command becomes an empty text, which resumeButtonRect takes as "no button".
    case ResumeCommandRole: return qs(SessionHistory::resumeCommand(r).value_or(std::string()));
    case ProviderRole: return qs(std::string(SessionHistory::rawValue(r.provider)));
    default: return {};
    }
}

// The margins are measured by running contentRect on a probe 1000 high and taking what it removed.
// A first heading loses 28 + 6 = 34, a card in the middle 6, and that is added to the body's
// height.
QSize HistoryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool heading = index.data(HistoryListModel::IsHeadingRole).toBool();
    const int body = heading ? QFontMetrics(pointFont(11, QFont::DemiBold)).height() : cardHeight();
    const QRect probe(0, 0, option.rect.width(), 1000);
    const QRect inner = contentRect(probe, index);
    return {option.rect.width(), body + (1000 - inner.height())};
}

// Called for painting and for clicks with the same row rectangle. The width is taken from the
// label and font that paint uses, plus 20 for padding, so the text fits in the pill.
QRect HistoryRowDelegate::resumeButtonRect(const QRect& rowRect, const QModelIndex& index) {
    if (index.data(HistoryListModel::IsHeadingRole).toBool()) return {};
    if (index.data(HistoryListModel::ResumeCommandRole).toString().isEmpty()) return {};
    const QRect card = contentRect(rowRect, index);
    const QFont font = pointFont(11, QFont::DemiBold);
    const QFontMetrics metrics(font);
    const QString text = QString::fromStdString(L10n::t("history.resume"));
    const int w = metrics.horizontalAdvance(text) + 20;
    const int h = metrics.height() + 10;
    // QRect::right() is the last pixel inside, hence the + 1. For a card at 28 with width 400,
    // right() is 427; a button 80 wide starts at 427 - 12 - 80 + 1 = 336 and ends at 415, leaving
    // 12 pixels.
    return {card.right() - kCardPadX - w + 1, card.top() + kCardPadY, w, h};
}

void HistoryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect inner = contentRect(option.rect, index);
    const QString text = index.data(HistoryListModel::TextRole).toString();
    // Headings end here, with their own restore to match the save above; a new early return would
    // need one too.
    if (index.data(HistoryListModel::IsHeadingRole).toBool()) {
        painter->setFont(pointFont(11, QFont::DemiBold));
        painter->setPen(qColor(Theme::textSecondary));
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->restore();
        return;
    }
    // The outline is centred on its path, so moving the path in by half a pixel lets the line of
    // width 1 cover whole pixels instead of blurring over two.
    const QRectF card = QRectF(inner.left(), inner.top(), inner.width(), cardHeight()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 9, 9);
    painter->fillPath(shape, qColor(Theme::cardFill));
    painter->setPen(QPen(qColor(Theme::hairline), 1));
    painter->drawPath(shape);

    // The provider travels through the model as its raw text; one that does not parse gets the
    // claude colour.
    const auto provider = fromRawValue<SessionHistory::Provider>(
        index.data(HistoryListModel::ProviderRole).toString().toStdString());
    painter->setPen(Qt::NoPen);
    painter->setBrush(qColor(color(kindOf(provider.value_or(SessionHistory::Provider::claude)))));
    const int x = inner.left() + kCardPadX;
    const int y = inner.top() + kCardPadY;
    painter->drawEllipse(QRectF(x, y + 5, kDot, kDot));

    const QRect button = resumeButtonRect(option.rect, index);
    const int textLeft = x + kDot + 12;
    const int textRight = button.isEmpty() ? inner.right() - kCardPadX : button.left() - 8;
    // In a very narrow list the right edge can fall left of the text's start; the width then stops
    // at 0 instead of going negative.
    const int width = std::max(0, textRight - textLeft);

    const QFont titleFont = pointFont(13, QFont::Medium);
    const QFontMetrics titleMetrics(titleFont);
    painter->setFont(titleFont);
    painter->setPen(qColor(Theme::textPrimary));
    painter->drawText(QRect(textLeft, y, width, titleMetrics.height()), Qt::AlignLeft | Qt::TextSingleLine,
                      titleMetrics.elidedText(text, Qt::ElideRight, width));

    const QFont metaFont = pointFont(11);
    const QFontMetrics metaMetrics(metaFont);
    painter->setFont(metaFont);
    painter->setPen(qColor(Theme::textSecondary));
    int metaX = textLeft;
    const int metaY = y + titleMetrics.height() + 3;
    for (const QString& part : index.data(HistoryListModel::MetaPartsRole).toStringList()) {
        // Each part gets what the earlier ones left. With a width of 100 and a first part of 60,
        // the next starts at 68 and has 32; once nothing is left, the remaining parts are dropped.
        const int room = textLeft + width - metaX;
        if (room <= 0) break;
        const QString shown = metaMetrics.elidedText(part, Qt::ElideRight, room);
        painter->drawText(QRect(metaX, metaY, room, metaMetrics.height()), Qt::AlignLeft | Qt::TextSingleLine, shown);
        metaX += metaMetrics.horizontalAdvance(shown) + 8;
    }

    if (!button.isEmpty()) {
        QPainterPath pill;
        pill.addRoundedRect(QRectF(button), 6, 6);
        painter->fillPath(pill, faded(Color{1, 1, 1, 1}, 0.07));
        painter->setFont(pointFont(11, QFont::DemiBold));
        painter->setPen(qColor(Theme::textPrimary));
        painter->drawText(button, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(L10n::t("history.resume")));
    }
    painter->restore();
}

// Acts on the release of the left button inside the resume button and reports the event as
// handled; other events go on to the base class. The row sent counts headings too, so it fits
// HistoryListModel::record, not an index into the records.
bool HistoryRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && resumeButtonRect(option.rect, index).contains(mouse->position().toPoint())) {
            emit resumeClicked(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

}  // namespace orvane
