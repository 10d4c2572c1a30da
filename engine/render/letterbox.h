// The book keeps the window size it started with, as on a device; a surface of another shape shows
// it scaled to fit and centred, with bars. Touches on the window are mapped back to the book's
// surface pixels (origin upper left, as hosts report them); those on the bars reach nothing.
#pragma once

#include <optional>

namespace eng {

struct Letterbox {
    // Where the book lies in the drawable, in pixels from the lower left (as GL's viewport wants).
    int x = 0, y = 0, width = 0, height = 0;
    int drawableWidth = 0, drawableHeight = 0;
    int bookWidth = 0, bookHeight = 0;

    static Letterbox fit(int bookWidth, int bookHeight, int drawableWidth, int drawableHeight);

    struct Point {
        float x = 0, y = 0;
    };
    // A point of the drawable (pixels from the upper left) in book pixels from the upper left;
    // nothing when it lies on a bar, unless `clamp` (a touch already under way stays in the book).
    std::optional<Point> toBook(float drawableX, float drawableY, bool clamp = false) const;
};

}  // namespace eng
