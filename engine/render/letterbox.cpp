/*
 * Fits a picture into a drawable at the largest uniform scale that keeps it whole, then maps
 * points back through the same box. toContent divides by the box's width and height, which are
 * zero until fit has set them.
 */
#include "engine/render/letterbox.h"

#include <algorithm>
#include <cmath>

namespace eng {

Letterbox Letterbox::fit(int contentWidth, int contentHeight, int drawableWidth,
                         int drawableHeight) {
    Letterbox box;
    box.contentWidth = std::max(1, contentWidth);
    box.contentHeight = std::max(1, contentHeight);
    box.drawableWidth = std::max(1, drawableWidth);
    box.drawableHeight = std::max(1, drawableHeight);
    // The tighter side decides: 320 × 480 on 1080 × 1920 gives min(3.375, 4), so the box is 1080 ×
    // 1620 at y = 150.
    double scale = std::min(static_cast<double>(box.drawableWidth) / box.contentWidth,
                            static_cast<double>(box.drawableHeight) / box.contentHeight);
    // A very thin picture can round to 0 pixels; at least 1 keeps toContent's divisions valid.
    box.width = std::max(1, static_cast<int>(std::lround(box.contentWidth * scale)));
    box.height = std::max(1, static_cast<int>(std::lround(box.contentHeight * scale)));
    box.x = (box.drawableWidth - box.width) / 2;
    box.y = (box.drawableHeight - box.height) / 2;
    return box;
}

std::optional<Letterbox::Point> Letterbox::toContent(float drawableX, float drawableY,
                                                     bool clamp) const {
    // The box's top edge, counted from the top of the drawable.
    float top = static_cast<float>(drawableHeight - (y + height));
    float bx = (drawableX - static_cast<float>(x)) * static_cast<float>(contentWidth) /
               static_cast<float>(width);
    float by = (drawableY - top) * static_cast<float>(contentHeight) / static_cast<float>(height);
    // Both edges count as inside, so a result may equal contentWidth or contentHeight.
    bool inside = bx >= 0 && by >= 0 && bx <= static_cast<float>(contentWidth) &&
                  by <= static_cast<float>(contentHeight);
    if (!inside && !clamp) return std::nullopt;
    return Point{std::clamp(bx, 0.0f, static_cast<float>(contentWidth)),
                 std::clamp(by, 0.0f, static_cast<float>(contentHeight))};
}

}  // namespace eng
