// A picture of a fixed size (the window size an application started with, as on a device) on a
// surface of another shape: scaled to fit and centred, with bars. Points on the surface are mapped
// back to the picture's pixels (origin upper left, as hosts report them); those on the bars reach
// nothing.
#pragma once

#include <optional>

namespace eng {

struct Letterbox {
    // Where the picture lies in the drawable, in pixels from the lower left (as GL's viewport
    // wants).
    int x = 0, y = 0, width = 0, height = 0;
    int drawableWidth = 0, drawableHeight = 0;
    int contentWidth = 0, contentHeight = 0;

    static Letterbox fit(int contentWidth, int contentHeight, int drawableWidth,
                         int drawableHeight);

    struct Point {
        float x = 0, y = 0;
    };
    // A point of the drawable (pixels from the upper left) in the picture's pixels from the upper
    // left; nothing when it lies on a bar, unless `clamp` (a touch already under way stays on the
    // picture).
    std::optional<Point> toContent(float drawableX, float drawableY, bool clamp = false) const;
};

}  // namespace eng
