// The reader's two page options, set by the host through the library's entries: the spoken word
// lit in the caption, and pages that turn by themselves some seconds after their narration.
// Both start off in every process; the host keeps them in its own settings, the library does not
// store them.
#pragma once

namespace talvorinda {

constexpr double kAutoTurnMaxSeconds = 600;

struct ReadingOptions {
    bool readAlong = false;
    double autoTurnSeconds = 0;  // 0: pages wait for the reader
};

const ReadingOptions& readingOptions();
void setReadAlong(bool on);
// Clamped to 0..kAutoTurnMaxSeconds; anything that is not a number counts as off.
void setAutoTurn(double seconds);
void resetReadingOptions();

}  // namespace talvorinda
