// What is shown over the panes and waits on the user: the sheets and
// panels, the pane the launcher was opened from, the terminal search, the
// project being dragged, the sidebar's visibility and the close and quit
// confirmations. The pending pane, the drag and the quit reply are plain
// data and send no signal.
#pragma once

#include <QObject>

#include <array>
#include <optional>

#include "app/store/signal_hold.hpp"
#include "core/foundation/uuid.hpp"

namespace orvane {

class OverlayState : public QObject {
    Q_OBJECT
public:
    // Sheets first, then the nine overlay panels in the order in which they
    // are closed and tested.
    enum class Panel {
        launcher, worktree, palette, welcome,
        config, discover, settings, quota, servers, shipped, diff, history, cost,
    };

    struct PendingPane {
        Uuid project;
        Uuid leaf;
        bool operator==(const PendingPane&) const = default;
    };

    using QObject::QObject;

    // Records the panel's feature use when it opens.
    void setPanelShown(Panel panel, bool shown);
    [[nodiscard]] bool isPanelShown(Panel panel) const;
    void closeOverlays();
    [[nodiscard]] bool isOverlayShown() const;

    [[nodiscard]] const std::optional<PendingPane>& pendingPane() const { return pendingPane_; }
    void setPendingPane(std::optional<PendingPane> pane) { pendingPane_ = pane; }
    [[nodiscard]] const std::optional<Uuid>& draggingProjectID() const { return draggingProjectID_; }
    void setDraggingProjectID(std::optional<Uuid> id) { draggingProjectID_ = id; }
    [[nodiscard]] bool sidebarHidden() const { return sidebarHidden_; }
    void setSidebarHidden(bool hidden);
    [[nodiscard]] const std::optional<Uuid>& searchingSessionID() const { return searchingSessionID_; }
    void setSearchingSessionID(std::optional<Uuid> id);
    [[nodiscard]] const std::optional<Uuid>& sessionPendingClose() const { return sessionPendingClose_; }
    void setSessionPendingClose(std::optional<Uuid> id);
    [[nodiscard]] bool confirmingQuit() const { return confirmingQuit_; }
    void setConfirmingQuit(bool confirming);
    [[nodiscard]] bool quitReplyPending() const { return quitReplyPending_; }
    void setQuitReplyPending(bool pending) { quitReplyPending_ = pending; }

    // A closed session is searched and waits for a close no more.
    void forgetSession(const Uuid& sessionID);

    void announce();
    void hold() { hold_.hold(); }
    void release();

signals:
    void overlayChanged();

private:
    static constexpr std::size_t panelCount = 13;
    static constexpr std::size_t firstOverlay = 4;

    std::array<bool, panelCount> panels_{};
    std::optional<PendingPane> pendingPane_;
    std::optional<Uuid> draggingProjectID_;
    bool sidebarHidden_ = false;
    std::optional<Uuid> searchingSessionID_;
    std::optional<Uuid> sessionPendingClose_;
    bool confirmingQuit_ = false;
    bool quitReplyPending_ = false;
    SignalHold hold_;
};

}  // namespace orvane
