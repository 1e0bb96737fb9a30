// The history panel's list: a flat model of day headings and conversation
// rows over the day groups, and the delegate that paints them as cards with
// a resume button. Rows are painted, so any number of conversations costs
// only the rows on screen; outside texts are only ever drawn as plain text.
#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

#include "core/activity/history/history_rows.hpp"
#include "core/activity/history/history_search.hpp"
#include "core/foundation/time.hpp"
#include "core/l10n/app_language.hpp"

namespace orvane {

class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // The heading's text, or the record's title (also Qt::DisplayRole).
        TextRole = Qt::UserRole + 1,
        IsHeadingRole,
        // Project name, "·", time, and "·", message count when above 0.
        MetaPartsRole,
        // The resume command, empty when the record has none.
        ResumeCommandRole,
        ProviderRole,
        // The first row of the list, which carries the list's top padding.
        IsFirstRole,
        IsLastRole,
    };

    explicit HistoryListModel(QObject* parent = nullptr);

    // The records by day in `calendar`, headed relative to `now`.
    void setRecords(std::shared_ptr<const std::vector<SessionRecord>> records, const Calendar& calendar, Date now,
                    AppLanguage language);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Null for a heading row or a row out of range.
    [[nodiscard]] const SessionRecord* record(int row) const;

private:
    std::shared_ptr<const std::vector<SessionRecord>> records_;
    SessionHistory::DayRows rows_;
    std::vector<QString> headings_;
    TimeZone zone_ = TimeZone::utc();
    AppLanguage language_ = AppLanguage::en;
};

class HistoryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kPadding = 28;
    static constexpr int kRowGap = 6;
    static constexpr int kGroupGap = 18;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the row's resume button sits inside the row's rectangle; empty
    // for a heading or a record that cannot be resumed.
    [[nodiscard]] static QRect resumeButtonRect(const QRect& rowRect, const QModelIndex& index);

signals:
    void resumeClicked(int row);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

}  // namespace orvane
