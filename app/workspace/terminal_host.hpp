// Where a session's one terminal view lives. Panes lend containers
// (registerHost); the view sits in the last registered container that is in
// a window, and moves when that changes, so a session can change pane, be
// shown twice or not at all, and its process, screen and scroll-back are
// never touched. With no such container the view has no parent and the
// session runs on unseen.
//
// One per session, made on first use as the session's child; it goes with
// its session, which knows nothing of it. A session of a
// store has its terminal wired to the store: a click or a drop on it selects
// the session, and the selected session's terminal takes the keyboard when it
// comes into a pane. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "app/workspace/terminal_container_view.hpp"

namespace orvane {

class SessionController;
class TerminalView;

class TerminalHost : public QObject {
    Q_OBJECT
public:
    // The session's host, made with its terminal view on the first call.
    static TerminalHost& of(SessionController& session);
    // The session's host when one was made; nothing otherwise.
    static TerminalHost* find(const SessionController& session);
    ~TerminalHost() override;

    // The session's one terminal view, over its engine, in the session's
    // font and tint; restyled when they change.
    [[nodiscard]] TerminalView* terminalView() const { return view_; }
    // The container holding the view; nothing while none does.
    [[nodiscard]] TerminalContainerView* hostView() const { return hostView_; }
    // The registered containers still alive, first registration first.
    [[nodiscard]] std::vector<TerminalContainerView*> hostCandidates() const;
    [[nodiscard]] bool hostReconcilePending() const { return reconcilePending_; }

    // Registering again keeps the container's place. Both schedule one
    // reconciliation, taken with any others of the same turn.
    void registerHost(TerminalContainerView* container);
    // Takes the view out of `container` at once, before the pane's widgets go.
    void unregisterHost(TerminalContainerView* container);
    void scheduleHostReconcile();
    // Chooses the host now: the last registered container in a window.
    void reconcileHost();

    // Styles the view again in the session's terminal font at its size and
    // tint: a change of "terminal.font" reaches a running terminal.
    void applyFont();

    // Types the dropped files as shell-quoted paths (no Return), then focuses
    // the session; a drop with an unsafe name types nothing.
    void typeDroppedPaths(const std::vector<std::string>& paths);

    // Installed by whoever starts the session. onFocus: a left press on the
    // terminal, a drop, or the program handing the terminal the keyboard
    // (setFocus with Qt::OtherFocusReason); a window's activation or a
    // closed menu giving it back calls nothing, so no session is selected
    // behind the user's back.
    // onHostAttached: a reconciliation put the view into a container; one
    // that leaves it where it was calls nothing, so a pane's updates never
    // take the keyboard from another widget.
    std::function<void()> onFocus;
    std::function<void()> onHostAttached;

signals:
    // After each reconciliation.
    void reconciled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TerminalHost(SessionController& session);
    void restyle();
    // The store's callbacks, when a store holds the session.
    void followStore();

    SessionController& session_;
    QPointer<TerminalView> view_;
    QPointer<TerminalContainerView> hostView_;
    std::vector<QPointer<TerminalContainerView>> candidates_;
    bool reconcilePending_ = false;
    // What the view was last styled with, so status changes restyle nothing.
    double styledFontSize_ = 0;
    std::optional<int> styledTint_;
};

}  // namespace orvane
