// The tour's pages by index: the welcome hero, the ten feature pages (a
// picture over a title and a body), the agent tools and the notifications.
// A page is built each time it is shown and reads its texts then.
#pragma once

#include <QWidget>

#include "core/settings/tour_navigation.hpp"

namespace orvane {

class WelcomeTour;

[[nodiscard]] QWidget* makeTourPage(TourPage page, WelcomeTour& tour, QWidget* parent);

}  // namespace orvane
