// The session acting on its agent by typing into the terminal: answers to
// permission prompts, prompts and slash commands that move the user's draft
// aside, model, effort and permission-mode switches. The keystrokes and their
// timing come from core/sessions/agent_control; this file only plays them.
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "app/sessions/agent_settings_files.hpp"
#include "app/sessions/session_controller.hpp"
#include "core/activity/terminal/terminal_composer.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane {
namespace {

// The rows the input box is looked for in.
constexpr int kDraftRows = 14;

}  // namespace

// An installed hook takes over the scheduling completely. Without one, the session is the timer's
// context object, so Qt drops the body if the session is destroyed before the delay ends.
void SessionController::runLater(std::chrono::milliseconds delay, std::function<void()> body) {
    if (hooks_.runLater) {
        hooks_.runLater(delay, std::move(body));
        return;
    }
    // Keystrokes 30 ms apart keep their order.
    QTimer::singleShot(delay, Qt::PreciseTimer, this, std::move(body));
}

void SessionController::beep() {
    if (hooks_.beep)
        hooks_.beep();
    else
        QApplication::beep();
}

// Returns false only when the session was destroyed while the text was being sent. Callers must
// then return without touching a member, and the flag is lowered after the check for the same
// reason.
bool SessionController::typeForUser(std::string_view text) {
    QPointer<SessionController> self(this);
    typingForUser_ = true;
    engine_.sendText(text);
    if (!self) return false;
    typingForUser_ = false;
    return true;
}

// Reads the bottom of the visible screen: with 40 rows and last = 14 it covers rows 26 to 39, and
// with 10 rows it starts at 0. Rows the engine gives no text for are skipped, so the result can be
// shorter than asked.
std::vector<std::string> SessionController::visibleRows(int last) const {
    const int n = engine_.visibleRowCount();
    std::vector<std::string> rows;
    for (int r = std::max(n - last, 0); r < n; ++r)
        if (auto text = engine_.rowText(r)) rows.push_back(std::move(*text));
    return rows;
}

// sendPrompt and typeSlashCommand dereference this result once acceptsTyping has passed it, so
// acceptsTyping has to turn down an empty optional.
std::optional<std::string> SessionController::draftText() const {
    return TerminalComposer::draft(visibleRows(kDraftRows));
}

// --- Approvals ------------------------------------------------------------

bool SessionController::answerApproval(ApprovalPolicy::Decision decision, Date now, std::uint64_t waitID,
                                       const ApprovalPolicy::Request& request) {
    // Enter without the prompt on screen would submit the user's draft.
    if (!approvalAskedAt_ || waitID != waitID_ || pendingRequest_ != request) return false;
    if (!ApprovalPolicy::canAct(*approvalAskedAt_, now, status_ == SessionStatus::waiting, waitAnswered_))
        return false;
    // Set before any key goes out, so that a second answer arriving during the send finds the wait
    // already marked.
    waitAnswered_ = true;
    waitWasAnswered();
    // Still true when the session is gone: the keys were handed to the engine, so the answer was
    // given.
    if (!typeForUser(ApprovalWait::keystrokes(kind_, decision))) return true;
    needsAttention_ = false;
    // With no pending request left, repeating the same answer fails the comparison at the top.
    pendingRequest_.reset();
    if (hooks_.clearDelivered) hooks_.clearDelivered(id_);
    emit changed();
    return true;
}

void SessionController::sendInterrupt() {
    // ESC alone: the agent stops its turn; Ctrl-C could end the agent itself.
    typeForUser("\x1B");
}

// --- Prompts and slash commands -------------------------------------------

void SessionController::sendLine(std::string_view text) {
    typeForUser(std::string(text) + std::string(AgentControl::enterKey));
}

void SessionController::refuseBusyDraft() {
    beep();
    emit focusRequested();
    showNotice(L10n::t(inputs_.language, "pane.draftBusy"));
}

void SessionController::showNotice(std::string text) {
    transientNotice_ = std::move(text);
    // The number keeps an old timer from clearing a newer text: if notice 2 replaces notice 1
    // early, the first timer finds 2 instead of 1 and leaves it alone.
    const std::uint64_t notice = ++noticeGeneration_;
    QPointer<SessionController> self(this);
    runLater(noticeDuration, [self, notice] {
        if (!self || self->noticeGeneration_ != notice || !self->transientNotice_) return;
        self->transientNotice_.reset();
        emit self->changed();
    });
    emit changed();
}

// Each delay counts from this call, not from the key before, because the loop hands out all the
// timers at once. Keys due at 0 are typed before play returns.
void SessionController::play(const std::vector<AgentControl::Keystroke>& keys, std::function<void()> afterMenu) {
    // Shared by the digits of one command: the first one the menu does not
    // show ends the rest, and the last one typed completes the command.
    struct Menu {
        int remaining = 0;
        bool abandoned = false;
        std::function<void()> done;
    };
    auto menu = std::make_shared<Menu>();
    menu->remaining = static_cast<int>(
        std::count_if(keys.begin(), keys.end(), [](const auto& k) { return k.menuDigit.has_value(); }));
    menu->done = std::move(afterMenu);
    // Without digits there is no menu to wait for, so the completion runs at once, before the
    // first key.
    if (menu->remaining == 0 && menu->done) menu->done();

    QPointer<SessionController> self(this);
    for (const AgentControl::Keystroke& key : keys) {
        auto body = [self, key, menu] {
            if (!self) return;
            if (key.menuDigit) {
                if (menu->abandoned) return;
                // The screen is read when the digit is due, not when it is scheduled, so a digit
                // is typed only into a menu that shows it. Only digits honour abandoned: the
                // schedule's other keys are still typed.
                if (!AgentControl::showsMenuEntry(self->visibleRows(self->engine_.visibleRowCount()), *key.menuDigit)) {
                    menu->abandoned = true;
                    return;
                }
            }
            if (!self->typeForUser(key.text)) return;
            // With two digits the count goes 2, 1, 0, and done runs right after the second is
            // typed.
            if (key.menuDigit && --menu->remaining == 0 && menu->done) menu->done();
        };
        if (key.at.count() == 0) {
            body();
            // A key typed inline may have ended the session, and runLater must not be called on a
            // destroyed object.
            if (!self) return;
        } else {
            runLater(key.at, std::move(body));
        }
    }
}

bool SessionController::sendPrompt(std::string_view text) {
    const auto draft = draftText();
    if (!AgentControl::acceptsTyping(draft)) {
        refuseBusyDraft();
        return false;
    }
    // True means the schedule was started, not that all its keys were typed; the session may even
    // be gone by then.
    play(AgentControl::promptSchedule(text, *draft), {});
    return true;
}

bool SessionController::typeSlashCommand(std::string_view command, const std::vector<int>& digits) {
    return typeSlashCommand(command, digits, {});
}

bool SessionController::typeSlashCommand(std::string_view command, const std::vector<int>& digits,
                                         std::function<void()> afterMenu) {
    const auto draft = draftText();
    if (!AgentControl::acceptsTyping(draft)) {
        refuseBusyDraft();
        return false;
    }
    // When the menu does not show a digit the caller still gets true, but afterMenu never runs.
    play(AgentControl::slashCommandSchedule(command, digits, *draft), std::move(afterMenu));
    return true;
}

// --- Model, effort, permission mode ---------------------------------------

void SessionController::setModel(const std::string& modelID) {
    switch (kind_) {
    case SessionKind::codex:
        pickCodexModel(modelID, effortLevel_);
        return;
    case SessionKind::claude: {
        QPointer<SessionController> self(this);
        if (!sendPrompt("/model " + modelID) || !self) return;
        recordModelSwitch(modelID);
        emit changed();
        return;
    }
    case SessionKind::gemini:
    case SessionKind::shell:
    case SessionKind::service:
        return;
    }
}

void SessionController::setEffort(const std::string& effort) {
    switch (kind_) {
    case SessionKind::codex:
        // Codex takes model and effort through the same picker, so without a known model the
        // request is dropped.
        if (modelName_) pickCodexModel(*modelName_, effort);
        return;
    case SessionKind::claude: {
        QPointer<SessionController> self(this);
        if (!sendPrompt("/effort " + effort) || !self) return;
        // Recorded once typing has begun, without waiting for the agent to confirm it.
        effortLevel_ = effort;
        emit changed();
        return;
    }
    case SessionKind::gemini:
    case SessionKind::shell:
    case SessionKind::service:
        return;
    }
}

void SessionController::pickCodexModel(const std::string& modelID, const std::optional<std::string>& effort) {
    // An empty catalogue is read again on each call, so a file that appears later is picked up.
    if (codexCatalog_.empty()) codexCatalog_ = AgentSettingsFiles::codexCatalog(inputs_.homeFolder);
    std::optional<std::string_view> asked;
    if (effort) asked = *effort;
    const auto digits = CodexPicker::digits(modelID, asked, codexCatalog_);
    if (!digits) {
        // Only opens the picker, for the user to choose.
        typeSlashCommand("/model", {});
        return;
    }
    // Worked out now and captured by value, because the completion may run from a timer after the
    // arguments are gone.
    auto recorded = AgentControl::codexEffortToRecord(modelID, effort, codexCatalog_);
    QPointer<SessionController> self(this);
    // Recorded only once the picker took every digit.
    typeSlashCommand("/model", *digits, [self, modelID, recorded] {
        if (!self) return;
        self->modelName_ = modelID;
        if (recorded) self->effortLevel_ = recorded;
        emit self->changed();
    });
}

void SessionController::setPermissionMode(const std::string& mode) {
    if (kind_ != SessionKind::claude) return;
    // Stepping from a stale belief could land on bypassPermissions.
    if (!permissionModeKnown_ && bypassInCycle_) {
        beep();
        return;
    }
    const auto cycle = permissionModeCycle();
    const auto steps = AgentControl::permissionSteps(permissionMode_, mode, cycle);
    if (!steps) return;
    std::string keys;
    // All steps go out in one send: for 2 steps the string holds shiftTab twice. For 0 steps it is
    // empty, and the mode is still recorded below.
    for (int i = 0; i < *steps; ++i) keys += AgentControl::shiftTab;
    if (!typeForUser(keys)) return;
    permissionMode_ = mode;
    permissionSwitchedAt_ = inputs_.now();
    emit changed();
}

std::vector<std::string> SessionController::availableEfforts() const {
    return AgentControl::availableEfforts(kind_, modelName_, codexCatalog_);
}

std::vector<std::string> SessionController::permissionModeCycle() const {
    return AgentControl::permissionModeCycle(bypassInCycle_);
}

}  // namespace orvane
