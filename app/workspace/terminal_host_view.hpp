// What a pane places where a session's terminal belongs: it lends a
// TerminalContainerView to the session's TerminalHost for as long as it
// exists. It serves one session for its whole life (a pane that shows
// another session makes a new one) and holds it weakly: a session that
// ends first leaves an empty view.
#pragma once

#include <QPointer>
#include <QWidget>

namespace orvane {

class SessionController;
class TerminalContainerView;
class TerminalHost;

class TerminalHostView : public QWidget {
    Q_OBJECT
public:
    explicit TerminalHostView(SessionController& session, QWidget* parent = nullptr);
    // Unregisters its container, taking the terminal out of it first.
    ~TerminalHostView() override;

    [[nodiscard]] SessionController* session() const { return session_; }
    [[nodiscard]] TerminalContainerView* container() const { return container_; }

    // Whether the terminal should take the keyboard focus: its pane is the
    // focused one and its session the selected one.
    void setFocused(bool focused);
    [[nodiscard]] bool isFocused() const { return focused_; }
    // The pane's update: the container registered again and, when focused
    // and holding the terminal, the focus given (once, on a later turn).
    void refresh();
    [[nodiscard]] bool focusQueued() const { return focusQueued_; }

private:
    void installClosures();
    void focusTerminal();

    QPointer<SessionController> session_;
    QPointer<TerminalHost> host_;
    TerminalContainerView* container_ = nullptr;
    bool focused_ = false;
    bool focusQueued_ = false;
};

}  // namespace orvane
