// The umbrella header must compile on its own.
#include "core/orvane_core.hpp"

#include <gtest/gtest.h>

TEST(Umbrella, Compiles) { SUCCEED(); }
