// "WxH" as the desktop hosts take a window size on their command lines (--size, --sizes): two
// whole numbers of digits only, from 1 to kMaxWindowSide. The side bounds what a run holds: an
// 8192x8192 frame is 256 MiB, and a run of --pages at that size peaks near 1.2 GB.
#pragma once

#include <charconv>
#include <string>

namespace talvorinda {

constexpr int kMaxWindowSide = 8192;

inline bool parseWindowSize(const std::string& text, int& width, int& height) {
    const auto side = [](const char* begin, const char* end, int& value) {
        if (begin == end || *begin < '0' || *begin > '9') return false;
        auto [stop, error] = std::from_chars(begin, end, value);
        return error == std::errc() && stop == end && value > 0 && value <= kMaxWindowSide;
    };
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    int w = 0, h = 0;
    if (!side(text.data(), text.data() + x, w) ||
        !side(text.data() + x + 1, text.data() + text.size(), h))
        return false;
    width = w;
    height = h;
    return true;
}

}  // namespace talvorinda
