#include "hosts/desktop/video/clock_text.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace talvorinda::video {

std::string clockText(double seconds) {
    // Rounded to tenths once, before it is split: 119.97 s is "2 min 0.0 s", never "1 min 60.0 s".
    const long long tenths =
        std::isfinite(seconds) && seconds > 0 ? std::llround(std::min(seconds, 1e12) * 10) : 0;
    std::ostringstream text;
    if (tenths >= 600) text << tenths / 600 << " min ";
    text << (tenths % 600) / 10 << "." << tenths % 10 << " s";
    return text.str();
}

}  // namespace talvorinda::video
