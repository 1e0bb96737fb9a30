// One terminal session of a project: the child process under its terminal
// view, and what the rest of the application reads about it (status,
// attention, titles, the detected port, the model, font and tint). It owns
// its view and timers; a pane only lends it a container to show the view in.
//
// Everything here runs on the main thread. The store connects to the signals
// right after creating a controller; a signal reaches nobody once its
// receiver is gone.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "app/sessions/session_terminal_view.hpp"
#include "core/activity/limits/rate_limit_block.hpp"
#include "core/activity/terminal/approval_policy.hpp"
#include "core/foundation/time.hpp"
#include "core/foundation/uuid.hpp"
#include "core/model/session_kind.hpp"
#include "core/model/session_status.hpp"

class QTimer;

namespace orvane {

class SessionController : public QObject {
    Q_OBJECT
public:
    static constexpr double defaultFontSize = 11.0;
    static constexpr double minimumFontSize = 9.0;
    static constexpr double maximumFontSize = 28.0;
    static constexpr int statusTickMs = 1500;
    static constexpr int telemetryTickMs = 4000;

    // A container that wants to show the session; a destroyed one leaves an
    // empty entry until the next reconciliation.
    struct WeakHost {
        QPointer<QWidget> view;
    };

    // Starts the process at once, in `workingDirectory` (an absolute folder).
    SessionController(Uuid projectID, const std::string& workingDirectory, SessionKind kind,
                      std::optional<std::string> command, std::string title, QObject* parent = nullptr);
    ~SessionController() override;

    [[nodiscard]] const Uuid& id() const { return id_; }
    [[nodiscard]] const Uuid& projectID() const { return projectID_; }
    [[nodiscard]] SessionKind kind() const { return kind_; }
    // As given at creation; absent means the kind's default.
    [[nodiscard]] const std::optional<std::string>& command() const { return command_; }
    [[nodiscard]] Date startedAt() const { return startedAt_; }
    [[nodiscard]] const std::string& userTitle() const { return userTitle_; }
    [[nodiscard]] const std::string& autoTitle() const { return autoTitle_; }
    // The user's name, else the automatic title, else the kind's name.
    [[nodiscard]] std::string displayTitle() const;
    [[nodiscard]] SessionStatus status() const { return status_; }
    [[nodiscard]] bool needsAttention() const { return needsAttention_; }
    [[nodiscard]] std::optional<int> detectedPort() const { return detectedPort_; }
    [[nodiscard]] double fontSize() const { return fontSize_; }
    [[nodiscard]] std::optional<int> tintIndex() const { return tintIndex_; }
    [[nodiscard]] const std::optional<std::string>& modelName() const { return modelName_; }
    [[nodiscard]] const std::optional<ApprovalPolicy::Request>& pendingRequest() const { return pendingRequest_; }
    [[nodiscard]] const std::optional<RateLimitBlock>& rateLimitBlock() const { return rateLimitBlock_; }
    [[nodiscard]] bool hasExited() const { return hasExited_; }
    [[nodiscard]] bool userHasInteracted() const { return userHasInteracted_; }
    [[nodiscard]] Date lastOutputAt() const { return lastOutputAt_; }
    [[nodiscard]] bool hasStatusTimer() const { return statusTimer_ != nullptr; }
    [[nodiscard]] bool hasTelemetryTimer() const { return telemetryTimer_ != nullptr; }

    [[nodiscard]] SessionTerminalView& terminalView() { return *terminalView_; }
    [[nodiscard]] QWidget* hostView() const { return hostView_; }

    // Stops the timers and ends the process; the end arrives as any other.
    // The controller stays readable afterwards.
    void terminate();

    void registerHost(QWidget* container);
    void unregisterHost(QWidget* container);
    // Any number of calls in one turn of the event loop give one
    // reconciliation.
    void scheduleHostReconcile();

    void adjustFontSize(double delta);
    void setFontSize(double size);
    void applyFont();
    void setTintIndex(std::optional<int> index);
    void applyBackgroundTint();
    void focusTerminal();
    void acknowledgeAttention();

    // The only way, besides the terminal's own signals and the process end,
    // in which the status changes.
    void applyStatus(SessionStatus status);
    void recordModelSwitch(const std::string& modelID);

signals:
    // Something the store saves or shows changed.
    void changed();
    // The session newly needs the user.
    void attentionNeeded(orvane::SessionController* session);
    // Its terminal took the keyboard focus.
    void focused();
    // Its terminal view was put into a container (also when already there).
    void hostAttached();

private:
    void installCallbacks();
    void start(const std::string& workingDirectory);

    void handleActivity();
    void handleBell();
    void handleUserInput();
    void handlePortCandidate(const std::string& text);
    void handleLimitCandidate(const std::string& text);
    void handleModelCandidate(const std::string& text);

    void terminalTitleChanged(const QString& title);
    void directoryChanged(const QString& directory);
    void processEnded(std::optional<int> exitCode);
    void reconcileHost();
    void statusTick();
    void telemetryTick();
    void stopTimer(QTimer*& timer);

    Uuid id_;
    Uuid projectID_;
    SessionKind kind_;
    std::optional<std::string> command_;
    Date startedAt_;
    std::string userTitle_;
    std::string autoTitle_;
    SessionStatus status_ = SessionStatus::working;
    bool needsAttention_ = false;
    std::optional<int> detectedPort_;
    double fontSize_ = defaultFontSize;
    std::optional<int> tintIndex_;
    std::optional<std::string> modelName_;
    std::optional<ApprovalPolicy::Request> pendingRequest_;
    // When the session last entered waiting; cleared by every other status.
    std::optional<Date> approvalAskedAt_;
    // The current wait has been answered (by typing, or from a notification).
    bool approvalAnswered_ = false;
    std::optional<RateLimitBlock> rateLimitBlock_;
    std::optional<Date> modelSwitchedAt_;
    std::optional<std::string> modelSwitchedFrom_;

    // Owned here, whichever container shows it.
    std::unique_ptr<SessionTerminalView> terminalView_;
    QPointer<QWidget> hostView_;
    std::vector<WeakHost> hostCandidates_;
    bool hostReconcilePending_ = false;

    Date lastOutputAt_;
    // The last key that was not an escape sequence; the distant past before.
    Date lastRealInputAt_;
    QTimer* statusTimer_ = nullptr;
    QTimer* telemetryTimer_ = nullptr;
    // The agent set a usable window title of its own.
    bool claudeTitleFromOSC_ = false;
    // Never cleared: a new process is a new controller.
    bool hasExited_ = false;
    bool userHasInteracted_ = false;
};

}  // namespace orvane
