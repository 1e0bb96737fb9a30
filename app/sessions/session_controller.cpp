#include "app/sessions/session_controller.hpp"

#include <QPointer>

#include <algorithm>
#include <span>

#include "core/activity/limits/terminal_limits.hpp"
#include "core/activity/terminal/claude_model_switch.hpp"
#include "core/activity/transcripts/tab_title.hpp"
#include "core/foundation/overloaded.hpp"
#include "core/l10n/l10n.hpp"
#include "core/sessions/output_prescan.hpp"
#include "core/sessions/session_launch.hpp"
#include "core/sessions/session_titles.hpp"
#include "core/sessions/status_rules.hpp"

namespace orvane {
namespace {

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
      lastRealInputAt_(Date{}) {
    if (!inputs_.now) inputs_.now = [] { return orvane::now(); };
    startedAt_ = inputs_.now();
    lastOutputAt_ = startedAt_;
    if (isAgent(kind_)) status_ = SessionStatus::ready;
    engine_.setObserver([this](const TerminalEvent& event) { handle(event); });
}

// The engine ends the process; its end must find nobody.
SessionController::~SessionController() { engine_.setObserver(nullptr); }

void SessionController::start() {
    if (started_) return;
    started_ = true;
    SessionLaunch::Request request;
    request.kind = kind_;
    request.command = command_;
    request.terminalEnvironment = TerminalEngine::defaultEnvironment("xterm-256color", true);
    request.language = inputs_.locale;
    if (inputs_.loginEnvironment) request.loginEnvironment = std::span<const std::string>(*inputs_.loginEnvironment);
    if (!inputs_.loginShell.empty()) request.shell = inputs_.loginShell;
    request.userStatusLineConfigured =
        inputs_.hasStatusLine && SessionLaunch::wantsStatusLineOverride(kind_, command_);
    const SessionLaunch::Plan plan = SessionLaunch::plan(request);
    engine_.startProcess(plan.executable, plan.arguments, plan.environment, workingDirectory_);
}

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

void SessionController::terminate() {
    if (!hasExited_) engine_.terminate();
}

void SessionController::processEnded(std::optional<int> exitCode) {
    hasExited_ = true;
    status_ = SessionLaunch::statusAfterExit(exitCode);
    needsAttention_ = true;
    emit changed();
    emit attentionNeeded(this);
}

void SessionController::applyStatus(SessionStatus status) {
    if (status == status_) return;
    const SessionStatus old = status_;
    status_ = status;
    if (status == SessionStatus::waiting) {
        waitAnswered_ = false;
    } else {
        pendingRequest_.reset();
    }
    if (SessionStatusRules::callsForAttention(old, status, userHasInteracted_, needsAttention_)) {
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

void SessionController::recordModelSwitch(const std::string& modelID) { modelName_ = modelID; }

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
        lastOutputAt_ = inputs_.now();
        if (!hasExited_) {
            const auto target = SessionStatusRules::afterOutput({status_, isAgent(kind_), userHasInteracted_},
                                                                secondsSince(lastRealInputAt_));
            if (target) {
                status_ = *target;
                emit changed();
                if (!self) return;
            }
        }
    }
    if (kind_ != SessionKind::shell && !detectedPort_) lookForPort(output.bytes);
    if (self && isAgent(kind_)) lookForLimit(output.bytes);
    if (self && kind_ == SessionKind::claude) lookForModel(output.bytes);
}

void SessionController::bellRang() {
    if (hasExited_) return;
    applyStatus(SessionStatusRules::afterBell({status_, isAgent(kind_), userHasInteracted_}));
}

void SessionController::inputSent(std::string_view bytes) {
    if (!SessionStatusRules::isTyping(bytes)) return;
    lastRealInputAt_ = inputs_.now();
    const auto after = SessionStatusRules::afterTyping(status_, userHasInteracted_, waitAnswered_);
    if (after.answersWait) {
        waitAnswered_ = true;
        pendingRequest_.reset();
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

void SessionController::lookForLimit(std::string_view chunk) {
    auto text = candidate(OutputPrescan::limitNeedles, chunk);
    if (!text) return;
    const TimeZone zone = TimeZone::current();
    auto block = RateLimitSignals::detectInTerminalText(*text, inputs_.now(), Calendar(zone), zone);
    if (!block || rateLimitBlock_ == block) return;
    rateLimitBlock_ = std::move(block);
    emit changed();
}

void SessionController::lookForModel(std::string_view chunk) {
    auto text = candidate(OutputPrescan::modelNeedles, chunk);
    if (!text) return;
    auto model = ClaudeModelSwitch::detectInTerminalText(*text);
    if (!model || model == modelName_) return;
    recordModelSwitch(*model);
    emit changed();
}

// --- Titles ----------------------------------------------------------------

void SessionController::titleChanged(const std::string& title) {
    switch (kind_) {
    case SessionKind::claude: {
        auto cleaned = TabTitle::fromClaudeOSC(title);
        if (!cleaned || *cleaned == autoTitle_) return;
        autoTitle_ = *cleaned;
        emit changed();
        return;
    }
    case SessionKind::codex:
        if (auto status = SessionTitles::statusFromCodexTitle(title, userHasInteracted_)) applyStatus(*status);
        return;
    case SessionKind::gemini:
    case SessionKind::shell:
    case SessionKind::service:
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
