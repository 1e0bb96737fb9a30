#include "app/sessions/session_controller.hpp"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "app/platform/installed_locale.hpp"
#include "app/platform/login_shell.hpp"
#include "app/sessions/login_env.hpp"
#include "app/workspace/terminal_theme.hpp"
#include "core/activity/limits/terminal_limits.hpp"
#include "core/activity/terminal/claude_model_switch.hpp"
#include "core/activity/terminal/codex_signals.hpp"
#include "core/activity/transcripts/tab_title.hpp"
#include "core/l10n/l10n.hpp"
#include "core/model/theme.hpp"
#include "core/sessions/output_prescan.hpp"
#include "core/sessions/session_launch.hpp"
#include "core/sessions/status_rules.hpp"

namespace orvane {
namespace {

constexpr Color kCaretColor{0.38, 0.65, 1.0};
constexpr std::size_t kMaxSettingsBytes = 4 * 1024 * 1024;

double secondsSince(Date then) { return std::chrono::duration<double>(now() - then).count(); }

// The user's own Claude settings define a status line of their own.
bool userStatusLineConfigured() {
    QFile file(QDir::home().filePath(QStringLiteral(".claude/settings.json")));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = file.read(kMaxSettingsBytes);
    return SessionLaunch::definesStatusLine(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

const std::string& sessionLanguage() {
    static const std::string language(localeInstalled(SessionLaunch::preferredLanguage.data())
                                          ? SessionLaunch::preferredLanguage
                                          : SessionLaunch::fallbackLanguage);
    return language;
}

std::string abbreviatingHome(const QString& path) {
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != QStringLiteral("/")) {
        if (path == home) return "~";
        if (path.startsWith(home + QLatin1Char('/'))) return ("~" + path.mid(home.size())).toStdString();
    }
    return path.toStdString();
}

}  // namespace

SessionController::SessionController(Uuid projectID, const std::string& workingDirectory, SessionKind kind,
                                     std::optional<std::string> command, std::string title, QObject* parent)
    : QObject(parent),
      id_(Uuid::random()),
      projectID_(projectID),
      kind_(kind),
      command_(std::move(command)),
      startedAt_(now()),
      userTitle_(std::move(title)),
      lastOutputAt_(startedAt_),
      lastRealInputAt_(Date{}) {
    terminalView_ = std::make_unique<SessionTerminalView>();
    terminalView_->resize(800, 600);
    terminalView_->setTerminalFont(terminalFont(fontSize_));
    terminalView_->setForegroundColor(qColor(terminalForegroundColor));
    terminalView_->setCaretColor(qColor(kCaretColor));
    if (isAgent(kind_)) status_ = SessionStatus::ready;
    applyBackgroundTint();

    TerminalEngine& engine = terminalView_->engine();
    connect(&engine, &TerminalEngine::titleChanged, this, &SessionController::terminalTitleChanged);
    connect(&engine, &TerminalEngine::directoryChanged, this, &SessionController::directoryChanged);
    connect(&engine, &TerminalEngine::processTerminated, this, &SessionController::processEnded);
    connect(terminalView_.get(), &TerminalView::focusReceived, this, &SessionController::focused);
    installCallbacks();
    start(workingDirectory);

    if (isAgent(kind_)) {
        statusTimer_ = new QTimer(this);
        connect(statusTimer_, &QTimer::timeout, this, &SessionController::statusTick);
        statusTimer_->start(statusTickMs);
        telemetryTimer_ = new QTimer(this);
        connect(telemetryTimer_, &QTimer::timeout, this, &SessionController::telemetryTick);
        telemetryTimer_->start(telemetryTickMs);
    }
}

// The view goes first: it ends the process, whose end must find nobody.
SessionController::~SessionController() {
    disconnect(&terminalView_->engine(), nullptr, this, nullptr);
    terminalView_.reset();
}

void SessionController::installCallbacks() {
    QPointer<SessionController> self(this);
    SessionTerminalView& view = *terminalView_;
    view.onActivity = [self] {
        if (self) self->handleActivity();
    };
    view.onBell = [self] {
        if (self) self->handleBell();
    };
    view.onUserInput = [self] {
        if (self) self->handleUserInput();
    };
    if (kind_ != SessionKind::shell) {
        view.onPortCandidate = [self](const std::string& text) {
            if (self) self->handlePortCandidate(text);
        };
    }
    if (isAgent(kind_)) {
        view.onLimitCandidate = [self](const std::string& text) {
            if (self) self->handleLimitCandidate(text);
        };
    }
    if (kind_ == SessionKind::claude) {
        view.onModelCandidate = [self](const std::string& text) {
            if (self) self->handleModelCandidate(text);
        };
    }
}

void SessionController::start(const std::string& workingDirectory) {
    SessionLaunch::Request request;
    request.kind = kind_;
    request.command = command_;
    request.terminalEnvironment = TerminalEngine::defaultEnvironment("xterm-256color", true);
    request.language = sessionLanguage();
    const auto& captured = LoginEnv::captured();
    if (captured) request.loginEnvironment = std::span<const std::string>(*captured);
    request.shell = loginShellPath();
    request.userStatusLineConfigured =
        SessionLaunch::wantsStatusLineOverride(kind_, command_) && userStatusLineConfigured();
    const SessionLaunch::Plan plan = SessionLaunch::plan(request);
    terminalView_->engine().startProcess(plan.executable, plan.arguments, plan.environment, workingDirectory);
}

std::string SessionController::displayTitle() const {
    if (!userTitle_.empty()) return userTitle_;
    if (!autoTitle_.empty()) return autoTitle_;
    const DisplayText name = displayName(kind_);
    return name.isKey ? L10n::t(name.text) : std::string(name.text);
}

// --- Lifecycle -------------------------------------------------------------

void SessionController::stopTimer(QTimer*& timer) {
    if (timer == nullptr) return;
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
}

void SessionController::terminate() {
    stopTimer(statusTimer_);
    stopTimer(telemetryTimer_);
    if (!hasExited_) terminalView_->engine().terminate();
}

void SessionController::processEnded(std::optional<int> exitCode) {
    hasExited_ = true;
    // The telemetry timer runs on and checks the end itself.
    stopTimer(statusTimer_);
    status_ = SessionLaunch::statusAfterExit(exitCode);
    needsAttention_ = true;
    emit changed();
    emit attentionNeeded(this);
}

// Agent sessions tick so that, once output goes quiet, the status can follow
// the phase read from the agent's transcript; nothing reads it yet.
void SessionController::statusTick() {
    if (hasExited_) return;
}

void SessionController::telemetryTick() {
    if (hasExited_) return;
}

void SessionController::applyStatus(SessionStatus status) {
    if (status == status_) return;
    const SessionStatus old = status_;
    status_ = status;
    if (status == SessionStatus::waiting) {
        approvalAskedAt_ = now();
        approvalAnswered_ = false;
    } else {
        approvalAskedAt_.reset();
        pendingRequest_.reset();
    }
    const bool attention = SessionStatusRules::callsForAttention(old, status, userHasInteracted_, needsAttention_);
    if (attention) {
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
    modelSwitchedFrom_ = modelName_;
    modelSwitchedAt_ = now();
    modelName_ = modelID;
}

// --- Terminal signals ------------------------------------------------------

void SessionController::handleActivity() {
    lastOutputAt_ = now();
    if (hasExited_) return;
    const auto target = SessionStatusRules::afterOutput({status_, isAgent(kind_), userHasInteracted_},
                                                        secondsSince(lastRealInputAt_));
    if (!target) return;
    status_ = *target;
    emit changed();
}

void SessionController::handleBell() {
    if (hasExited_) return;
    applyStatus(SessionStatusRules::afterBell({status_, isAgent(kind_), userHasInteracted_}));
}

void SessionController::handleUserInput() {
    lastRealInputAt_ = now();
    if (status_ == SessionStatus::waiting && !approvalAnswered_) {
        // Typing into a waiting session answers it.
        approvalAnswered_ = true;
        pendingRequest_.reset();
    }
    if (!userHasInteracted_) {
        userHasInteracted_ = true;
        if (status_ == SessionStatus::ready) {
            status_ = SessionStatus::working;
            emit changed();
        }
    }
}

void SessionController::handlePortCandidate(const std::string& text) {
    if (detectedPort_) return;
    auto port = OutputPrescan::detectPort(text);
    if (!port) return;
    detectedPort_ = port;
    // A session keeps its first port; the view stops looking.
    terminalView_->onPortCandidate = nullptr;
    emit changed();
}

void SessionController::handleLimitCandidate(const std::string& text) {
    if (!isAgent(kind_)) return;
    const TimeZone zone = TimeZone::current();
    auto block = RateLimitSignals::detectInTerminalText(text, now(), Calendar(zone), zone);
    if (!block || rateLimitBlock_ == block) return;
    rateLimitBlock_ = std::move(block);
    emit changed();
}

void SessionController::handleModelCandidate(const std::string& text) {
    auto model = ClaudeModelSwitch::detectInTerminalText(text);
    if (!model || model == modelName_) return;
    recordModelSwitch(*model);
    emit changed();
}

// --- Titles ----------------------------------------------------------------

void SessionController::terminalTitleChanged(const QString& title) {
    const std::string text = title.toStdString();
    switch (kind_) {
    case SessionKind::claude: {
        auto cleaned = TabTitle::fromClaudeOSC(text);
        if (!cleaned) return;
        claudeTitleFromOSC_ = true;
        if (*cleaned == autoTitle_) return;
        autoTitle_ = *cleaned;
        emit changed();
        return;
    }
    case SessionKind::codex:
        // Codex's title names its state, not its task.
        if (CodexSignals::isActionRequired(text)) {
            applyStatus(userHasInteracted_ ? SessionStatus::waiting : SessionStatus::ready);
        }
        return;
    case SessionKind::gemini:
    case SessionKind::shell:
    case SessionKind::service:
        autoTitle_ = text;
        emit changed();
        return;
    }
}

void SessionController::directoryChanged(const QString& directory) {
    if (kind_ != SessionKind::shell) return;
    // A title the program set keeps its place; a folder title follows.
    if (!autoTitle_.empty() && !autoTitle_.starts_with('~') && !autoTitle_.starts_with('/')) return;
    const QUrl url(directory, QUrl::StrictMode);
    const QString path = url.isValid() && !url.path().isEmpty() ? url.path() : directory;
    autoTitle_ = abbreviatingHome(path);
    emit changed();
}

// --- Hosting ---------------------------------------------------------------

void SessionController::registerHost(QWidget* container) {
    const bool known = std::ranges::any_of(hostCandidates_, [&](const WeakHost& h) { return h.view == container; });
    if (!known) hostCandidates_.push_back({container});
    scheduleHostReconcile();
}

void SessionController::unregisterHost(QWidget* container) {
    std::erase_if(hostCandidates_, [&](const WeakHost& h) { return h.view.isNull() || h.view == container; });
    scheduleHostReconcile();
}

void SessionController::scheduleHostReconcile() {
    if (hostReconcilePending_) return;
    hostReconcilePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            hostReconcilePending_ = false;
            reconcileHost();
        },
        Qt::QueuedConnection);
}

void SessionController::reconcileHost() {
    std::erase_if(hostCandidates_, [](const WeakHost& h) { return h.view.isNull(); });
    // The most recently registered container that is in a window wins.
    QWidget* winner = nullptr;
    for (auto it = hostCandidates_.rbegin(); it != hostCandidates_.rend(); ++it) {
        if (it->view && !it->view->isWindow()) {
            winner = it->view;
            break;
        }
    }
    SessionTerminalView* view = terminalView_.get();
    if (winner == nullptr) {
        hostView_ = nullptr;
        view->setParent(nullptr);
        return;
    }
    hostView_ = winner;
    if (view->parentWidget() != winner) {
        view->setParent(winner);
        view->setGeometry(winner->rect());
        if (winner->layout() == nullptr) {
            auto* layout = new QVBoxLayout(winner);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        winner->layout()->addWidget(view);
        view->show();
    }
    emit hostAttached();
}

// --- Font and tint ---------------------------------------------------------

void SessionController::adjustFontSize(double delta) {
    fontSize_ = std::clamp(fontSize_ + delta, minimumFontSize, maximumFontSize);
    applyFont();
}

void SessionController::setFontSize(double size) {
    fontSize_ = size;
    applyFont();
}

void SessionController::applyFont() {
    terminalView_->setTerminalFont(terminalFont(fontSize_));
}

void SessionController::setTintIndex(std::optional<int> index) {
    tintIndex_ = index;
    applyBackgroundTint();
    emit changed();
}

void SessionController::applyBackgroundTint() {
    terminalView_->setBackgroundColor(qColor(terminalBackground(tintIndex_)));
}

void SessionController::focusTerminal() {
    if (terminalView_->parentWidget() == nullptr || terminalView_->hasFocus()) return;
    terminalView_->setFocus();
}

}  // namespace orvane
