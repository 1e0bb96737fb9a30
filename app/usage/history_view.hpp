// The history panel: the indexed conversations by day, searched as the user
// types, each with a resume button that reopens it in a new session of the
// project that holds its folder. Built anew at each opening over the one
// HistoryService, which it refreshes when shown.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "core/activity/history/session_record.hpp"
#include "core/foundation/time.hpp"

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace orvane {

class AppStore;
class HistoryListModel;
class HistoryService;
class PanelHeader;
class SmallSpinner;

struct HistoryViewOptions {
    std::function<Date()> now;
    // The zone days are grouped and times shown in; UTC when unset.
    std::optional<TimeZone> zone;
};

class HistoryView : public QWidget {
    Q_OBJECT
public:
    HistoryView(AppStore& store, HistoryService& service, HistoryViewOptions options = {}, QWidget* parent = nullptr);

    // Parts tests reach: the header, the field, the list and its model, the
    // empty state's "historyEmptyIcon" (property "symbol"), "historyEmptyTitle"
    // and "historyEmptyBody".
    [[nodiscard]] PanelHeader* header() const { return header_; }
    [[nodiscard]] QLineEdit* searchField() const { return search_; }
    [[nodiscard]] QListView* list() const { return list_; }
    [[nodiscard]] HistoryListModel* model() const { return model_; }
    [[nodiscard]] SmallSpinner* spinner() const { return spinner_; }
    [[nodiscard]] bool showsList() const;

    // Starts the record's resume command in a new session of the project
    // that holds its folder, after closing the panels; nothing without a
    // command or such a project.
    void resume(const SessionRecord& record);
    void resumeRow(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    [[nodiscard]] QWidget* buildEmptyState();
    [[nodiscard]] QWidget* buildSearchBox();

    AppStore& store_;
    HistoryService& service_;
    HistoryViewOptions options_;
    PanelHeader* header_ = nullptr;
    SmallSpinner* spinner_ = nullptr;
    QLineEdit* search_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QLabel* emptyIcon_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QListView* list_ = nullptr;
    HistoryListModel* model_ = nullptr;
    bool refreshed_ = false;
};

}  // namespace orvane
