// A session that runs no program, for tests of what owns sessions: it
// starts as a session does (following its transcript, resuming, its
// timers) but without a terminal process, takes its status from the test
// (applyStatus) and ends when terminated, as a hung-up program would, or
// when the test ends it.
#pragma once

#include <QObject>

#include <optional>

#include "app/sessions/session_controller.hpp"
#include "app/store/app_store.hpp"

namespace orvane::testing {

class FakeSession final : public SessionController {
    Q_OBJECT
public:
    FakeSession(SessionRequest wanted, QObject* parent)
        : SessionController(wanted.projectID, std::move(wanted.workingDirectory), wanted.kind, std::move(wanted.command),
                            std::move(wanted.title), std::move(wanted.inputs), parent) {}

    void terminate() override {
        terminated_ = true;
        SessionController::terminate();
        // The end arrives later, as a real program's does.
        if (!hasExited()) {
            QMetaObject::invokeMethod(
                this, [this] { if (!hasExited()) processEnded(std::nullopt); }, Qt::QueuedConnection);
        }
    }
    // The program ends by itself with `exitCode` (none: by a signal).
    void end(std::optional<int> exitCode) { processEnded(exitCode); }

    [[nodiscard]] bool started() const { return started_; }
    [[nodiscard]] bool terminated() const { return terminated_; }

    // The store's factory of fake sessions.
    static SessionController* make(SessionRequest wanted, QObject* parent) { return new FakeSession(std::move(wanted), parent); }

protected:
    // Everything a start does but the program.
    void startProgram(const std::string&, const std::vector<std::string>&, const std::vector<std::string>&) override {
        started_ = true;
    }

private:
    bool started_ = false;
    bool terminated_ = false;
};

}  // namespace orvane::testing
