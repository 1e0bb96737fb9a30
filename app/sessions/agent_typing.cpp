/*
 * Types into a session's terminal on the user's behalf and keeps the short notice shown when
 * typing is refused. Prompts and slash commands first read the draft off the screen, then either
 * refuse or play a timed key schedule, each key passing through typeForUser. Model, effort,
 * permission and approval state stays in the session, which is told of a change through its record
 * and approval calls. Sending text can destroy the session and this object with it, so a QPointer
 * to the session is tested after a send before anything else is touched.
 */
#include "app/sessions/agent_typing.hpp"

#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <memory>

#include "app/sessions/agent_settings_files.hpp"
#include "app/sessions/session_controller.hpp"
#include "core/activity/terminal/terminal_composer.hpp"
#include "core/activity/usage/codex_picker.hpp"
#include "core/l10n/l10n.hpp"
#include "core/sessions/approval_wait.hpp"

namespace orvane {
namespace {

// The rows the input box is looked for in.
constexpr int kDraftRows = 14;

}  // namespace

void AgentTyping::beep() {
    if (session_.hooks().beep)
        session_.hooks().beep();
    else
        QApplication::beep();
}

bool AgentTyping::typeForUser(std::string_view text) {
    // The guard is on the session because this object goes with it: once the pointer is null,
    // typingForUser_ no longer exists either.
    QPointer<SessionController> self(&session_);
    typingForUser_ = true;
    session_.engine().sendText(text);
    if (!self) return false;
    typingForUser_ = false;
    return true;
}

std::optional<std::string> AgentTyping::draftText() const {
    return TerminalComposer::draft(session_.visibleRows(kDraftRows));
}

// --- Approvals ------------------------------------------------------------

bool AgentTyping::answerApproval(ApprovalPolicy::Decision decision, Date now, std::uint64_t waitID,
                                 const ApprovalPolicy::Request& request) {
    // Enter without the prompt on screen would submit the user's draft.
    if (!session_.takeApprovalAnswer(now, waitID, request)) return false;
    // takeApprovalAnswer has accepted the answer by now, so losing the session during the send
    // still counts as answered; only approvalTyped is left out.
    if (!typeForUser(ApprovalWait::keystrokes(session_.kind(), decision))) return true;
    session_.approvalTyped();
    return true;
}

// --- Prompts and slash commands -------------------------------------------

void AgentTyping::sendLine(std::string_view text) {
    // Text and Enter go out in one send without a look at the draft; sendPrompt is the path that
    // checks it.
    typeForUser(std::string(text) + std::string(AgentControl::enterKey));
}

void AgentTyping::refuseBusyDraft() {
    beep();
    emit session_.focusRequested();
    showNotice(L10n::t(session_.inputs().language, "pane.draftBusy"));
}

void AgentTyping::showNotice(std::string text) {
    transientNotice_ = std::move(text);
    // A later notice raises the number, so the timer of an earlier one no longer matches and the
    // new text keeps its full time.
    const std::uint64_t notice = ++noticeGeneration_;
    QPointer<SessionController> self(&session_);
    session_.runLater(noticeDuration, [self, this, notice] {
        // The session test has to come first, since the other two read members that are gone when
        // it is null.
        if (!self || noticeGeneration_ != notice || !transientNotice_) return;
        transientNotice_.reset();
        emit self->changed();
    });
    emit session_.changed();
}

void AgentTyping::play(const std::vector<AgentControl::Keystroke>& keys, std::function<void()> afterMenu) {
    // Shared by the digits of one command: the first one the menu does not
    // show ends the rest, and the last one typed completes the command.
    struct Menu {
        int remaining = 0;
        bool abandoned = false;
        std::function<void()> done;
    };
    // Shared ownership, because delayed keys still use the count after this function has returned.
    auto menu = std::make_shared<Menu>();
    menu->remaining = static_cast<int>(
        std::count_if(keys.begin(), keys.end(), [](const auto& k) { return k.menuDigit.has_value(); }));
    menu->done = std::move(afterMenu);
    if (menu->remaining == 0 && menu->done) menu->done();

    // This object lives as long as its session.
    QPointer<SessionController> self(&session_);
    for (const AgentControl::Keystroke& key : keys) {
        // The key is copied into the body, as the schedule it comes from may be a temporary that
        // ends with this call.
        auto body = [self, this, key, menu] {
            if (!self) return;
            if (key.menuDigit) {
                if (menu->abandoned) return;
                if (!AgentControl::showsMenuEntry(self->visibleRows(self->engine().visibleRowCount()),
                                                  *key.menuDigit)) {
                    // From here on the remaining digits are skipped and done is never called,
                    // while keys without a digit are still typed.
                    menu->abandoned = true;
                    return;
                }
            }
            if (!typeForUser(key.text)) return;
            if (key.menuDigit && --menu->remaining == 0 && menu->done) menu->done();
        };
        if (key.at.count() == 0) {
            body();
            // Covers a session lost to a key typed inline, before session_ is used for the next
            // timer.
            if (!self) return;
        } else {
            session_.runLater(key.at, std::move(body));
        }
    }
}

bool AgentTyping::sendPrompt(std::string_view text) {
    const auto draft = draftText();
    if (!AgentControl::acceptsTyping(draft)) {
        refuseBusyDraft();
        return false;
    }
    // The draft was read before any key is typed, so the schedule is built from what the input box
    // held at that moment.
    play(AgentControl::promptSchedule(text, *draft), {});
    return true;
}

bool AgentTyping::typeSlashCommand(std::string_view command, const std::vector<int>& digits) {
    return typeSlashCommand(command, digits, {});
}

bool AgentTyping::typeSlashCommand(std::string_view command, const std::vector<int>& digits,
                                   std::function<void()> afterMenu) {
    const auto draft = draftText();
    if (!AgentControl::acceptsTyping(draft)) {
        refuseBusyDraft();
        return false;
    }
    // Success here says only that typing began; afterMenu is what tells that each digit was typed.
    play(AgentControl::slashCommandSchedule(command, digits, *draft), std::move(afterMenu));
    return true;
}

// --- Model, effort, permission mode ---------------------------------------

void AgentTyping::setModel(const std::string& modelID) {
    switch (session_.kind()) {
    case SessionKind::codex:
        pickCodexModel(modelID, session_.effortLevel());
        return;
    case SessionKind::claude: {
        QPointer<SessionController> self(&session_);
        // Both tests are needed: sendPrompt returns true even if the session was lost while its
        // first keys were typed.
        if (!sendPrompt("/model " + modelID) || !self) return;
        session_.recordModelSwitch(modelID);
        emit session_.changed();
        return;
    }
    case SessionKind::gemini:
    case SessionKind::shell:
    case SessionKind::service:
        return;
    }
}

void AgentTyping::setEffort(const std::string& effort) {
    switch (session_.kind()) {
    case SessionKind::codex:
        // The picker needs a model to aim at, so with none known the effort request does nothing.
        if (session_.modelName()) pickCodexModel(*session_.modelName(), effort);
        return;
    case SessionKind::claude: {
        QPointer<SessionController> self(&session_);
        if (!sendPrompt("/effort " + effort) || !self) return;
        session_.recordEffort(effort);
        emit session_.changed();
        return;
    }
    case SessionKind::gemini:
    case SessionKind::shell:
    case SessionKind::service:
        return;
    }
}

void AgentTyping::pickCodexModel(const std::string& modelID, const std::optional<std::string>& effort) {
    // Read on first need, and again on later calls for as long as the catalogue is empty.
    if (session_.codexCatalog().empty())
        session_.recordCodexCatalog(AgentSettingsFiles::codexCatalog(session_.inputs().homeFolder));
    std::optional<std::string_view> asked;
    if (effort) asked = *effort;
    const auto digits = CodexPicker::digits(modelID, asked, session_.codexCatalog());
    if (!digits) {
        // Only opens the picker, for the user to choose.
        typeSlashCommand("/model", {});
        return;
    }
    // Fixed before typing starts, so the completion records the effort that belongs to the digits
    // sent.
    auto recorded = AgentControl::codexEffortToRecord(modelID, effort, session_.codexCatalog());
    QPointer<SessionController> self(&session_);
    // Recorded only once the picker took every digit.
    typeSlashCommand("/model", *digits, [self, modelID, recorded] {
        if (!self) return;
        self->recordCodexPick(modelID, recorded);
        emit self->changed();
    });
}

void AgentTyping::setPermissionMode(const std::string& mode) {
    if (session_.kind() != SessionKind::claude) return;
    // Stepping from a stale belief could land on bypassPermissions.
    if (!session_.permissionModeKnown() && session_.bypassInCycle()) {
        beep();
        return;
    }
    const auto cycle = permissionModeCycle();
    const auto steps = AgentControl::permissionSteps(session_.permissionMode(), mode, cycle);
    // No step count means nothing is typed or recorded, and there is no beep.
    if (!steps) return;
    std::string keys;
    // A count of 3 gives three shiftTab sequences in a single send; a count of 0 sends an empty
    // text and still records the mode.
    for (int i = 0; i < *steps; ++i) keys += AgentControl::shiftTab;
    if (!typeForUser(keys)) return;
    session_.recordPermissionSwitch(mode);
    emit session_.changed();
}

std::vector<std::string> AgentTyping::availableEfforts() const {
    return AgentControl::availableEfforts(session_.kind(), session_.modelName(), session_.codexCatalog());
}

std::vector<std::string> AgentTyping::permissionModeCycle() const {
    return AgentControl::permissionModeCycle(session_.bypassInCycle());
}

}  // namespace orvane
