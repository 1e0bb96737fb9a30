/*
 * Turns a leaf of the pane tree into a widget that holds at most one terminal host. The
 * constructor and later tree updates both go through setLeaf, which replaces the host only when
 * the session changes or has no host yet. The factory gives each pane its own copy of the session
 * lookup.
 */
#include "app/workspace/placeholder_pane.hpp"

#include <QPainter>
#include <QVBoxLayout>

#include "app/sessions/session_controller.hpp"
#include "app/ui/colors.hpp"
#include "app/workspace/terminal_host_view.hpp"
#include "core/model/theme.hpp"

namespace orvane {

PlaceholderPane::PlaceholderPane(const PaneNode& leaf, std::function<SessionController*(const Uuid&)> sessionWithID,
                                 QWidget* parent)
    : QWidget(parent), sessionWithID_(std::move(sessionWithID)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setLeaf(leaf);
}

void PlaceholderPane::setLeaf(const PaneNode& leaf) {
    const auto* value = leaf.asLeaf();
    const std::optional<Uuid> next = value ? value->sessionID : std::nullopt;
    // An id whose lookup failed earlier has no host, so the same leaf set again falls through and
    // the lookup is retried.
    if (next == sessionID_ && (hostView_ || !next)) return;
    sessionID_ = next;
    // A host view serves one session for its whole life.
    delete hostView_;
    SessionController* session = next && sessionWithID_ ? sessionWithID_(*next) : nullptr;
    // Deleting the host has already cleared its QPointer, so hostView_ stays null here while
    // sessionID_ keeps the id.
    if (!session) return;
    hostView_ = new TerminalHostView(*session, this);
    layout()->addWidget(hostView_);
    hostView_->refresh();
}

void PlaceholderPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), qColor(Theme::cardFill));
}

PaneLeafFactory placeholderLeafFactory(std::function<SessionController*(const Uuid&)> sessionWithID) {
    return [sessionWithID = std::move(sessionWithID)](const Uuid&, const PaneNode& leaf, QWidget* parent) -> QWidget* {
        return new PlaceholderPane(leaf, sessionWithID, parent);
    };
}

}  // namespace orvane
