// Records what an engine reports to its observer, copying the bytes that
// only live for the call.
#pragma once

#include <QStringList>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

#include "app/platform/terminal/terminal_engine.hpp"
#include "core/foundation/overloaded.hpp"

namespace orvane::testing {

// The observer installed by the constructor holds the address of this object, so a log has to stay
// where it was built for as long as its engine can still report. Attach it before the process
// starts, or early events are missed.
struct EventLog {
    // In order: "output", "text" (printable output), "bell", "title", "folder", "input", "end".
    QStringList kinds;
    // Bytes of "output" and "text" events joined in order of arrival; where one chunk ended and
    // the next began is lost.
    std::string output;
    std::string input;
    std::vector<std::string> titles;
    std::vector<std::string> folders;
    // One entry per reported end, with the exit code as the engine gave it; waitForEnd() looks at
    // nothing else.
    std::vector<std::optional<int>> ends;

    explicit EventLog(TerminalEngine& engine) {
        engine.setObserver([this](const TerminalEvent& event) { record(event); });
    }

    void record(const TerminalEvent& event) {
        namespace te = terminal_event;
        // No handler is generic, so a new kind of event without its own lambda here fails to
        // compile.
        std::visit(Overloaded{
                       [&](const te::OutputReceived& e) {
                           kinds << (e.printable ? "text" : "output");
                           output.append(e.bytes);
                       },
                       [&](const te::BellRang&) { kinds << "bell"; },
                       [&](const te::TitleChanged& e) {
                           kinds << "title";
                           titles.push_back(e.title);
                       },
                       [&](const te::FolderChanged& e) {
                           kinds << "folder";
                           folders.push_back(e.folder);
                       },
                       [&](const te::InputSent& e) {
                           kinds << "input";
                           input.append(e.bytes);
                       },
                       [&](const te::ProcessEnded& e) {
                           kinds << "end";
                           ends.push_back(e.exitCode);
                       },
                   },
                   event);
    }

    // Turns the event loop until an end is recorded, and returns false on a timeout. As the list
    // is not cleared, a call after the end returns true at once.
    [[nodiscard]] bool waitForEnd(int timeoutMs) {
        return QTest::qWaitFor([this] { return !ends.empty(); }, timeoutMs);
    }
};

}  // namespace orvane::testing
