#include "app/sessions/session_terminal_view.hpp"

#include <QPointer>

#include <span>

#include "core/foundation/text.hpp"
#include "core/sessions/output_prescan.hpp"

namespace orvane {

class SessionTerminalEngine : public TerminalEngine {
public:
    SessionTerminalView* view = nullptr;

protected:
    void dataReceived(std::string_view slice) override {
        TerminalEngine::dataReceived(slice);  // the screen first
        if (view != nullptr) view->outputReceived(slice);
    }
    void send(std::string_view data) override {
        if (view != nullptr) view->inputAboutToBeSent(data);
        TerminalEngine::send(data);
    }
};

namespace {

// A copy runs, so a callback may replace or clear itself.
void call(const std::function<void()>& callback) {
    if (auto run = callback) run();
}

void callWithText(const std::function<void(const std::string&)>& callback,
                  std::span<const std::string_view> needles, std::string_view chunk) {
    if (!callback || !OutputPrescan::containsNeedle(needles, chunk)) return;
    // A character cut at the chunk's end makes the chunk undecodable; the
    // text it completes is searched in the next one.
    if (!text::isValidUtf8(chunk)) return;
    auto run = callback;
    run(std::string(chunk));
}

}  // namespace

SessionTerminalView::SessionTerminalView(QWidget* parent) : TerminalView(std::make_unique<SessionTerminalEngine>(), parent) {
    static_cast<SessionTerminalEngine&>(engine()).view = this;
}

SessionTerminalView::~SessionTerminalView() { static_cast<SessionTerminalEngine&>(engine()).view = nullptr; }

void SessionTerminalView::outputReceived(std::string_view chunk) {
    const auto found = outputScanner_.scan(chunk);
    // A callback's owner may close the session, and with it this view.
    QPointer<SessionTerminalView> self(this);
    if (found.bell) call(onBell);
    if (self && found.printable) call(onActivity);
    if (self) callWithText(onPortCandidate, OutputPrescan::portNeedles, chunk);
    if (self) callWithText(onLimitCandidate, OutputPrescan::limitNeedles, chunk);
    if (self) callWithText(onModelCandidate, OutputPrescan::modelNeedles, chunk);
}

void SessionTerminalView::inputAboutToBeSent(std::string_view data) {
    // Arrow and function keys are no typing.
    if (!data.empty() && data.front() == '\x1B') return;
    call(onUserInput);
}

}  // namespace orvane
