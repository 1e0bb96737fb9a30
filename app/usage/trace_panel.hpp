// The trace of one session's tool calls as the activity sheet shows it: the
// summary badges in rows of four, the alert card, the files touched and the
// timeline of the latest calls. It draws a TracePanelModel and holds no
// state of its own; the timeline paints only the rows in view.
#pragma once

#include <QWidget>

class QVBoxLayout;

#include "core/activity/trace/trace_panel_model.hpp"

namespace orvane {

class TraceTimeline;

class TracePanel : public QWidget {
    Q_OBJECT
public:
    explicit TracePanel(TracePanelModel model, QWidget* parent = nullptr);

    [[nodiscard]] const TracePanelModel& model() const { return model_; }
    // Null when there are no events.
    [[nodiscard]] TraceTimeline* timeline() const { return timeline_; }

    // Parts tests reach by name: "traceEmpty", "traceCalls", "traceBadgeRow"
    // (badges inside, each with the property "key"), "traceAlertCard",
    // "traceAlertCount", "traceAlertRow", "traceAlertMore", "traceFileRow",
    // "traceTruncated".

private:
    void buildSummary(QVBoxLayout* column);
    void buildAlerts(QVBoxLayout* column);
    void buildFiles(QVBoxLayout* column);

    TracePanelModel model_;
    TraceTimeline* timeline_ = nullptr;
};

// The timeline's rows, painted; a row's tooltip is the call's error, or its
// target over the target's text.
class TraceTimeline : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 26;

    TraceTimeline(const TracePanelModel& model, QWidget* parent = nullptr);

    [[nodiscard]] int rowCount() const { return static_cast<int>(rows_.size()); }
    [[nodiscard]] bool isFlagged(int row) const { return rows_.at(static_cast<std::size_t>(row)).flagged; }
    [[nodiscard]] const ToolEvent& event(int row) const { return rows_.at(static_cast<std::size_t>(row)).event; }
    [[nodiscard]] QString toolTipAt(const QPoint& position) const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Row {
        ToolEvent event;
        bool flagged = false;
    };
    std::vector<Row> rows_;
};

}  // namespace orvane
