// The fixed colours that the data model hands to every view: the project
// palette and the session status colours.
#pragma once

#include <array>

#include "core/model/color.hpp"

namespace orvane {

inline constexpr std::array<Color, 10> projectPalette{{
    {0.42, 0.66, 1.0},
    {0.73, 0.56, 1.0},
    {0.42, 0.84, 0.57},
    {1.0, 0.73, 0.28},
    {0.97, 0.52, 0.62},
    {0.36, 0.81, 0.86},
    {1.0, 0.58, 0.36},
    {0.56, 0.58, 0.98},
    {0.96, 0.42, 0.42},
    {0.8, 0.72, 0.55},
}};

inline constexpr Color readyStatusColor{0.52, 0.54, 0.60};
inline constexpr Color workingStatusColor{0.42, 0.66, 1.0};
inline constexpr Color waitingStatusColor{1.0, 0.73, 0.28};
inline constexpr Color finishedStatusColor{0.42, 0.84, 0.57};
inline constexpr Color failedStatusColor{0.97, 0.44, 0.44};

}  // namespace orvane
