// What the agent of one session has done: the tool calls in the last two
// megabytes of its transcript, as a trace panel in a window-modal sheet.
// It reads again whenever the session settles (waiting, idle or done), so an
// open sheet follows the agent; every load carries a number, and a load that
// ends after a later one has been shown is dropped.
#pragma once

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/activity/trace/tool_trace.hpp"
#include "core/model/session_status.hpp"

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace orvane {

class SessionController;
class TracePanel;

struct ActivitySheetOptions {
    // Runs on the worker before the read; tests hold a load there.
    std::function<void()> workerStarted;
};

class ActivitySheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 620;
    static constexpr int kHeight = 520;
    static constexpr std::size_t kTailBytes = 2'000'000;

    ActivitySheet(SessionController& session, ActivitySheetOptions options = {}, QWidget* parent = nullptr);

    // True until the first load has been shown.
    [[nodiscard]] bool loading() const { return loading_; }
    [[nodiscard]] const std::vector<ToolEvent>& events() const { return events_; }
    // Null while loading.
    [[nodiscard]] TracePanel* panel() const { return panel_; }
    [[nodiscard]] std::uint64_t loadsStarted() const { return started_; }
    [[nodiscard]] std::uint64_t loadsShown() const { return shown_; }

    void load();

signals:
    void loaded();

private:
    void sessionChanged();
    void present(std::uint64_t number, std::vector<ToolEvent> events);

    QPointer<SessionController> session_;
    ActivitySheetOptions options_;
    std::vector<ToolEvent> events_;
    bool loading_ = true;
    std::uint64_t started_ = 0;
    std::uint64_t shown_ = 0;
    std::optional<SessionStatus> lastStatus_;
    QLabel* subtitle_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    TracePanel* panel_ = nullptr;
};

}  // namespace orvane
