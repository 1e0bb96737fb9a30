// What a pane places where a session's terminal belongs: a container it
// lends to the session's TerminalHost for as long as it exists. It serves one session for its whole life (a pane that shows
// another session makes a new one) and holds it weakly: a session that
// ends first leaves an empty view.
#pragma once

#include <QPointer>

#include "app/workspace/terminal_container_view.hpp"

namespace orvane {

class SessionController;
class TerminalHost;

class TerminalHostView : public TerminalContainerView {
    Q_OBJECT
public:
    explicit TerminalHostView(SessionController& session, QWidget* parent = nullptr);
    // Unregisters, taking the terminal out first.
    ~TerminalHostView() override;

    [[nodiscard]] SessionController* session() const { return session_; }

    // Whether the terminal should take the keyboard focus: its pane is the
    // focused one and its session the selected one.
    void setFocused(bool focused);
    [[nodiscard]] bool isFocused() const { return focused_; }
    // The pane's update: registered again and, when focused
    // and holding the terminal, the focus given (once, on a later turn).
    void refresh();
    [[nodiscard]] bool focusQueued() const { return focusQueued_; }

private:
    void installClosures();
    void focusTerminal();

    QPointer<SessionController> session_;
    QPointer<TerminalHost> host_;
    bool focused_ = false;
    bool focusQueued_ = false;
};

}  // namespace orvane
