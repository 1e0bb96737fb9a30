// One terminal session of a project: the child process on its terminal
// engine, and what the rest of the application reads about it (status,
// attention, titles, the detected port, the model, font and tint). It owns
// the engine; views only borrow it (new TerminalView(&session.engine())).
//
// A controller is constructed, connected, then started: start() runs the
// program, so no signal is missed. Everything here runs on the main thread;
// a signal reaches nobody once its receiver is gone.
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/terminal/terminal_engine.hpp"
#include "app/sessions/session_hooks.hpp"
#include "app/sessions/session_inputs.hpp"
#include "app/sessions/session_telemetry.hpp"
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

class TranscriptPoller;
class WatchedFile;

class SessionController : public QObject {
    Q_OBJECT
public:
    static constexpr double defaultFontSize = 11.0;
    static constexpr double minimumFontSize = 9.0;
    static constexpr double maximumFontSize = 28.0;
    static constexpr int statusTickMs = 1500;
    static constexpr int telemetryTickMs = 4000;
    // A write to the bound transcript is read as soon as it is seen, but no
    // read begins within this long of the one before: the writes of a burst
    // that fall inside the gap are read together at its end.
    static constexpr int transcriptReadGapMs = 50;
    // A shell's terminal is looked at again this long after output, so a
    // command that starts without printing still counts as work.
    static constexpr int foregroundRecheckMs = 250;
    static constexpr std::chrono::milliseconds noticeDuration{5000};
    // While something claims a wait, output is followed by a look for the
    // agent's prompt this soon (once per burst).
    static constexpr int promptCheckMs = 100;

    // Runs nothing yet; `workingDirectory` is an absolute folder.
    SessionController(Uuid projectID, std::string workingDirectory, SessionKind kind,
                      std::optional<std::string> command, std::string title, SessionInputs inputs,
                      QObject* parent = nullptr);
    ~SessionController() override;

    // Starts the program; once. A program that cannot start ends at once,
    // its cause shown on the terminal. Virtual, with terminate(), for the
    // tests' sessions that run no program.
    virtual void start();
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
    [[nodiscard]] const std::optional<std::string>& resumeID() const { return resumeID_; }
    // Agent sessions only.
    [[nodiscard]] const std::optional<SessionTelemetry>& telemetry() const { return telemetry_; }
    [[nodiscard]] std::optional<std::string> transcriptPath() const;

    // Each entry into waiting through applyStatus starts a wait with a new
    // id; a decision counts only for the wait it was shown for.
    [[nodiscard]] std::uint64_t waitID() const { return waitID_; }
    [[nodiscard]] const std::optional<Date>& approvalAskedAt() const { return approvalAskedAt_; }
    [[nodiscard]] bool waitAnswered() const { return waitAnswered_; }

    // False from a Shift+Tab the user typed until the transcript reports
    // the mode again: the shown mode is then only a belief.
    [[nodiscard]] bool permissionModeKnown() const { return permissionModeKnown_; }
    // A short notice over the pane; gone after noticeDuration.
    [[nodiscard]] const std::optional<std::string>& transientNotice() const { return transientNotice_; }
    // When "continue" is due; it stays while the resume waits for an empty
    // input box past that time.
    [[nodiscard]] const std::optional<Date>& resumesAt() const { return resumesAt_; }
    // Resumes sent in this session's life.
    [[nodiscard]] int resumeAttempts() const { return resumeAttempts_; }
    [[nodiscard]] bool hasResumeTimer() const { return resumeTimerActive_; }

    [[nodiscard]] bool hasStatusTimer() const { return statusTimer_ != nullptr; }
    [[nodiscard]] bool hasTelemetryTimer() const { return telemetryTimer_ != nullptr; }

    // Set by the session's owner before start(); see SessionHooks for the
    // defaults.
    void setHooks(SessionHooks hooks) { hooks_ = std::move(hooks); }

    // Context windows by model, replaced whole by the agent configuration;
    // every session reads them. Main thread only.
    static void setKnownContextWindows(AgentStatus::ContextWindows windows);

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

    // --- Acting on the agent, by typing as the user would ---------------

    // Answers the wait and the request a notification or the phone showed:
    // Enter or Escape, once, within ApprovalPolicy::staleAfter of the wait's
    // start. False, and nothing typed, for any other wait or request, after
    // an answer, or while the session does not wait.
    bool answerApproval(ApprovalPolicy::Decision decision, Date now, std::uint64_t waitID,
                        const ApprovalPolicy::Request& request);
    // Escape alone, typed for the user as an answer is (the phone's
    // interrupt): not a key of the user's.
    void sendInterrupt();
    // The text and Enter at once, whatever the input box holds.
    void sendLine(std::string_view text);
    // A one-line prompt, the user's draft moved aside and typed back. False
    // (a beep and a notice, nothing typed) when no input box is on screen or
    // it holds more than one line.
    bool sendPrompt(std::string_view text);
    // A slash command, then menu digits, on the fixed schedule of
    // AgentControl::slashCommandSchedule; refused as sendPrompt. A digit is
    // typed only when the screen shows its numbered menu.
    bool typeSlashCommand(std::string_view command, const std::vector<int>& digits);
    // The unsent text in the agent's input box; nothing when none is on
    // screen.
    [[nodiscard]] std::optional<std::string> draftText() const;
    // The text of the last `last` visible rows, without trailing blanks.
    [[nodiscard]] std::vector<std::string> visibleRows(int last) const;
    // Claude through "/model" and "/effort", Codex through its picker;
    // other kinds do nothing.
    void setModel(const std::string& modelID);
    void setEffort(const std::string& effort);
    // Claude only: Shift+Tab as often as the cycle needs.
    void setPermissionMode(const std::string& mode);
    [[nodiscard]] std::vector<std::string> availableEfforts() const;
    [[nodiscard]] std::vector<std::string> permissionModeCycle() const;
    void showNotice(std::string text);

    // --- Resuming after a usage limit ---------------------------------------

    // The user's "resume.auto"; on unless switched off.
    [[nodiscard]] bool autoResumeEnabled() const;
    // Plans "continue" for a new block; false when none is planned (no
    // attempts left, or no usable time). A plan replaces the one before.
    bool scheduleResume(const RateLimitBlock& block);

    // The bodies of the 1.5 s and 4.0 s timers of an agent session.
    void statusTick();
    void telemetryTick();
    // The poll's answer, on the main thread: the polled telemetry replaces
    // the one held; the reading updates what the session shows.
    void applyTelemetry(SessionTelemetry telemetry, const std::optional<TranscriptReading>& reading);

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

private:
    void handle(const TerminalEvent& event);
    void outputReceived(const terminal_event::OutputReceived& output);
    void bellRang();
    void inputSent(std::string_view bytes);
    void titleChanged(const std::string& title);
    void folderChanged(const std::string& folder);
    void lookForPort(std::string_view chunk);
    void lookForLimit(std::string_view chunk);
    void lookForModel(std::string_view chunk);
    [[nodiscard]] double secondsSince(Date then) const;
    void syncAgentSettings(const std::string& workingDirectory);
    bool refreshResumeID();
    // Asks the quota service for a refresh; the service decides whether one is due.
    void refreshQuotaIfDue() {
        if (hooks_.refreshQuota) hooks_.refreshQuota();
    }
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
    // The bound transcript was written to: read it soon, not at the next tick.
    void transcriptWritten();
    void pollWrittenTranscript();
    // Shells and services: the status from who holds the terminal now;
    // false when that cannot be read.
    bool followForeground(bool afterOutput);

    // agent_control.cpp
    void runLater(std::chrono::milliseconds delay, std::function<void()> body);
    // Types on the user's behalf; false when the session is gone after it.
    bool typeForUser(std::string_view text);
    // Plays the keystrokes; `afterMenu` runs once every menu digit is typed.
    void play(const std::vector<AgentControl::Keystroke>& keys, std::function<void()> afterMenu);
    bool typeSlashCommand(std::string_view command, const std::vector<int>& digits, std::function<void()> afterMenu);
    void pickCodexModel(const std::string& modelID, const std::optional<std::string>& effort);
    void refuseBusyDraft();
    void beep();

    // auto_resume.cpp
    void checkResume(std::uint64_t plan);
    void checkResumeLater(std::uint64_t plan, std::chrono::milliseconds delay);
    void stopResumeTimer();
    [[nodiscard]] bool readyToResume() const;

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
    std::optional<RateLimitBlock> rateLimitBlock_;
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
    std::optional<std::string> resumeID_;
    std::optional<std::string> conversationID_;
    // The transcript resumeID_ was read from; each file is read once.
    std::optional<std::string> resumeIDSourcePath_;
    // The agent set a usable window title of its own; transcript titles
    // then give way.
    bool claudeTitleFromOSC_ = false;
    std::optional<SessionTelemetry> telemetry_;
    TranscriptPoller* poller_ = nullptr;
    QTimer* statusTimer_ = nullptr;
    QTimer* telemetryTimer_ = nullptr;
    WatchedFile* transcriptWatch_ = nullptr;
    // Runs only while a write waits for the read gap to end.
    QTimer* readGapTimer_ = nullptr;
    QElapsedTimer lastWrittenRead_;
    QTimer* foregroundRecheck_ = nullptr;
    // A write came while a poll ran: read once more when it ends.
    bool pollAgain_ = false;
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
    // Set while the session types itself, so its own keys are not the user's.
    bool typingForUser_ = false;
    std::optional<std::string> transientNotice_;
    // Each notice clears only itself.
    std::uint64_t noticeGeneration_ = 0;
    std::optional<Date> resumesAt_;
    int resumeAttempts_ = 0;
    // The current resume plan; a check of an older one does nothing.
    std::uint64_t resumePlan_ = 0;
    bool resumeTimerActive_ = false;

    TerminalEngine engine_;
};

}  // namespace orvane
