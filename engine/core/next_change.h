// When something next changes by itself, in seconds from now: 0 while it changes every frame,
// kNoChange while nothing will change until something else happens (a touch, a new scene). Parts
// that change over time (actions, emitters, screens that follow the sound) report theirs, the
// director takes the soonest, and a host sleeps until then.
#pragma once

#include <algorithm>
#include <limits>

namespace eng {

inline constexpr double kNoChange = std::numeric_limits<double>::infinity();

// The sooner of two due times.
inline double soonest(double a, double b) { return std::min(a, b); }

}  // namespace eng
