#include "app/sessions/login_env.hpp"

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent>

#include "app/platform/child_process.hpp"
#include "app/platform/login_shell.hpp"
#include "app/platform/process_environment.hpp"
#include "core/sessions/login_shell.hpp"
#include "core/sessions/session_launch.hpp"

namespace orvane::LoginEnv {
namespace {

// Far beyond any real environment: a start-up file that floods the output
// is given up rather than buffered.
constexpr std::size_t kMaxOutput = 16 * 1024 * 1024;

void assertMainThread() {
    Q_ASSERT(QCoreApplication::instance() == nullptr ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
}

}  // namespace

std::optional<std::vector<std::string>> capture(const std::string& shell, std::span<const std::string> environment,
                                                std::chrono::milliseconds timeLimit) {
    ChildRequest request;
    request.argv.push_back(LoginShell::commandShell(shell));  // csh cannot take "-l -i -c"
    for (const auto& arg : captureArguments()) request.argv.push_back(arg);
    // What a session inherits, so that the capture holds none of this
    // process's own variables.
    request.environment = SessionLaunch::inheritedEnvironment(environment);
    request.timeLimit = timeLimit;
    request.outputCap = kMaxOutput;
    // Never read, so it must not fill up and block the shell.
    request.discardStderr = true;
    // The shell leads a session of its own, so ending it ends what it
    // started, and it has no controlling terminal to take from the application.
    const ChildResult result = runChild(request);
    if (result.outcome != ChildResult::Outcome::exited || result.exitStatus != 0) return std::nullopt;
    return parseCapture(result.output);
}

}  // namespace orvane::LoginEnv

namespace orvane {

LoginEnvironment::LoginEnvironment() : state_(std::make_shared<State>()) {}

QFuture<void> LoginEnvironment::warmUp(const std::string& shell, std::vector<std::string> environment) {
    LoginEnv::assertMainThread();
    std::weak_ptr<State> state = state_;
    return QtConcurrent::run([shell, environment = std::move(environment)] { return LoginEnv::capture(shell, environment); })
        .then(QCoreApplication::instance(), [state](std::optional<std::vector<std::string>> result) {
            if (auto alive = state.lock()) alive->captured = std::move(result);
        });
}

const std::optional<std::vector<std::string>>& LoginEnvironment::captured() const {
    LoginEnv::assertMainThread();
    return state_->captured;
}

void LoginEnvironment::setCaptured(std::optional<std::vector<std::string>> environment) {
    LoginEnv::assertMainThread();
    state_->captured = std::move(environment);
}

}  // namespace orvane
