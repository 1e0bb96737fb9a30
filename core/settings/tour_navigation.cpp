/*
 * Moves the tour between steps and names the text keys of its pages. Key presses and advance
 * report an Effect: the step changed, the tour should finish, or nothing happened. Finishing is
 * only reported, leaving the step as it was.
 */
#include "core/settings/tour_navigation.hpp"

namespace orvane {

// A refused target, out of range or already current, leaves both the step and the direction
// untouched.
TourNavigation::Effect TourNavigation::goTo(int target) {
    if (target < 0 || target >= stepCount || target == step) return Effect::none;
    // The direction must be taken before step is overwritten; afterwards the two would be equal
    // and it would always read as backward.
    forward = step < target;
    step = target;
    return Effect::moved;
}

TourNavigation::Effect TourNavigation::advance() {
    // Tested first because goTo refuses a target of stepCount and would answer none instead of
    // finish.
    if (isLast()) return Effect::finish;
    return goTo(step + 1);
}

TourNavigation::Effect TourNavigation::press(Key key) {
    switch (key) {
        case Key::enter: return advance();
        // Escape finishes only while skipping is on offer.
        case Key::escape: return skipShown() ? Effect::finish : Effect::none;
        case Key::right: return nextPage();
        case Key::left: return previousPage();
    }
    return Effect::none;
}

// Returns localization keys, not translated text; the notifications page uses the "tour.perms"
// keys. A value outside the enum gives empty ones.
TourPageTexts tourPageTexts(TourPage page) {
    switch (page) {
        case TourPage::welcome: return {"tour.welcome.title", "tour.welcome.body"};
        case TourPage::projects: return {"tour.projects.title", "tour.projects.body"};
        case TourPage::layout: return {"tour.layout.title", "tour.layout.body"};
        case TourPage::flow: return {"tour.flow.title", "tour.flow.body"};
        case TourPage::radar: return {"tour.radar.title", "tour.radar.body"};
        case TourPage::shipped: return {"tour.shipped.title", "tour.shipped.body"};
        case TourPage::quota: return {"tour.quota.title", "tour.quota.body"};
        case TourPage::servers: return {"tour.servers.title", "tour.servers.body"};
        case TourPage::review: return {"tour.review.title", "tour.review.body"};
        case TourPage::resume: return {"tour.resume.title", "tour.resume.body"};
        case TourPage::remote: return {"tour.remote.title", "tour.remote.body"};
        case TourPage::tools: return {"tour.tools.title", "tour.tools.body"};
        case TourPage::notifications: return {"tour.perms.title", "tour.perms.body"};
    }
    return {};
}

// Defined by exclusion, so a page added to the enum counts as a feature page unless it is named
// here.
bool isFeaturePage(TourPage page) { return page != TourPage::welcome && page != TourPage::tools && page != TourPage::notifications; }

}  // namespace orvane
