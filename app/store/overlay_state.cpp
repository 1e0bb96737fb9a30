/*
 * Stores what is shown over the panes and reports changes through the one signal overlayChanged.
 * The setters here store first and then call announce(), even when the value is the same, and
 * announce() emits only if the hold lets it pass. hold() and release() bracket a group of edits,
 * as closeOverlays() does.
 */
#include "app/store/overlay_state.hpp"

#include <string_view>

#include "app/store/usage_recorders.hpp"

namespace orvane {
namespace {

// The feature each panel reports when it is opened, in Panel order.
constexpr std::string_view kPanelFeatures[] = {
    "launcher", "worktree", "palette", "tour", "config", "radar", "settings",
    "quotas", "servers", "shipped", "diff", "history", "cost",
};

}  // namespace

void OverlayState::setPanelShown(Panel panel, bool shown) {
    const auto index = static_cast<std::size_t>(panel);
    if (index >= panelCount) return;
    panels_[index] = shown;
    announce();
    // The panel's index also picks the feature name: discover is 5 and records "radar". A panel
    // moved or added in the enum needs the same change in the table and in panelCount.
    if (shown) UsageRecorders::recordFeatureUse(kPanelFeatures[index]);
}

bool OverlayState::isPanelShown(Panel panel) const {
    const auto index = static_cast<std::size_t>(panel);
    return index < panelCount && panels_[index];
}

void OverlayState::closeOverlays() {
    // The loop closes nine panels and each call announces, so the hold comes first and release()
    // emits at most once.
    hold();
    for (std::size_t i = firstOverlay; i < panelCount; ++i) setPanelShown(static_cast<Panel>(i), false);
    release();
}

bool OverlayState::isOverlayShown() const {
    // Indexes 4 to 12; an open sheet, 0 to 3, does not count as an overlay.
    for (std::size_t i = firstOverlay; i < panelCount; ++i) {
        if (panels_[i]) return true;
    }
    return false;
}

void OverlayState::setSidebarHidden(bool hidden) {
    sidebarHidden_ = hidden;
    announce();
}

void OverlayState::setSearchingSessionID(std::optional<Uuid> id) {
    searchingSessionID_ = id;
    announce();
}

void OverlayState::setSessionPendingClose(std::optional<Uuid> id) {
    sessionPendingClose_ = id;
    announce();
}

void OverlayState::setConfirmingQuit(bool confirming) {
    confirmingQuit_ = confirming;
    announce();
}

void OverlayState::forgetSession(const Uuid& sessionID) {
    if (sessionPendingClose_ == sessionID) sessionPendingClose_.reset();
    if (searchingSessionID_ == sessionID) searchingSessionID_.reset();
    announce();
}

void OverlayState::announce() {
    if (hold_.pass()) emit overlayChanged();
}

void OverlayState::release() {
    if (hold_.release()) emit overlayChanged();
}

}  // namespace orvane
