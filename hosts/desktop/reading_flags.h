// "--auto-turn SECONDS" as the desktop hosts take it: a plain number of seconds from 0 (off) to
// 600. The library clamps what it is given; the command lines refuse what is out of range, so a
// typing slip is not silently turned into another setting.
#pragma once

#include <cmath>
#include <sstream>
#include <string>

namespace talvorinda {

constexpr const char* kAutoTurnUsage =
    "--auto-turn takes seconds from 0 (off) to 600, for example 5";

inline bool parseAutoTurn(const std::string& text, double& seconds) {
    std::istringstream in(text);
    if (!(in >> seconds) || !in.eof()) return false;
    return std::isfinite(seconds) && seconds >= 0 && seconds <= 600;
}

}  // namespace talvorinda
