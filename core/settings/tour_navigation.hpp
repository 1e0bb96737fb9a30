// The welcome tour's page and the direction of its last change, with the
// rules of its buttons, dots and keys. The tour view holds one of these,
// forwards each click and key to it, and draws what it says; the effect of
// each request tells it whether to slide to the new page or to end.
#pragma once

#include <string_view>

namespace orvane {

enum class TourPage {
    welcome,
    projects,
    layout,
    flow,
    radar,
    shipped,
    quota,
    servers,
    review,
    resume,
    remote,
    tools,
    notifications,
};

struct TourNavigation {
    static constexpr int stepCount = 13;
    // How far a page slides while it comes in or goes, in points.
    static constexpr double slideDistance = 44;

    enum class Key { enter, escape, right, left };
    enum class Effect { none, moved, finish };

    // The page shown: 0 <= step < stepCount.
    int step = 0;
    // Whether the last change went to a higher page; a new tour goes forward.
    bool forward = true;

    // A target outside the pages or the page shown changes nothing.
    Effect goTo(int target);
    // The next page; on the last one the tour ends.
    Effect advance();
    Effect nextPage() { return goTo(step + 1); }
    Effect previousPage() { return goTo(step - 1); }
    // Return advances, the arrows turn the page, and Escape is Skip's:
    // it ends the tour only where Skip is shown.
    Effect press(Key key);

    [[nodiscard]] bool isLast() const { return step == stepCount - 1; }
    [[nodiscard]] TourPage page() const { return static_cast<TourPage>(step); }
    // Back is kept in its place but transparent and inert on the first page.
    [[nodiscard]] bool backEnabled() const { return step > 0; }
    [[nodiscard]] bool skipShown() const { return !isLast(); }
    [[nodiscard]] std::string_view primaryKey() const { return isLast() ? "tour.start" : "tour.next"; }
    // Where the incoming page starts, from its place: from the right when
    // going forward. The outgoing page moves the same way, to the other side.
    [[nodiscard]] double enterOffset() const { return forward ? slideDistance : -slideDistance; }
    [[nodiscard]] double leaveOffset() const { return -enterOffset(); }

    bool operator==(const TourNavigation&) const = default;
};

// The localisation keys of the page's title and body.
struct TourPageTexts {
    std::string_view title;
    std::string_view body;
    bool operator==(const TourPageTexts&) const = default;
};
[[nodiscard]] TourPageTexts tourPageTexts(TourPage page);
// Pages 1 to 10: an illustration over a title and a body, in one frame.
[[nodiscard]] bool isFeaturePage(TourPage page);

}  // namespace orvane
