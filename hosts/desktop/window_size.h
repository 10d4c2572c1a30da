// "WxH" as the desktop hosts take a window size on their command lines (--size, --sizes).
#pragma once

#include <sstream>
#include <string>

namespace talvorinda {

inline bool parseWindowSize(const std::string& text, int& width, int& height) {
    char x = 0;
    std::istringstream in(text);
    if (!(in >> width >> x >> height) || x != 'x' || !in.eof()) return false;
    return width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

}  // namespace talvorinda
