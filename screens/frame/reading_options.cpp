/*
 * Holds one process-wide set of reading options in a function-local static that the setters
 * change.
 */
#include "screens/frame/reading_options.h"

#include <algorithm>
#include <cmath>

namespace talvorinda {

namespace {

ReadingOptions& options() {
    static ReadingOptions current;
    return current;
}

}  // namespace

const ReadingOptions& readingOptions() { return options(); }

void setReadAlong(bool on) { options().readAlong = on; }

void setAutoTurn(double seconds) {
    // NaN is caught first, as clamping needs ordered values; 900 becomes 600 and -5 becomes 0.
    options().autoTurnSeconds =
        std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, kAutoTurnMaxSeconds);
}

void resetReadingOptions() { options() = ReadingOptions{}; }

}  // namespace talvorinda
