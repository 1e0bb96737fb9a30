// A session's terminal view: the terminal view with two hooks. Each chunk of
// output is fed to the emulator first, then scanned for printable text and
// the bell, and searched for a few byte strings (a local address, a
// usage-limit phrase, a model switch); only a chunk holding one is decoded
// and handed on. Typing that is not an escape sequence is reported before it
// is written. The session installs the callbacks; an absent one costs
// nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/platform/terminal/terminal_view.hpp"
#include "core/activity/terminal/terminal_output_scanner.hpp"

namespace orvane {

class SessionTerminalView : public TerminalView {
    Q_OBJECT
public:
    explicit SessionTerminalView(QWidget* parent = nullptr);
    ~SessionTerminalView() override;

    // After a chunk with printable output.
    std::function<void()> onActivity;
    // After a chunk with a bell; before onActivity when a chunk has both.
    std::function<void()> onBell;
    // Before input that is not an escape sequence reaches the program.
    std::function<void()> onUserInput;
    // With a decoded chunk that holds one of the needles.
    std::function<void(const std::string&)> onPortCandidate;
    std::function<void(const std::string&)> onLimitCandidate;
    std::function<void(const std::string&)> onModelCandidate;

private:
    friend class SessionTerminalEngine;

    void outputReceived(std::string_view chunk);
    void inputAboutToBeSent(std::string_view data);

    // Carries over between chunks and is never reset, so a sequence cut
    // between two reads is still skipped.
    TerminalOutputScanner outputScanner_;
};

}  // namespace orvane
