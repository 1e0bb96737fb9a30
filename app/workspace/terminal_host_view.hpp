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
    // focused one and its session the selected one. Becoming focused hands
    // the terminal the keyboard (once, on a later turn).
    void setFocused(bool focused);
    [[nodiscard]] bool isFocused() const { return focused_; }
    // The pane's update: registered again and, when focused, the keyboard
    // taken back only when it went adrift (to no widget, a hidden one, or
    // another session's terminal), so a search field or a rename keeps it.
    void refresh();
    [[nodiscard]] bool focusQueued() const { return focusQueued_; }
    // Hands the terminal the keyboard on a later turn, while it is here.
    void takeKeyboard() { focusTerminal(); }

private:
    void installClosures();
    void focusTerminal();
    [[nodiscard]] bool keyboardAdrift() const;

    QPointer<SessionController> session_;
    QPointer<TerminalHost> host_;
    bool focused_ = false;
    bool focusQueued_ = false;
};

}  // namespace orvane
