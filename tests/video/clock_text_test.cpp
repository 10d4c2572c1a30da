// The video's clock line: tenths rounded before minutes are split off.
#include "hosts/desktop/video/clock_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A value just under a minute must carry over: 59.96 s rounds to 60.0 and reads "1 min 0.0 s",
// where splitting first would give "60.0 s".
TEST(VideoClock, RoundsToTenthsBeforeSplittingMinutes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0.0 s"},
        {0.04, "0.0 s"},
        {0.05, "0.1 s"},
        {42.46, "42.5 s"},
        {59.94, "59.9 s"},
        {59.96, "1 min 0.0 s"},
        {60, "1 min 0.0 s"},
        {61.25, "1 min 1.3 s"},
        {119.94, "1 min 59.9 s"},
        {119.97, "2 min 0.0 s"},
        {164.0, "2 min 44.0 s"},
        {3599.99, "60 min 0.0 s"},
        {-3, "0.0 s"},
        {nan, "0.0 s"},
    };
    // Minutes are the largest unit, so 3599.99 gives 60 min, and negative or NaN input reads as
    // zero.
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(talvorinda::video::clockText(seconds), text) << seconds;
}

}  // namespace
