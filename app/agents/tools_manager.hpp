// What the program knows of the agent command-line tools: whether each is
// installed (and its version), whether the user is logged in to it, whether
// npm is there, and the log of the last install. Detection runs one probe
// script in the user's login shell; logins are tested from credential files
// and API-key variables; an install runs the tool's fixed npm command. All
// of it runs on worker threads and is applied on the main thread, where every
// member is used. Failures are silent: they show only as states.
#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/app_environment.hpp"
#include "core/agents/agent_tool.hpp"
#include "core/agents/tool_probe.hpp"
#include "core/l10n/app_language.hpp"

namespace orvane {

class LoginEnvironment;

// What a run of the tools reads from outside, taken on the main thread when
// a refresh or install starts.
struct ToolsInputs {
    std::string loginShell;                                     // absolute path
    std::string homeFolder;                                     // where the credential files live
    std::optional<std::vector<std::string>> loginEnvironment;   // captured so far; tested for presence only
    std::vector<std::string> processEnvironment;                // the children's environment, "KEY=value"
    AppLanguage language = AppLanguage::en;                      // of the install log's lines
};

// The program's values: the user's shell, the home and process environment
// of `environment`, what `login` captured so far (none without it) and the
// UI language. Main thread only.
[[nodiscard]] ToolsInputs currentToolsInputs(const AppEnvironment& environment,
                                             const LoginEnvironment* login = nullptr);

// A start-up file that never returns or a hanging --version must not hold a
// worker for good; at a limit the whole process group is killed.
struct ToolsTimeLimits {
    std::chrono::milliseconds probe{30000};
    std::chrono::milliseconds readBack{30000};
    std::chrono::milliseconds install{std::chrono::minutes(15)};
};

class ToolsManager : public QObject {
    Q_OBJECT
public:
    using States = std::map<std::string, ToolState, std::less<>>;
    using AuthStates = std::map<std::string, AuthState, std::less<>>;

    // `inputs`: currentToolsInputs over this process's environment, read
    // once, when empty.
    explicit ToolsManager(std::function<ToolsInputs()> inputs = {}, ToolsTimeLimits limits = {},
                          QObject* parent = nullptr);
    ~ToolsManager() override;

    [[nodiscard]] const States& states() const { return detection_.states; }
    [[nodiscard]] const AuthStates& authStates() const { return authStates_; }
    // Absent before the first probe and during each until its npm line.
    [[nodiscard]] std::optional<bool> npmAvailable() const { return detection_.npmAvailable; }
    [[nodiscard]] const std::string& installLog() const { return installLog_; }

    // By the first tool that runs sessions of `kind`; shell and service are
    // always installed and connected.
    [[nodiscard]] bool isInstalled(SessionKind kind) const;
    [[nodiscard]] bool isConnected(SessionKind kind) const;

    // Probes every tool and npm in one login shell, and the logins. A new
    // refresh supersedes the running one: its lines and its end are dropped.
    void refresh();
    // The logins only; the three results are applied in one step.
    void refreshAuth();
    // Installs a tool of the fixed table, by its id, unless one of it runs.
    // Only a user's click calls it; it never elevates.
    void install(std::string_view toolID);

signals:
    void statesChanged();
    void authStatesChanged();
    void npmAvailableChanged();
    void installLogChanged();
    // After a current probe's last line and its end were applied.
    void probeFinished();
    void loginsApplied();
    // After the read-back set the tool's state.
    void installFinished(const QString& toolID);

private:
    struct Relay;

    void emitChange(ToolProbe::Change change);
    void applyProbeLines(std::uint64_t generation, const std::vector<std::string>& lines);
    void finishProbe(std::uint64_t generation, bool failed);
    void applyLogins(std::uint64_t generation, bool claude, bool codex, bool gemini);
    void appendInstallOutput(std::string_view chunk);
    void appendInstallLine(const std::string& line);
    void applyReadBack(const std::string& toolID, bool found, const std::string& version, const std::string& note);

    std::function<ToolsInputs()> inputs_;
    ToolsTimeLimits limits_;
    std::shared_ptr<Relay> relay_;
    ToolProbe::Detection detection_;
    AuthStates authStates_;
    std::string installLog_;
    std::uint64_t probeGeneration_ = 0;
    std::uint64_t authGeneration_ = 0;
};

}  // namespace orvane
