/*
 * Finds which agent tools are installed and logged in, and installs one on request. The blocking
 * work runs on QtConcurrent workers that get copies of what they need; their results come back
 * through Relay as queued calls on the main thread, so the workers do not touch the manager's
 * state themselves. refresh and refreshAuth each number their runs, and a result carrying an older
 * number is dropped. An install streams its output to the log, then reads the tool back through a
 * new shell to settle its state.
 */
#include "app/agents/tools_manager.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThread>
#include <QtConcurrent>

#include <csignal>
#include <filesystem>
#include <system_error>

#include "app/platform/child_process.hpp"
#include "app/platform/login_shell.hpp"
#include "app/sessions/login_env.hpp"
#include "core/agents/install_log.hpp"
#include "core/agents/tool_logins.hpp"
#include "core/agents/tool_shell.hpp"
#include "core/agents/utf8_stream_decoder.hpp"
#include "core/l10n/l10n.hpp"

namespace orvane {
namespace {

// Probe and read-back print a few short lines; anything far beyond is a
// start-up file gone wrong.
constexpr std::size_t kProbeOutputCap = 1u << 20;

// A step killed at its limit or its cap ends as a failed exit: what a
// SIGKILL gives, unless the program had already ended by itself.
int statusOf(const ChildResult& result) {
    // Without a status of its own a stopped run gives 128 + 9 = 137; one that already holds status
    // 0 keeps it.
    if (result.outcome == ChildResult::Outcome::exited || result.exitStatus >= 0) return result.exitStatus;
    return 128 + SIGKILL;
}

ChildRequest requestFor(const ToolShell::Command& command, std::chrono::milliseconds limit) {
    ChildRequest request;
    request.argv = command.argv;
    request.environment = command.environment;
    request.timeLimit = limit;
    request.outputCap = kProbeOutputCap;
    request.discardStderr = true;
    return request;
}

std::optional<std::span<const std::string>> capturedOf(const ToolsInputs& inputs) {
    if (!inputs.loginEnvironment) return std::nullopt;
    // The span looks into inputs, which must stay alive while it is used. No value is kept apart
    // from an empty environment.
    return std::span<const std::string>(*inputs.loginEnvironment);
}

// What a script through the login shell printed on stdout; nothing from a
// shell that does not start.
std::string runShell(const ToolsInputs& inputs, const std::string& script, std::chrono::milliseconds limit) {
    const auto command = ToolShell::command(inputs.loginShell, script, inputs.processEnvironment, capturedOf(inputs));
    return runChild(requestFor(command, limit)).output;
}

}  // namespace

// Hands results from a worker to the manager on the main thread; a manager
// gone meanwhile drops them. The pointer is only read on the main thread.
struct ToolsManager::Relay {
    // Becomes null by itself when the manager is destroyed; the shared Relay lives on for as long
    // as a worker or a queued call holds it.
    QPointer<ToolsManager> target;

    // Queued on the application object rather than on the manager, as the worker cannot tell
    // whether the manager still exists.
    template <class F>
    static void post(const std::shared_ptr<Relay>& relay, F&& apply) {
        // Calls queued to one object from one thread run in order.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [relay, apply = std::forward<F>(apply)]() mutable {
                if (relay->target) apply(*relay->target);
            },
            Qt::QueuedConnection);
    }
};

ToolsInputs currentToolsInputs(const AppEnvironment& environment, const LoginEnvironment* login) {
    ToolsInputs inputs;
    inputs.loginShell = loginShellPath();
    inputs.homeFolder = environment.home;
    if (login != nullptr) inputs.loginEnvironment = login->captured();
    inputs.processEnvironment = environment.processEnvironment;
    inputs.language = L10n::language();
    return inputs;
}

ToolsManager::ToolsManager(std::function<ToolsInputs()> inputs, ToolsTimeLimits limits, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), limits_(limits), relay_(std::make_shared<Relay>()) {
    relay_->target = this;
    if (!inputs_) {
        // The environment is read once here and shared by later calls, while the shell path and
        // the language are looked up anew each time.
        inputs_ = [environment = std::make_shared<const AppEnvironment>(readAppEnvironment())] {
            return currentToolsInputs(*environment);
        };
    }
}

// Workers are neither stopped nor waited for here; their late results find a null target.
ToolsManager::~ToolsManager() = default;

bool ToolsManager::isInstalled(SessionKind kind) const {
    const AgentTool* tool = AgentTool::forKind(kind);
    // A kind without a tool has nothing to install, so it counts as ready; a tool with no known
    // state does not.
    if (tool == nullptr) return true;
    const auto it = detection_.states.find(tool->id);
    return it != detection_.states.end() && it->second.state == ToolState::Case::installed;
}

bool ToolsManager::isConnected(SessionKind kind) const {
    const AgentTool* tool = AgentTool::forKind(kind);
    if (tool == nullptr) return true;
    const auto it = authStates_.find(tool->id);
    return it != authStates_.end() && it->second == AuthState::connected;
}

void ToolsManager::emitChange(ToolProbe::Change change) {
    if (change.states) emit statesChanged();
    if (change.npm) emit npmAvailableChanged();
}

void ToolsManager::refresh() {
    // Raised before anything else: lines of run 4 then meet a counter of 5 and are dropped, so two
    // probes cannot mix.
    const std::uint64_t generation = ++probeGeneration_;
    emitChange(ToolProbe::start(detection_));
    refreshAuth();

    const ToolsInputs inputs = inputs_();
    const auto command =
        ToolShell::command(inputs.loginShell, ToolProbe::script(), inputs.processEnvironment, capturedOf(inputs));
    (void)QtConcurrent::run([relay = relay_, generation, request = requestFor(command, limits_.probe)]() mutable {
        // Kept across chunks, since a chunk may end in the middle of a line. The callback borrows
        // it by reference, which holds because it lives until runChild has returned.
        ToolProbe::LineSplitter splitter;
        request.onOutput = [&](std::string_view chunk) {
            std::vector<std::string> lines = splitter.feed(chunk);
            if (lines.empty()) return;
            Relay::post(relay, [generation, lines = std::move(lines)](ToolsManager& manager) {
                manager.applyProbeLines(generation, lines);
            });
        };
        const ChildResult result = runChild(request);
        // Only a shell that did not start counts as a failure. A probe stopped at its limit still
        // goes through finish, with the lines it gave so far.
        const bool failed = result.outcome == ChildResult::Outcome::startFailed;
        Relay::post(relay, [generation, failed](ToolsManager& manager) { manager.finishProbe(generation, failed); });
    });
}

void ToolsManager::applyProbeLines(std::uint64_t generation, const std::vector<std::string>& lines) {
    if (generation != probeGeneration_) return;
    // Collected over the batch, so many lines give at most one signal of each kind.
    ToolProbe::Change change;
    for (const auto& line : lines) {
        const auto one = ToolProbe::applyLine(detection_, line);
        change.states |= one.states;
        change.npm |= one.npm;
    }
    emitChange(change);
}

void ToolsManager::finishProbe(std::uint64_t generation, bool failed) {
    if (generation != probeGeneration_) return;
    emitChange(failed ? ToolProbe::fail(detection_) : ToolProbe::finish(detection_));
    emit probeFinished();
}

void ToolsManager::refreshAuth() {
    const std::uint64_t generation = ++authGeneration_;
    bool changed = false;
    for (const auto& tool : AgentTool::all()) {
        // Only tools without a state become checking; on a later refresh the last answer stays
        // visible until the new one arrives.
        if (!authStates_.contains(tool.id)) {
            authStates_.emplace(std::string(tool.id), AuthState::checking);
            changed = true;
        }
    }
    if (changed) emit authStatesChanged();

    ToolsInputs inputs = inputs_();
    (void)QtConcurrent::run([relay = relay_, generation, inputs = std::move(inputs)] {
        const auto exists = [](const std::string& path) {
            std::error_code error;
            // The link itself is looked at, so one with a missing target still counts. An error
            // gives a status that exists() reads as false, without throwing.
            return std::filesystem::exists(std::filesystem::symlink_status(path, error));
        };
        const std::vector<std::string> none;
        const auto results = ToolLogins::detect(inputs.homeFolder, exists, inputs.processEnvironment,
                                                inputs.loginEnvironment ? *inputs.loginEnvironment : none);
        Relay::post(relay, [generation, results](ToolsManager& manager) {
            manager.applyLogins(generation, results.claude, results.codex, results.gemini);
        });
    });
}

void ToolsManager::applyLogins(std::uint64_t generation, bool claude, bool codex, bool gemini) {
    if (generation != authGeneration_) return;
    const auto state = [](bool connected) { return connected ? AuthState::connected : AuthState::notConnected; };
    // Built as a copy to compare: authStatesChanged goes out on a real difference, loginsApplied
    // after every current run. The keys must equal the tool ids that isConnected looks up.
    AuthStates next = authStates_;
    next["claude"] = state(claude);
    next["codex"] = state(codex);
    next["gemini"] = state(gemini);
    if (next != authStates_) {
        authStates_ = std::move(next);
        emit authStatesChanged();
    }
    emit loginsApplied();
}

void ToolsManager::install(std::string_view toolID) {
    // Only a row of the fixed table is ever run.
    const AgentTool* tool = AgentTool::withId(toolID);
    if (tool == nullptr || !ToolProbe::beginInstall(detection_, tool->id)) return;
    emit statesChanged();
    installLog_ = InstallLog::header(*tool);
    emit installLogChanged();

    const ToolsInputs inputs = inputs_();
    const auto command = ToolShell::command(inputs.loginShell, std::string(tool->installCommand) + " 2>&1",
                                            inputs.processEnvironment, capturedOf(inputs));
    ChildRequest request = requestFor(command, limits_.install);
    // requestFor is set up for quiet probes. An install wants its error text in the log beside the
    // normal output, and a cap of 16 MiB instead of 1 MiB.
    request.discardStderr = false;
    request.mergeStderr = true;
    request.outputCap = 16u << 20;
    (void)QtConcurrent::run([relay = relay_, tool = *tool, inputs, limits = limits_, request]() mutable {
        // A character may be cut between chunks: é is the bytes C3 A9, and C3 may arrive first.
        // One decoder therefore serves the whole run, and finish() hands over what it still holds
        // before the closing line is added.
        Utf8StreamDecoder decoder;
        const auto forward = [&relay](std::string text) {
            if (text.empty()) return;
            Relay::post(relay, [text = std::move(text)](ToolsManager& m) { m.appendInstallOutput(text); });
        };
        request.onOutput = [&](std::string_view chunk) { forward(decoder.feed(chunk)); };
        const ChildResult result = runChild(request);
        forward(decoder.finish());

        // Stays empty when the shell did not start, so the check for 0 below fails and no note is
        // added beside the error line.
        std::optional<int> status;
        if (result.outcome == ChildResult::Outcome::startFailed) {
            const std::string line =
                InstallLog::errorLine(inputs.language, std::system_category().message(result.error));
            Relay::post(relay, [line](ToolsManager& m) { m.appendInstallLine(line); });
        } else {
            status = statusOf(result);
            const std::string line = InstallLog::closingLine(inputs.language, *status);
            Relay::post(relay, [line](ToolsManager& m) { m.appendInstallLine(line); });
        }

        // The read-back decides the state, whatever the install's end.
        const ToolProbe::ReadBack readBack =
            ToolProbe::parseReadBack(tool, runShell(inputs, ToolProbe::readBackScript(tool), limits.readBack));
        // An exit of 1 with the tool found still passes found as true; an exit of 0 without it
        // adds the note.
        const bool found = readBack.found;
        const std::string& version = readBack.version;
        // Installed by npm but out of the shell's reach: say so rather than a bare success.
        const std::string note = !found && status == 0 ? InstallLog::notOnPathLine(inputs.language, tool) : "";
        Relay::post(relay, [id = std::string(tool.id), found, version, note](ToolsManager& m) {
            m.applyReadBack(id, found, version, note);
        });
    });
}

void ToolsManager::appendInstallOutput(std::string_view chunk) {
    InstallLog::appendOutput(installLog_, chunk);
    emit installLogChanged();
}

void ToolsManager::appendInstallLine(const std::string& line) {
    installLog_ += line;
    emit installLogChanged();
}

void ToolsManager::applyReadBack(const std::string& toolID, bool found, const std::string& version,
                                 const std::string& note) {
    // The note goes in before installFinished, so a listener reading the log then sees all of it.
    // No run number is checked: the tool id says which state to set.
    if (!note.empty()) appendInstallLine(note);
    ToolProbe::applyReadBack(detection_, toolID, found, version);
    emit statesChanged();
    emit installFinished(QString::fromStdString(toolID));
}

}  // namespace orvane
