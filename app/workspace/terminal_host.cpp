/*
 * Keeps one terminal view per session and moves it between registered containers. Registration,
 * removal, a container's destruction and a parent change all lead to scheduleHostReconcile, which
 * folds them into one later reconcileHost; that picks the container, moves the view, and then
 * reports through reconciled and onHostAttached. Focus takes a separate path: a deliberate
 * hand-over or a drop calls onFocus, which followStore points at the store. Style updates compare
 * the session with the values last applied.
 */
#include "app/workspace/terminal_host.hpp"

#include <QFocusEvent>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "app/platform/terminal/terminal_view.hpp"
#include "app/sessions/session_controller.hpp"
#include "app/store/app_store.hpp"
#include "app/workspace/terminal_container_view.hpp"
#include "app/workspace/terminal_theme.hpp"
#include "core/sessions/dropped_paths.hpp"

namespace orvane {

TerminalHost& TerminalHost::of(SessionController& session) {
    if (TerminalHost* host = find(session)) return *host;
    // The session's child: it goes with the session.
    auto* host = new TerminalHost(session);
    // The store is looked up only here, at creation; when none is found, onFocus and
    // onHostAttached are left empty.
    host->followStore();
    return *host;
}

TerminalHost* TerminalHost::find(const SessionController& session) {
    // An empty name matches any host, and the search stays at direct children because the
    // constructor parents the host to the session itself.
    return session.findChild<TerminalHost*>(QString(), Qt::FindDirectChildrenOnly);
}

void TerminalHost::followStore() {
    QPointer<AppStore> store = AppStore::of(session_);
    if (!store) return;
    QPointer<SessionController> weak = &session_;
    onFocus = [store, weak] {
        if (store && weak) store->sessionFocused(weak->id());
    };
    // The selected session's terminal, newly in a pane, takes the keyboard,
    // and its pane becomes the focused one even while the window waits to
    // be activated (its focus-in then tells nothing).
    QPointer<TerminalHost> self = this;
    onHostAttached = [store, weak, self] {
        // The selection is read when the view arrives, not when the callback is installed, since
        // it can change in between.
        if (!store || !weak || !self || store->selectedSessionID() != weak->id()) return;
        if (self->terminalView()) self->terminalView()->setFocus(Qt::OtherFocusReason);
        store->sessionFocused(weak->id());
    };
}

TerminalHost::TerminalHost(SessionController& session) : QObject(&session), session_(session) {
    view_ = new TerminalView(&session.engine());
    styledFontSize_ = session.fontSize();
    styledTint_ = session.tintIndex();
    styleTerminalView(*view_, session_.terminalFontFamily(), styledFontSize_, styledTint_);
    view_->installEventFilter(this);
    connect(&session, &SessionController::changed, this, &TerminalHost::restyle);
}

bool TerminalHost::eventFilter(QObject* watched, QEvent* event) {
    // Only our own hand-over of the keyboard (a press reached onFocus through
    // the container already). A window's activation, a closed menu or a
    // hidden neighbour passing the focus on must not select a session.
    if (event->type() == QEvent::FocusIn && onFocus && watched == view_.get() &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::OtherFocusReason) {
        onFocus();
    }
    return false;
}

TerminalHost::~TerminalHost() {
    if (view_) view_->removeEventFilter(this);
    // The view may be in a container or have no parent at all, so it is deleted explicitly. If a
    // parent already deleted it, the QPointer is null and the delete does nothing.
    delete view_.data();
}

// Does the least work that fits the change: going from size 12 to 13 applies font and tint
// together, while a new tint at the same size touches only the background.
void TerminalHost::restyle() {
    if (!view_) return;
    if (session_.fontSize() != styledFontSize_) {
        // The font is read anew, so a changed "terminal.font" shows too.
        styledFontSize_ = session_.fontSize();
        styledTint_ = session_.tintIndex();
        styleTerminalView(*view_, session_.terminalFontFamily(), styledFontSize_, styledTint_);
    } else if (session_.tintIndex() != styledTint_) {
        styledTint_ = session_.tintIndex();
        styleTerminalBackground(*view_, styledTint_);
    }
}

// Unlike restyle this compares nothing, because a new font family at an unchanged size would look
// like no change there.
void TerminalHost::applyFont() {
    if (!view_) return;
    styledFontSize_ = session_.fontSize();
    styledTint_ = session_.tintIndex();
    styleTerminalView(*view_, session_.terminalFontFamily(), styledFontSize_, styledTint_);
}

std::vector<TerminalContainerView*> TerminalHost::hostCandidates() const {
    std::vector<TerminalContainerView*> out;
    for (const auto& c : candidates_) {
        if (c) out.push_back(c.data());
    }
    return out;
}

void TerminalHost::registerHost(TerminalContainerView* container) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (container == nullptr) return;
    // A repeated registration adds neither a second entry nor a second destroyed connection.
    if (std::ranges::none_of(candidates_, [&](const auto& c) { return c == container; })) {
        candidates_.emplace_back(container);
        // A container freed without unregistering still hands the view on.
        connect(container, &QObject::destroyed, this, &TerminalHost::scheduleHostReconcile);
    }
    scheduleHostReconcile();
}

void TerminalHost::unregisterHost(TerminalContainerView* container) {
    Q_ASSERT(QThread::currentThread() == thread());
    std::erase_if(candidates_, [&](const auto& c) { return c.isNull() || c == container; });
    if (container != nullptr) {
        disconnect(container, &QObject::destroyed, this, nullptr);
        if (hostView_ == container) {
            // The view leaves now and not at the queued reconciliation: the caller may be the
            // container's destructor, which would take its children with it.
            container->releaseContent();
            hostView_ = nullptr;
        }
    }
    scheduleHostReconcile();
}

void TerminalHost::scheduleHostReconcile() {
    if (reconcilePending_) return;
    reconcilePending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so a request raised during reconcileHost queues another run
        // instead of being dropped.
        reconcilePending_ = false;
        reconcileHost();
    });
}

void TerminalHost::reconcileHost() {
    std::erase_if(candidates_, [](const auto& c) { return c.isNull(); });
    TerminalContainerView* chosen = nullptr;
    // Walks from the newest registration back: with A, B and C registered in that order and C
    // outside a window, B is chosen.
    for (auto it = candidates_.rbegin(); it != candidates_.rend(); ++it) {
        if ((*it)->isInWindow()) {
            chosen = it->data();
            break;
        }
    }
    if (chosen == nullptr) {
        if (hostView_) hostView_->releaseContent();
        hostView_ = nullptr;
        // Parentless and hidden, the process running on.
        if (view_ && view_->parentWidget() != nullptr) {
            view_->hide();
            view_->setParent(nullptr);
        }
        emit reconciled();
        return;
    }
    // Judged by the view's actual parent, not by hostView_; false as well when the view is gone.
    const bool moved = view_ && view_->parentWidget() != chosen;
    if (moved) {
        // The old container lets go first, so that it drops its event filter and stops reporting
        // presses on a view it no longer shows.
        if (hostView_ && hostView_ != chosen) hostView_->releaseContent();
        chosen->hostContent(view_);
    }
    // Set before the signal and the callback, so whoever they reach already sees the new host.
    hostView_ = chosen;
    emit reconciled();
    if (moved && onHostAttached) onHostAttached();
}

void TerminalHost::typeDroppedPaths(const std::vector<std::string>& paths) {
    const auto text = DroppedPaths::typedText(paths);
    // Without text to type, the focus stays where it was too.
    if (!text) return;
    session_.engine().sendText(*text);
    if (onFocus) onFocus();
}

}  // namespace orvane
