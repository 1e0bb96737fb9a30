/*
 * Lends itself to the session's host on construction and withdraws on destruction, routing its
 * inherited callbacks to that host. Each pane update goes through setFocused or refresh, which
 * register again and then decide whether the terminal needs the keyboard. Focus is handed over on
 * a later turn, with focusQueued_ keeping requests from piling up.
 */
#include "app/workspace/terminal_host_view.hpp"

#include <QTimer>

#include "app/platform/terminal/terminal_view.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/workspace/terminal_host.hpp"

namespace orvane {

TerminalHostView::TerminalHostView(SessionController& session, QWidget* parent)
    : TerminalContainerView(parent), session_(&session), host_(&TerminalHost::of(session)) {
    installClosures();
    host_->registerHost(this);
}

TerminalHostView::~TerminalHostView() {
    // Done here, so the base destructor finds no content left to release.
    if (host_) host_->unregisterHost(this);
}

void TerminalHostView::installClosures() {
    // Weakly: a closure of a session that is gone does nothing.
    QPointer<TerminalHost> host = host_;
    onClick = [host] {
        // onFocus is read at the time of the click, so a callback installed later is still used.
        if (host && host->onFocus) host->onFocus();
    };
    onDropFiles = [host](const std::vector<std::string>& paths) {
        if (host) host->typeDroppedPaths(paths);
    };
    onWindowChange = [host] {
        if (host) host->scheduleHostReconcile();
    };
}

void TerminalHostView::setFocused(bool focused) {
    // Only the change from unfocused to focused takes the keyboard from any widget; later calls
    // take it only when it is adrift.
    const bool became = focused && !focused_;
    focused_ = focused;
    if (!host_) return;
    installClosures();
    host_->registerHost(this);
    if (became) focusTerminal();
    else if (focused_ && keyboardAdrift()) focusTerminal();
}

void TerminalHostView::refresh() {
    if (!host_) return;
    installClosures();
    host_->registerHost(this);
    if (focused_ && keyboardAdrift()) focusTerminal();
}

bool TerminalHostView::keyboardAdrift() const {
    TerminalView* view = host_ ? host_->terminalView() : nullptr;
    // A view that is its own window sits in no pane, so there is no keyboard to compare.
    if (view == nullptr || view->window() == view) return false;
    QWidget* holder = view->window()->focusWidget();
    // A visible search field therefore keeps the keyboard, while another session's visible
    // terminal loses it.
    return holder == nullptr || !holder->isVisible() || (holder != view && qobject_cast<TerminalView*>(holder));
}

void TerminalHostView::focusTerminal() {
    TerminalView* view = host_->terminalView();
    // While the view is still in another container nothing is queued; the host's onHostAttached
    // covers its later arrival.
    if (view == nullptr || host_->hostView() != this || view->window() == view) return;
    if (view->window()->focusWidget() == view || focusQueued_) return;
    focusQueued_ = true;
    QPointer<TerminalView> weak = view;
    QTimer::singleShot(0, this, [this, weak] {
        focusQueued_ = false;
        // Checked again because the view may have been deleted, taken out or focused since the
        // request.
        if (!weak || weak->window() == weak.data() || weak->window()->focusWidget() == weak.data()) return;
        weak->setFocus(Qt::OtherFocusReason);
    });
}

}  // namespace orvane
