// The layout self-test: with "ORVANE_SELFTEST" exactly "1" in the
// environment, the application drives its own workspace, once its window is
// first shown, through a fixed script of scenarios and then a seeded random
// run, against the real store, panes and shells, and reports each
// verification as a "[selftest] " line on standard output. At the end it
// removes the projects it made and ends the process: 0 when the random run
// finished, 2 when a pane a step needs was missing, 3 after a persistent
// failure of the random run. Its folders are made inside a private
// temporary folder, which a normal end removes.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/self_test_checks.hpp"
#include "app/shell/self_test_task.hpp"
#include "core/foundation/uuid.hpp"
#include "core/model/session_kind.hpp"

class QWidget;

namespace orvane {

class AppStore;
class SessionController;

class SelfTest : public QObject {
    Q_OBJECT
public:
    // Starts the run when the environment asks for it; once per process.
    static void runIfRequested(AppStore& store, QWidget& window);

private:
    struct FuzzResult {
        Uuid project;
        bool completed = false;
    };

    SelfTest(AppStore& store, QWidget& window);

    Task<bool> run();
    Task<FuzzResult> runFuzz(Uuid mainProject);
    Pause pause(double seconds) { return Pause{this, seconds}; }

    void say(const std::string& line) const;
    [[noreturn]] void abortRun(std::string_view line);
    [[noreturn]] void finish(int exitCode);

    [[nodiscard]] std::optional<Uuid> addProject(const std::string& folderName);
    SessionController* start(const Uuid& projectID, std::string title, SessionKind kind = SessionKind::shell,
                             std::optional<std::string> command = std::nullopt);
    [[nodiscard]] std::optional<Uuid> leafOf(const SessionController* session) const;
    [[nodiscard]] std::optional<Uuid> firstEmptyLeaf(const Uuid& projectID) const;
    [[nodiscard]] std::optional<Uuid> rootSplit(const Uuid& projectID) const;
    [[nodiscard]] std::size_t leafCount(const Uuid& projectID) const;
    [[nodiscard]] static bool alive(const SessionController* session);
    [[nodiscard]] static bool attached(const SessionController* session);
    void dump(std::string_view label) const;
    void pendTo(const Uuid& projectID, const std::optional<Uuid>& leaf);
    void setFrame(const QRect& frame);
    void zoom();

    AppStore& store_;
    QWidget& window_;
    SelfTestChecks checks_;
    // The private folder the projects' folders are made in.
    std::filesystem::path base_;
    Uuid p1_;
    QPointer<SessionController> s1_;
};

}  // namespace orvane
