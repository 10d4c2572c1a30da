// A duration as the video's progress and summary lines show it: "42.5 s", or "2 min 0.0 s" from a
// minute on, to a tenth of a second.
#pragma once

#include <string>

namespace talvorinda::video {

std::string clockText(double seconds);

}  // namespace talvorinda::video
