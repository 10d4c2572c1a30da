/*
 * Bounds a transformed rectangle by mapping its four corners and taking their extremes.
 */
#include "engine/core/geometry.h"

#include <algorithm>

namespace eng {

Rect Affine::applyToRect(const Rect& r) const {
    Vec2 corners[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}),
                       apply({r.minX(), r.maxY()}), apply({r.maxX(), r.maxY()})};
    // Seeded from a corner, since zeros would stretch the box to the origin.
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Vec2& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace eng
