/*
 * Runs one program in a terminal and works out what the application shows about it: status, title,
 * model, effort, context use, permission mode and port. After start(), terminal events arrive
 * through handle(), transcript readings through applyReading() and timer ticks through
 * statusTick(), checkWait() and the foreground recheck; they all work on the same status and wait
 * fields. An agent's title and transcript only claim a wait, and checkWait() weighs the claims
 * against the screen. Receivers of changed() may delete the session, so methods such as
 * outputReceived() watch themselves with a QPointer.
 */
#include "app/sessions/session_controller.hpp"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <span>

#include "app/sessions/agent_settings_files.hpp"
#include "core/activity/terminal/claude_model_switch.hpp"
#include "core/activity/transcripts/tab_title.hpp"
#include "core/foundation/overloaded.hpp"
#include "core/foundation/text.hpp"
#include "core/l10n/format_text.hpp"
#include "core/l10n/l10n.hpp"
#include "core/sessions/agent_settings.hpp"
#include "core/sessions/agent_status.hpp"
#include "core/sessions/output_prescan.hpp"
#include "core/sessions/session_launch.hpp"
#include "core/sessions/session_titles.hpp"
#include "core/sessions/shell_status.hpp"
#include "core/sessions/status_rules.hpp"

namespace orvane {
namespace {

// A filter before the detectors, which run only on text where one of the needles turns up. The
// result is a copy, so it does not depend on the chunk.
std::optional<std::string> candidate(std::span<const std::string_view> needles, std::string_view chunk) {
    auto text = OutputPrescan::candidateText(needles, chunk);
    if (!text) return std::nullopt;
    return std::string(*text);
}

}  // namespace

SessionController::SessionController(Uuid projectID, std::string workingDirectory, SessionKind kind,
                                     std::optional<std::string> command, std::string title, SessionInputs inputs,
                                     QObject* parent)
    : QObject(parent),
      inputs_(std::move(inputs)),
      id_(Uuid::random()),
      projectID_(projectID),
      kind_(kind),
      workingDirectory_(std::move(workingDirectory)),
      command_(std::move(command)),
      userTitle_(std::move(title)),
      lastRealInputAt_(Date{}),
      lastTurnInputAt_(Date{}) {
    // Filled in before anything reads the clock: startedAt_ needs it on the next line, and the
    // follower is handed it below.
    if (!inputs_.now) inputs_.now = [] { return orvane::now(); };
    startedAt_ = inputs_.now();
    // Silence is measured from here until the program first prints.
    lastOutputAt_ = startedAt_;
    if (isAgent(kind_)) status_ = SessionStatus::ready;
    transcript_ = new TranscriptFollower(kind_, inputs_.now, this);
    connect(transcript_, &TranscriptFollower::polled, this, &SessionController::applyReading);
    connect(transcript_, &TranscriptFollower::resumeIDChanged, this, &SessionController::changed);
    engine_.setObserver([this](const TerminalEvent& event) { handle(event); });
}

// The engine ends the process; its end must find nobody. The follower, a
// child, gives up its files as it goes.
SessionController::~SessionController() { engine_.setObserver(nullptr); }

void SessionController::start() {
    // showFailedBeforeRestart() sets the same flag, so a session either runs its program or shows
    // an earlier failure, and does so once.
    if (started_) return;
    started_ = true;
    SessionLaunch::Request request;
    request.kind = kind_;
    request.command = command_;
    request.terminalEnvironment = TerminalEngine::defaultEnvironment("xterm-256color", true);
    // HOME is the session's home, not whatever this process holds now.
    if (!inputs_.homeFolder.empty()) {
        // Replaced rather than added, because with two HOME entries it would be up to the program
        // which one counts.
        std::erase_if(request.terminalEnvironment, [](const std::string& e) { return e.starts_with("HOME="); });
        request.terminalEnvironment.push_back("HOME=" + inputs_.homeFolder);
    }
    request.inheritedEnvironment = inputs_.environment;
    request.language = inputs_.locale;
    // A view into inputs_, not a copy; plan() uses it up below.
    if (inputs_.loginEnvironment) request.loginEnvironment = std::span<const std::string>(*inputs_.loginEnvironment);
    if (!inputs_.loginShell.empty()) request.shell = inputs_.loginShell;
    request.userStatusLineConfigured =
        inputs_.hasStatusLine && SessionLaunch::wantsStatusLineOverride(kind_, command_);
    // Claude writes its transcript under the id we give it (lower case, as
    // its own), so the session knows its file whatever else runs in the folder.
    if (SessionLaunch::takesConversationID(kind_, command_)) conversationID_ = text::asciiLower(Uuid::random().text());
    request.conversationID = conversationID_;
    const SessionLaunch::Plan plan = SessionLaunch::plan(request);
    startProgram(plan.executable, plan.arguments, plan.environment);

    if (isAgent(kind_)) {
        // A program that could not start may have ended already.
        if (!hasExited_) {
            statusTimer_ = new QTimer(this);
            connect(statusTimer_, &QTimer::timeout, this, &SessionController::statusTick);
            statusTimer_->start(statusTickMs);
        }
        const TranscriptFollower::Start follow{
            workingDirectory_, startedAt_, command_, inputs_.homeFolder, inputs_.zone, conversationID_,
            inputs_.transcriptClaims};
        // Asks the quota service for a refresh; the service decides whether one is due.
        transcript_->start(follow, [this] {
            if (hooks_.refreshQuota) hooks_.refreshQuota();
        });
        // outputReceived() starts this when a claimed wait's prompt may just be appearing, and
        // checkWait() then looks at the screen.
        promptCheckTimer_ = new QTimer(this);
        promptCheckTimer_->setSingleShot(true);
        connect(promptCheckTimer_, &QTimer::timeout, this, &SessionController::checkWait);
    }
    if (!isAgent(kind_) && !hasExited_) {
        foregroundRecheck_ = new QTimer(this);
        foregroundRecheck_->setSingleShot(true);
        connect(foregroundRecheck_, &QTimer::timeout, this, [this] {
            if (hasExited_) return;
            // Typed or printed since it was started: it waits out the rest.
            // A coarse timer may fire a little early, hence the slack.
            using namespace std::chrono;
            // The due time moves on with each output or key while the timer is left running, so
            // the time still left is measured here. Were foregroundRecheckMs 500, 300 ms left
            // would start the timer again for 300, and 50 ms or less would count as due.
            const auto left = ceil<milliseconds>(foregroundRecheckDue_ - steady_clock::now());
            if (left > milliseconds(foregroundRecheckMs / 10)) {
                foregroundRecheck_->start(left);
                return;
            }
            // followForeground() writes status_ without a signal, so the change is announced here.
            const SessionStatus before = status_;
            followForeground(false);
            if (status_ != before) emit changed();
        });
    }
    syncAgentSettings(workingDirectory_);
}

void SessionController::startProgram(const std::string& executable, const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& environment) {
    engine_.startProcess(executable, arguments, environment, workingDirectory_);
}

// Puts the session straight into its failed state without running a program. With started_ set a
// later start() does nothing, and with hasExited_ set terminate() leaves the engine alone.
void SessionController::showFailedBeforeRestart(std::int32_t exitCode) {
    if (started_) return;
    started_ = true;
    hasExited_ = true;
    status_ = SessionStatus::failed(exitCode);
    // The command is the resume command the store kept; a line feed in it
    // would draw as more than the command.
    std::string command = command_.value_or(std::string(defaultCommand(kind_).value_or("")));
    std::ranges::replace(command, '\n', ' ');
    std::ranges::replace(command, '\r', ' ');
    const std::string notice = formatText(L10n::t(inputs_.language, "pane.failedBeforeRestart"),
                                          {std::to_string(exitCode)});
    // A terminal needs the carriage return as well: a line feed alone moves down without going
    // back to the first column.
    engine_.feed(notice + "\r\n\r\n  " + command + "\r\n");
}

// The user's title comes first, then the one learnt from the terminal or transcript, then the
// kind's name, which is translated only when it is a key.
std::string SessionController::displayTitle() const {
    if (!userTitle_.empty()) return userTitle_;
    if (!autoTitle_.empty()) return autoTitle_;
    const DisplayText name = displayName(kind_);
    return name.isKey ? L10n::t(inputs_.language, name.text) : std::string(name.text);
}

double SessionController::secondsSince(Date then) const {
    return std::chrono::duration<double>(inputs_.now() - then).count();
}

// --- Lifecycle -------------------------------------------------------------

void SessionController::stopTimer(QTimer*& timer) {
    // deleteLater() rather than delete, because this can run inside the timer's own timeout. The
    // pointer is passed by reference and nulled, so later null checks see that the timer is gone
    // and a second call does nothing.
    if (timer == nullptr) return;
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
}

// The timers, the follower and the resume plan stop before the process is told to end, so none of
// them works on a closing session. The final status is set in processEnded(), not here.
void SessionController::terminate() {
    stopTimer(statusTimer_);
    stopTimer(foregroundRecheck_);
    stopTimer(promptCheckTimer_);
    transcript_->stop();
    autoResume_.stop();
    if (!hasExited_) engine_.terminate();
}

void SessionController::processEnded(std::optional<int> exitCode) {
    // Set first: statusTick(), checkWait() and bellRang() test it, so a late event cannot
    // overwrite the final status.
    hasExited_ = true;
    stopTimer(statusTimer_);
    stopTimer(promptCheckTimer_);
    stopTimer(foregroundRecheck_);
    transcript_->sessionEnded();
    // Written directly rather than through applyStatus(), because an exit calls for attention
    // whatever the status was and whether or not the user ever typed.
    status_ = SessionLaunch::statusAfterExit(exitCode);
    needsAttention_ = true;
    emit changed();
    emit attentionNeeded(this);
}

void SessionController::applyStatus(SessionStatus status) { applyStatus(status, true); }

void SessionController::applyStatus(SessionStatus status, bool mayCallForAttention) {
    // Repeating the current status changes nothing; in particular a standing wait keeps its
    // number, its start time and its answered mark.
    if (status == status_) return;
    const SessionStatus old = status_;
    status_ = status;
    if (status == SessionStatus::waiting) {
        approvalAskedAt_ = inputs_.now();
        waitAnswered_ = false;
        // Each wait entered here gets a new number, so a notification from wait 4 cannot answer
        // wait 5. The start time set above is what the age limit on an answer is measured from.
        ++waitID_;
        // The transcript may have named the tool before the wait showed.
        if (!pendingRequest_) pendingRequest_ = readRequest_;
    } else {
        approvalAskedAt_.reset();
        pendingRequest_.reset();
    }
    if (mayCallForAttention &&
        SessionStatusRules::callsForAttention(old, status, userHasInteracted_, needsAttention_)) {
        needsAttention_ = true;
        emit attentionNeeded(this);
    }
    emit changed();
}

void SessionController::acknowledgeAttention() {
    if (!needsAttention_) return;
    needsAttention_ = false;
    emit changed();
}

void SessionController::recordModelSwitch(const std::string& modelID) {
    // The old name has to be saved before it is overwritten. With the time of the switch it lets
    // applyReading() recognise a report that still names the previous model.
    modelSwitchedFrom_ = modelName_;
    modelSwitchedAt_ = inputs_.now();
    modelName_ = modelID;
}

// --- What typing for the user changed -----------------------------------------

bool SessionController::takeApprovalAnswer(Date now, std::uint64_t waitID, const ApprovalPolicy::Request& request) {
    // The number ties the answer to this wait, and the request to what was shown: within one wait
    // the pending request can still change, and an answer to the earlier one is refused.
    if (!approvalAskedAt_ || waitID != waitID_ || pendingRequest_ != request) return false;
    if (!ApprovalPolicy::canAct(*approvalAskedAt_, now, status_ == SessionStatus::waiting, waitAnswered_))
        return false;
    // Marked before the caller types anything, so a second answer to the same wait is turned down.
    waitAnswered_ = true;
    waitWasAnswered();
    return true;
}

// Completes an answer that takeApprovalAnswer() accepted: the request and its notification go. The
// status is left as it is here.
void SessionController::approvalTyped() {
    needsAttention_ = false;
    pendingRequest_.reset();
    if (hooks_.clearDelivered) hooks_.clearDelivered(id_);
    emit changed();
}

void SessionController::recordPermissionSwitch(std::string mode) {
    permissionMode_ = std::move(mode);
    // The time lets applyReading() pass over mode reports that come too soon after the switch to
    // be believed.
    permissionSwitchedAt_ = inputs_.now();
}

void SessionController::recordCodexPick(std::string modelID, std::optional<std::string> effort) {
    modelName_ = std::move(modelID);
    if (effort) effortLevel_ = std::move(effort);
}

void SessionController::runLater(std::chrono::milliseconds delay, std::function<void()> body) {
    // With QTimer below, the session is the context object, so Qt drops the call once the session
    // is destroyed. The hook is given no such object, so a body that outlives the session must
    // check for itself.
    if (hooks_.runLater) {
        hooks_.runLater(delay, std::move(body));
        return;
    }
    // Keystrokes 30 ms apart keep their order.
    QTimer::singleShot(delay, Qt::PreciseTimer, this, std::move(body));
}

std::vector<std::string> SessionController::visibleRows(int last) const {
    // With 40 rows and last = 10 this reads rows 30 to 39, top to bottom; a screen shorter than
    // `last` is read from row 0. Rows without text are left out, so a position in the result is
    // not a row number.
    const int n = engine_.visibleRowCount();
    std::vector<std::string> rows;
    for (int r = std::max(n - last, 0); r < n; ++r)
        if (auto text = engine_.rowText(r)) rows.push_back(std::move(*text));
    return rows;
}

// --- Transcript and settings --------------------------------------------------

std::int64_t SessionController::contextWindow() const {
    // A window stated by the transcript wins over one looked up by model name. Without a shared
    // table, an empty one is passed instead.
    if (reportedContextWindow_) return *reportedContextWindow_;
    return inputs_.contextWindows ? inputs_.contextWindows->of(modelName_) : AgentStatus::contextWindow(modelName_, {});
}

std::int64_t SessionController::effectiveContextWindow() const {
    return AgentStatus::effectiveContextWindow(kind_, contextWindow());
}

void SessionController::statusTick() {
    if (hasExited_ || !isAgent(kind_)) return;
    // Claude states its effort on its screen only; until then none is shown.
    if (kind_ == SessionKind::claude && !effortLevel_) {
        if (auto effort = AgentSettings::claudeEffortOnScreen(visibleRows(ApprovalWait::promptRows))) {
            effortLevel_ = std::move(effort);
            QPointer<SessionController> self(this);
            emit changed();
            // A receiver of changed() may have deleted the session.
            if (!self) return;
        }
    }
    // Comes before the silence rule: a wait found here is then held by the next test instead of
    // being turned into another status because the agent is quiet.
    checkWait();
    // A wait holds while the agent's prompt stands, however long it is silent.
    if (status_ == SessionStatus::waiting && ApprovalWait::holds(waitEvidence(true))) return;
    // While the agent prints, the terminal's signals decide.
    if (auto status = AgentStatus::afterSilence(secondsSince(lastOutputAt_), userHasInteracted_, agentPhase_))
        applyStatus(*status);
}

// Gathers what is known about a wait, for one of two questions. To enter a wait, the title's claim
// counts as it stands; to keep one (forHold), the time since the title asked is weighed too.
ApprovalWait::Evidence SessionController::waitEvidence(bool forHold) const {
    ApprovalWait::Evidence evidence;
    evidence.kind = kind_;
    evidence.promptOnScreen = ApprovalWait::promptOnScreen(kind_, visibleRows(ApprovalWait::promptRows));
    const auto sinceAsked = askingTitleAt_ ? std::optional(secondsSince(*askingTitleAt_)) : std::nullopt;
    evidence.titleAsks = forHold ? ApprovalWait::titleStillAsks(kind_, titleAsks_, sinceAsked) : titleAsks_;
    // Taken from the claim and not from agentPhase_, which can still say awaitingApproval after
    // the answer, when waitWasAnswered() has already withdrawn the claim.
    if (phaseClaimsWait_) evidence.phase = AgentPhase::awaitingApproval;
    evidence.userHasInteracted = userHasInteracted_;
    if (answeredAt_) evidence.secondsSinceAnswer = secondsSince(*answeredAt_);
    return evidence;
}

// An announcement can come before the prompt is drawn, so a claim that fails here is kept and
// tried again by the next tick or prompt check.
void SessionController::checkWait() {
    if (hasExited_ || !isAgent(kind_) || status_ == SessionStatus::waiting) return;
    // Nothing claims a wait: the screen need not be read.
    if (!titleAsks_ && !phaseClaimsWait_) return;
    if (ApprovalWait::waits(waitEvidence(false))) applyStatus(SessionStatus::waiting);
}

void SessionController::waitWasAnswered() {
    // Old claims are withdrawn, or the next checkWait() could raise the answered wait again.
    // answeredAt_ tells ApprovalWait how recent the answer is.
    titleAsks_ = false;
    askingTitleAt_.reset();
    phaseClaimsWait_ = false;
    answeredAt_ = inputs_.now();
}

// Works in two stages: first the reading's values go into the fields, with a single changed() for
// all of them, then its phase may move the status. A value the reading lacks leaves the field as
// it was.
void SessionController::applyReading(const std::optional<TranscriptReading>& reading, bool resumeIDChanged) {
    bool shownChanged = resumeIDChanged;
    if (!reading) {
        if (shownChanged) emit changed();
        return;
    }
    const Date now = inputs_.now();
    if (reading->model) {
        // After a switch from model A to B, a line written earlier may still name A. Such a report
        // must not bring A back.
        const bool stale = AgentStatus::isStaleModelReport(*reading->model, modelSwitchedAt_, modelSwitchedFrom_, now);
        if (auto model = AgentStatus::modelAfterReport(modelName_, *reading->model, stale)) {
            modelName_ = std::move(model);
            shownChanged = true;
        }
    }
    if (reading->contextUsed && reading->contextUsed != contextUsed_) {
        contextUsed_ = reading->contextUsed;
        shownChanged = true;
    }
    if (reading->contextWindow && reading->contextWindow != reportedContextWindow_) {
        reportedContextWindow_ = reading->contextWindow;
        shownChanged = true;
    }
    // A reading unlike the one before: a line was written since.
    const bool written = lastReading_ && *lastReading_ != *reading;
    // The first reading is fresh but not written, as there is nothing to compare it with: it may
    // claim a wait, but a turn end it carries does not set the status directly below.
    const bool fresh = !lastReading_ || written;
    lastReading_ = *reading;
    // Rebuilt from each reading, so a tool that is no longer pending leaves no request for
    // applyStatus() to pick up.
    readRequest_.reset();
    if (reading->pendingToolName)
        readRequest_ = ApprovalPolicy::summarize(*reading->pendingToolName, reading->pendingToolTarget.value_or(""));
    if (reading->phase) {
        // The status tick applies it once the agent falls silent.
        agentPhase_ = reading->phase;
        // A repeated reading must not set the claim: after an answer, the same awaitingApproval
        // line may be read again and would revive what waitWasAnswered() cleared.
        if (fresh) phaseClaimsWait_ = *reading->phase == AgentPhase::awaitingApproval;
        // The second case fills in the request of a wait that began before the transcript named
        // the tool. Once answered, the request must not come back this way.
        const bool asks = *reading->phase == AgentPhase::awaitingApproval ||
                          (status_ == SessionStatus::waiting && !waitAnswered_);
        if (asks && readRequest_ && pendingRequest_ != readRequest_) {
            pendingRequest_ = readRequest_;
            shownChanged = true;
        }
    }
    // Despite its name the flag serves Codex and Gemini too: once the terminal has given a title,
    // the transcript's are ignored.
    if (reading->sessionTitle && !claudeTitleFromOSC_ && *reading->sessionTitle != autoTitle_) {
        autoTitle_ = *reading->sessionTitle;
        shownChanged = true;
    }
    if (reading->permissionMode && AgentStatus::acceptsPermissionReport(permissionSwitchedAt_, now)) {
        // The user's own Shift+Tab makes the mode uncertain. A report settles it, which shows even
        // when the mode turns out to be the same.
        if (!permissionModeKnown_) {
            permissionModeKnown_ = true;
            shownChanged = true;
        }
        if (reading->permissionMode != permissionMode_) {
            permissionMode_ = reading->permissionMode;
            // A mode the session has been seen in belongs to its cycle, whatever the settings said
            // at the start.
            if (*permissionMode_ == AgentSettings::bypassPermissionMode) bypassInCycle_ = true;
            shownChanged = true;
        }
    }
    QPointer<SessionController> self(this);
    if (shownChanged) emit changed();
    // The status set by processEnded() is final, so the rest, which moves the status, is skipped
    // after an exit.
    if (!self || hasExited_) return;
    if (written && reading->phase == AgentPhase::turnEnded && reading->endedByUser && userHasInteracted_) {
        // The user refused or interrupted: the agent prints nothing more, so
        // the end shows now, and asks for nobody.
        waitWasAnswered();
        applyStatus(SessionStatus::idle, false);
        return;
    }
    if (written && reading->phase == AgentPhase::running && !reading->pendingToolName) {
        // New work in the transcript normally ends a wait, but a prompt may still be standing; the
        // rule is told so through `holds`.
        const bool holds = status_ == SessionStatus::waiting && ApprovalWait::holds(waitEvidence(true));
        if (auto status = SessionStatusRules::afterTranscriptWork(status_, userHasInteracted_, holds)) {
            applyStatus(*status);
            return;
        }
    }
    // A phase read from a written line shows now, when the agent is silent,
    // rather than at the next status tick.
    if (reading->phase) statusTick();
}

// Takes starting values from the agent's configuration; terminal output and transcript readings
// replace them later. The fields are set without emitting changed(). For Claude an effort missing
// here is looked for on the screen by statusTick().
void SessionController::syncAgentSettings(const std::string& workingDirectory) {
    const std::string& home = inputs_.homeFolder;
    switch (kind_) {
    case SessionKind::codex: {
        // Read first, because the settings on the next line are worked out with it.
        codexCatalog_ = AgentSettingsFiles::codexCatalog(home);
        const auto settings = AgentSettings::codex(AgentSettingsFiles::codexConfigText(home), codexCatalog_);
        modelName_ = settings.model;
        effortLevel_ = settings.effort;
        return;
    }
    case SessionKind::claude: {
        const auto settings = AgentSettings::claude(AgentSettingsFiles::claudeSettingsTexts(workingDirectory, home),
                                                    command_.value_or(std::string()));
        modelName_ = settings.model;
        effortLevel_ = settings.effort;
        permissionMode_ = settings.permissionMode;
        bypassInCycle_ = settings.bypassInCycle;
        return;
    }
    case SessionKind::gemini:
    case SessionKind::shell:
    case SessionKind::service:
        return;
    }
}

// --- Terminal events -------------------------------------------------------

void SessionController::handle(const TerminalEvent& event) {
    std::visit(Overloaded{
                   [this](const terminal_event::OutputReceived& e) { outputReceived(e); },
                   [this](const terminal_event::BellRang&) { bellRang(); },
                   [this](const terminal_event::TitleChanged& e) { titleChanged(e.title); },
                   [this](const terminal_event::FolderChanged& e) { folderChanged(e.folder); },
                   [this](const terminal_event::InputSent& e) { inputSent(e.bytes); },
                   [this](const terminal_event::ProcessEnded& e) { processEnded(e.exitCode); },
               },
               event);
}

void SessionController::outputReceived(const terminal_event::OutputReceived& output) {
    // A receiver of changed() may close the session.
    QPointer<SessionController> self(this);
    if (output.printable) {
        // Only printable output breaks the silence that statusTick() measures.
        lastOutputAt_ = inputs_.now();
        if (!hasExited_) {
            // The status is written directly in this block and compared afterwards, so
            // applyStatus() and its call for attention are not involved.
            const SessionStatus before = status_;
            // A shell's own prompt is output too: who holds its terminal decides.
            if (isAgent(kind_) || !followForeground(true)) {
                // An agent's time runs from the last input that started a turn, any other
                // program's from the last typing. A shell whose foreground group cannot be read
                // also ends up here.
                if (auto target = SessionStatusRules::afterOutput(
                        {status_, isAgent(kind_), userHasInteracted_},
                        secondsSince(isAgent(kind_) ? lastTurnInputAt_ : lastRealInputAt_)))
                    status_ = *target;
            }
            if (status_ != before) {
                emit changed();
                if (!self) return;
            }
            // The prompt a title or transcript announced may just have been drawn.
            if (promptCheckTimer_ != nullptr && status_ != SessionStatus::waiting && (titleAsks_ || phaseClaimsWait_) &&
                !promptCheckTimer_->isActive())
                promptCheckTimer_->start(promptCheckMs);
        }
    }
    const std::string_view text = outputCarry_.take(output.bytes);
    // The search ends with the first port found. Plain shells are not searched.
    if (kind_ != SessionKind::shell && !detectedPort_) lookForPort(text);
    // Each search may emit changed(), so `self` is tested again before the next one.
    if (self && isAgent(kind_)) {
        if (auto limit = candidate(OutputPrescan::limitNeedles, text)) autoResume_.readLimit(*limit);
    }
    if (self && kind_ == SessionKind::claude) lookForModel(text);
}

// A shell with job control owns the terminal while it shows its prompt and hands it to a command's
// process group while that runs: process 4100 with group 4100 means the prompt, with group 4177 a
// running command. False, with nothing changed, when either number is unavailable. status_ is
// written without a signal, so callers compare it before and after.
bool SessionController::followForeground(bool afterOutput) {
    const auto shell = engine_.processId();
    const auto group = engine_.foregroundProcessGroup();
    if (!shell || !group) return false;
    SessionStatus status = status_;
    // Output after the user's answer ends a wait, as it does for agents.
    if (afterOutput && status == SessionStatus::waiting) {
        if (auto target = SessionStatusRules::afterOutput({status, false, userHasInteracted_},
                                                          secondsSince(lastRealInputAt_)))
            status = *target;
    }
    // Runs after the wait rule, so the foreground check has the last word on the status.
    if (auto next = ShellStatus::afterForegroundCheck(status, *shell, *group)) status = *next;
    status_ = status;
    // Looked at again once the output pauses: a command that starts without
    // a word holds the terminal by then.
    if (afterOutput) recheckForegroundLater();
    return true;
}

void SessionController::recheckForegroundLater() {
    if (foregroundRecheck_ == nullptr) return;
    // Each call moves the due time but leaves a running timer alone; its callback in start() waits
    // out the difference. A burst of output thus costs no timer restarts. Agents have no such
    // timer, and it is gone after the exit.
    foregroundRecheckDue_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(foregroundRecheckMs);
    if (!foregroundRecheck_->isActive()) foregroundRecheck_->start(foregroundRecheckMs);
}

void SessionController::bellRang() {
    // A bell that comes after the exit must not replace the final status.
    if (hasExited_) return;
    applyStatus(SessionStatusRules::afterBell({status_, isAgent(kind_), userHasInteracted_}));
}

void SessionController::inputSent(std::string_view bytes) {
    // The user's own Shift+Tab moves the mode where the session cannot see.
    if (kind_ == SessionKind::claude && !typing_.typingForUser() && permissionModeKnown_ &&
        bytes.find(AgentControl::shiftTab) != std::string_view::npos) {
        // Keys that AgentTyping sends come through here as well, but are excluded above. The mode
        // stays unknown until the transcript reports one.
        permissionModeKnown_ = false;
        emit changed();
    }
    // Other bytes go no further, or they would count as the user's input in the timing rules and
    // in the wait.
    if (!SessionStatusRules::isTyping(bytes)) return;
    lastRealInputAt_ = inputs_.now();
    const bool startsTurn = SessionStatusRules::startsTurn(isAgent(kind_), bytes);
    // Typing that does not start a turn moves only lastRealInputAt_, so an agent's output is still
    // measured from the turn before.
    if (startsTurn) lastTurnInputAt_ = lastRealInputAt_;
    // A command may start without a word.
    recheckForegroundLater();
    // Decided from the state before this input, so the fields it depends on are updated only
    // below.
    const auto after = SessionStatusRules::afterTyping(status_, userHasInteracted_, waitAnswered_, startsTurn);
    if (after.answersWait) {
        // Also shuts out the notification: a later Approve or Deny for this wait is refused by
        // takeApprovalAnswer(), and the signal lets others react to the answer.
        waitAnswered_ = true;
        pendingRequest_.reset();
        waitWasAnswered();
        emit waitAnsweredInTerminal(id_);
    }
    if (after.firstInteraction) userHasInteracted_ = true;
    if (after.status) {
        status_ = *after.status;
        emit changed();
    }
}

void SessionController::lookForPort(std::string_view chunk) {
    auto text = candidate(OutputPrescan::portNeedles, chunk);
    if (!text) return;
    auto port = OutputPrescan::detectPort(*text);
    if (!port) return;
    detectedPort_ = port;
    emit changed();
}

void SessionController::lookForModel(std::string_view chunk) {
    auto text = candidate(OutputPrescan::modelNeedles, chunk);
    if (!text) return;
    auto model = ClaudeModelSwitch::detectInTerminalText(*text);
    // The same message may be drawn again. Recording it twice would store the new model as the one
    // switched from, and stale reports of the old one would no longer be recognised.
    if (!model || model == modelName_) return;
    recordModelSwitch(*model);
    emit changed();
}

// --- Titles ----------------------------------------------------------------

void SessionController::titleChanged(const std::string& title) {
    switch (kind_) {
    case SessionKind::claude: {
        auto cleaned = TabTitle::fromClaudeOSC(title);
        if (!cleaned) return;
        // Set even when the title is unchanged, so that transcript titles stop competing with the
        // terminal's.
        claudeTitleFromOSC_ = true;
        if (*cleaned == autoTitle_) return;
        autoTitle_ = *cleaned;
        emit changed();
        return;
    }
    case SessionKind::codex:
    case SessionKind::gemini: {
        // An asking title is a claim of a wait and not a name, so the shown title stays. Any other
        // title withdraws the claim.
        titleAsks_ = ApprovalWait::titleAsks(kind_, title);
        if (titleAsks_) {
            askingTitleAt_ = inputs_.now();
            // Nobody asked anything of an untouched agent.
            if (!userHasInteracted_) applyStatus(SessionStatus::ready);
            else checkWait();
            return;
        }
        auto name = SessionTitles::nameFromAgentTitle(kind_, title);
        if (!name) return;
        // The agent names its task: transcript titles give way.
        claudeTitleFromOSC_ = true;
        if (*name == autoTitle_) return;
        autoTitle_ = std::move(*name);
        emit changed();
        return;
    }
    case SessionKind::shell:
    case SessionKind::service:
        // Shells and services set their own titles, which are shown as they come.
        autoTitle_ = title;
        emit changed();
        return;
    }
}

void SessionController::folderChanged(const std::string& folder) {
    auto title = SessionTitles::folderTitle(kind_, autoTitle_, folder, inputs_.homeFolder);
    if (!title) return;
    autoTitle_ = std::move(*title);
    emit changed();
}

// --- Font and tint ---------------------------------------------------------

void SessionController::adjustFontSize(double delta) {
    // At the largest size a further step gives the same value, and setFontSize() then emits
    // nothing. The limits apply here only: setFontSize() takes any size as given.
    setFontSize(std::clamp(fontSize_ + delta, minimumFontSize, maximumFontSize));
}

void SessionController::setFontSize(double size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    emit changed();
}

void SessionController::setTintIndex(std::optional<int> index) {
    tintIndex_ = index;
    emit changed();
}

}  // namespace orvane
