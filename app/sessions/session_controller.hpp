// One terminal session of a project: the child process on its terminal
// engine, and what the rest of the application reads about it (status,
// attention, titles, the detected port, the model, font and tint). It owns
// the engine; views only borrow it (new TerminalView(&session.engine())).
// Beside it, objects of its own follow the agent's transcript
// (TranscriptFollower), type for the user (AgentTyping) and resume after a
// usage limit (ResumeScheduler).
//
// A controller is constructed, connected, then started: start() runs the
// program, so no signal is missed. Everything here runs on the main thread;
// a signal reaches nobody once its receiver is gone.
#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/terminal/terminal_engine.hpp"
#include "app/sessions/agent_typing.hpp"
#include "app/sessions/resume_scheduler.hpp"
#include "app/sessions/session_hooks.hpp"
#include "app/sessions/session_inputs.hpp"
#include "app/sessions/session_telemetry.hpp"
#include "app/sessions/transcript_follower.hpp"
#include "core/activity/limits/rate_limit_block.hpp"
#include "core/activity/terminal/approval_policy.hpp"
#include "core/activity/transcripts/transcript_reading.hpp"
#include "core/activity/usage/codex_picker.hpp"
#include "core/foundation/time.hpp"
#include "core/foundation/uuid.hpp"
#include "core/model/session_kind.hpp"
#include "core/model/session_status.hpp"
#include "core/sessions/agent_control.hpp"
#include "core/sessions/approval_wait.hpp"
#include "core/sessions/output_prescan.hpp"

class QTimer;

namespace orvane {

class SessionController : public QObject {
    Q_OBJECT
public:
    static constexpr double defaultFontSize = 11.0;
    static constexpr double minimumFontSize = 9.0;
    static constexpr double maximumFontSize = 28.0;
    static constexpr int statusTickMs = 1500;
    // A shell's terminal is looked at again this long after output, so a
    // command that starts without printing still counts as work.
    static constexpr int foregroundRecheckMs = 250;
    // While something claims a wait, output is followed by a look for the
    // agent's prompt this soon (once per burst).
    static constexpr int promptCheckMs = 100;

    // Runs nothing yet; `workingDirectory` is an absolute folder.
    SessionController(Uuid projectID, std::string workingDirectory, SessionKind kind,
                      std::optional<std::string> command, std::string title, SessionInputs inputs,
                      QObject* parent = nullptr);
    ~SessionController() override;

    // Starts the program; once. A program that cannot start ends at once,
    // its cause shown on the terminal.
    void start();
    // Instead of start(): a session whose agent failed before the restart
    // comes back failed, its terminal showing the code and the command that
    // continues it. It runs nothing.
    void showFailedBeforeRestart(std::int32_t exitCode);

    [[nodiscard]] TerminalEngine& engine() { return engine_; }
    [[nodiscard]] const TerminalEngine& engine() const { return engine_; }

    [[nodiscard]] const Uuid& id() const { return id_; }
    [[nodiscard]] const Uuid& projectID() const { return projectID_; }
    [[nodiscard]] SessionKind kind() const { return kind_; }
    [[nodiscard]] const std::string& workingDirectory() const { return workingDirectory_; }
    // As given at creation; absent means the kind's default.
    [[nodiscard]] const std::optional<std::string>& command() const { return command_; }
    [[nodiscard]] Date startedAt() const { return startedAt_; }
    // The user's zone, as the session was given it.
    [[nodiscard]] const TimeZone& zone() const { return inputs_.zone; }
    // Its terminal's font family now; none: the system's fixed-pitch font.
    [[nodiscard]] std::optional<std::string> terminalFontFamily() const {
        return inputs_.terminalFont ? inputs_.terminalFont->family() : std::nullopt;
    }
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
    [[nodiscard]] bool hasExited() const { return hasExited_; }
    [[nodiscard]] bool userHasInteracted() const { return userHasInteracted_; }
    [[nodiscard]] Date lastOutputAt() const { return lastOutputAt_; }

    // What the agent's transcript and settings say.
    [[nodiscard]] const std::optional<AgentPhase>& agentPhase() const { return agentPhase_; }
    [[nodiscard]] const std::optional<std::int64_t>& contextUsed() const { return contextUsed_; }
    [[nodiscard]] const std::optional<std::int64_t>& reportedContextWindow() const { return reportedContextWindow_; }
    // The reported window, else the model's.
    [[nodiscard]] std::int64_t contextWindow() const;
    // What the context gauge measures against.
    [[nodiscard]] std::int64_t effectiveContextWindow() const;
    [[nodiscard]] const std::optional<std::string>& effortLevel() const { return effortLevel_; }
    [[nodiscard]] const std::optional<std::string>& permissionMode() const { return permissionMode_; }
    [[nodiscard]] bool bypassInCycle() const { return bypassInCycle_; }
    [[nodiscard]] const std::vector<CodexModel>& codexCatalog() const { return codexCatalog_; }
    // The id Claude was started on, when its command could take one.
    [[nodiscard]] const std::optional<std::string>& conversationID() const { return conversationID_; }
    // The agent's own id of the conversation, saved to resume it.
    [[nodiscard]] const std::optional<std::string>& resumeID() const { return transcript_->resumeID(); }
    [[nodiscard]] std::optional<std::string> transcriptPath() const { return transcript_->transcriptPath(); }

    // Following the transcript (agent sessions, once started).
    [[nodiscard]] TranscriptFollower& transcript() { return *transcript_; }
    [[nodiscard]] const TranscriptFollower& transcript() const { return *transcript_; }
    // The one way anything but the user types into the terminal.
    [[nodiscard]] AgentTyping& typing() { return typing_; }
    [[nodiscard]] const AgentTyping& typing() const { return typing_; }
    // Resuming after a usage limit.
    [[nodiscard]] ResumeScheduler& autoResume() { return autoResume_; }
    [[nodiscard]] const ResumeScheduler& autoResume() const { return autoResume_; }

    // Each entry into waiting through applyStatus starts a wait with a new
    // id; a decision counts only for the wait it was shown for.
    [[nodiscard]] std::uint64_t waitID() const { return waitID_; }
    [[nodiscard]] const std::optional<Date>& approvalAskedAt() const { return approvalAskedAt_; }
    [[nodiscard]] bool waitAnswered() const { return waitAnswered_; }

    // False from a Shift+Tab the user typed until the transcript reports
    // the mode again: the shown mode is then only a belief.
    [[nodiscard]] bool permissionModeKnown() const { return permissionModeKnown_; }
    [[nodiscard]] bool hasStatusTimer() const { return statusTimer_ != nullptr; }

    // Set by the session's owner before start(); see SessionHooks for the
    // defaults.
    void setHooks(SessionHooks hooks) { hooks_ = std::move(hooks); }
    [[nodiscard]] const SessionHooks& hooks() const { return hooks_; }
    [[nodiscard]] const SessionInputs& inputs() const { return inputs_; }
    // Runs `body` once, `delay` from now, through the runLater hook.
    void runLater(std::chrono::milliseconds delay, std::function<void()> body);
    // The text of the screen's last `last` rows.
    [[nodiscard]] std::vector<std::string> visibleRows(int last) const;

    // Ends the process; the end arrives as any other. The controller stays
    // readable afterwards.
    virtual void terminate();

    // Font and tint are the session's; the views that show it follow
    // changed().
    void adjustFontSize(double delta);
    void setFontSize(double size);
    void setTintIndex(std::optional<int> index);
    void acknowledgeAttention();

    // The only way, besides the terminal's events and the process end, in
    // which the status changes.
    void applyStatus(SessionStatus status);
    void recordModelSwitch(const std::string& modelID);

    // The body of the 1.5 s timer of an agent session.
    void statusTick();

signals:
    // Something the store saves or shows changed.
    void changed();
    // The session newly needs the user.
    void attentionNeeded(orvane::SessionController* session);
    // Its terminal should take the keyboard focus (after a refused command).
    void focusRequested();
    // The user answered the current wait by typing into the terminal, so its
    // notification has served (the store hands this to Notifier::clearDelivered).
    void waitAnsweredInTerminal(const orvane::Uuid& sessionID);

protected:
    // The program's end, as the terminal reports it.
    void processEnded(std::optional<int> exitCode);
    // Runs the program in the terminal, in the working folder; the tests'
    // sessions run none and keep the rest of start().
    virtual void startProgram(const std::string& executable, const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment);

private:
    // Typing for the user records what its keys changed through the section
    // below; nothing else claims a wait or records a switch.
    friend class AgentTyping;

    // Claims the wait for an answer typed for the user: false for any other
    // wait or request, after an answer, past ApprovalPolicy::staleAfter, or
    // while the session does not wait.
    bool takeApprovalAnswer(Date now, std::uint64_t waitID, const ApprovalPolicy::Request& request);
    // The answer was typed: the wait's notification has served.
    void approvalTyped();
    void recordEffort(std::string effort) { effortLevel_ = std::move(effort); }
    void recordPermissionSwitch(std::string mode);
    void recordCodexCatalog(std::vector<CodexModel> catalog) { codexCatalog_ = std::move(catalog); }
    // Codex's picker took every digit.
    void recordCodexPick(std::string modelID, std::optional<std::string> effort);

    void handle(const TerminalEvent& event);
    void outputReceived(const terminal_event::OutputReceived& output);
    void bellRang();
    void inputSent(std::string_view bytes);
    void titleChanged(const std::string& title);
    void folderChanged(const std::string& folder);
    void lookForPort(std::string_view chunk);
    void lookForModel(std::string_view chunk);
    [[nodiscard]] double secondsSince(Date then) const;
    void syncAgentSettings(const std::string& workingDirectory);
    // A poll's reading updates what the session shows.
    void applyReading(const std::optional<TranscriptReading>& reading, bool resumeIDChanged);
    void stopTimer(QTimer*& timer);
    // The status with attention only when `mayCallForAttention` (a turn the
    // user ended asks for nobody).
    void applyStatus(SessionStatus status, bool mayCallForAttention);
    // What the screen, title and transcript say of a wait; `forHold` counts
    // a Codex title that asked within its blink.
    [[nodiscard]] ApprovalWait::Evidence waitEvidence(bool forHold) const;
    // Enters waiting at once when the agent's prompt and title or
    // transcript confirm it.
    void checkWait();
    // The user answered: what claimed the wait claims it no more.
    void waitWasAnswered();
    // Shells and services: the status from who holds the terminal now;
    // false when that cannot be read.
    bool followForeground(bool afterOutput);
    // Who holds the terminal is read again foregroundRecheckMs after the
    // last call. A key or a chunk of output only moves the due time: moving
    // the running timer itself would cost more than the key's own write.
    void recheckForegroundLater();

    SessionInputs inputs_;
    Uuid id_;
    Uuid projectID_;
    SessionKind kind_;
    std::string workingDirectory_;
    std::optional<std::string> command_;
    Date startedAt_;
    std::string userTitle_;
    std::string autoTitle_;
    SessionStatus status_ = SessionStatus::working;
    bool needsAttention_ = false;
    std::optional<int> detectedPort_;
    // The output's cut last character, searched with the next chunk.
    OutputPrescan::CharacterCarry outputCarry_;
    double fontSize_ = defaultFontSize;
    std::optional<int> tintIndex_;
    std::optional<std::string> modelName_;
    std::optional<ApprovalPolicy::Request> pendingRequest_;
    // The current wait has been answered (by typing, or from a notification).
    bool waitAnswered_ = false;
    // When the session last entered waiting; cleared by every other status.
    std::optional<Date> approvalAskedAt_;
    // Counts the waits; 0 before the first.
    std::uint64_t waitID_ = 0;
    std::optional<Date> modelSwitchedAt_;
    std::optional<std::string> modelSwitchedFrom_;
    // Set by the user's own switch of the permission mode.
    std::optional<Date> permissionSwitchedAt_;
    std::optional<AgentPhase> agentPhase_;
    std::optional<std::int64_t> contextUsed_;
    std::optional<std::int64_t> reportedContextWindow_;
    std::optional<std::string> effortLevel_;
    std::optional<std::string> permissionMode_;
    bool bypassInCycle_ = false;
    std::vector<CodexModel> codexCatalog_;
    std::optional<std::string> conversationID_;
    // The agent set a usable window title of its own; transcript titles
    // then give way.
    bool claudeTitleFromOSC_ = false;
    QTimer* statusTimer_ = nullptr;
    QTimer* foregroundRecheck_ = nullptr;
    std::chrono::steady_clock::time_point foregroundRecheckDue_;
    Date lastOutputAt_;
    // The last key that was not an escape sequence; the distant past before.
    Date lastRealInputAt_;
    // The last key that may start a turn (in an agent: Enter); the distant
    // past before. Output wakes a resting session only shortly after it.
    Date lastTurnInputAt_;
    // The newest title asks for approval (Codex, Gemini), and when one last did.
    bool titleAsks_ = false;
    std::optional<Date> askingTitleAt_;
    // A transcript line newer than the last answer ends in a tool call.
    bool phaseClaimsWait_ = false;
    std::optional<Date> answeredAt_;
    // The tool the newest reading names as pending; it becomes the wait's
    // request once the session waits.
    std::optional<ApprovalPolicy::Request> readRequest_;
    // The reading before; a different one means the transcript was written.
    std::optional<TranscriptReading> lastReading_;
    QTimer* promptCheckTimer_ = nullptr;
    bool started_ = false;
    // Never cleared: a new process is a new controller.
    bool hasExited_ = false;
    bool userHasInteracted_ = false;

    SessionHooks hooks_;
    bool permissionModeKnown_ = true;

    // A child, so its timers are the session's.
    TranscriptFollower* transcript_;
    AgentTyping typing_{*this};
    ResumeScheduler autoResume_{*this};
    TerminalEngine engine_;
};

}  // namespace orvane
