#include "engine/render/letterbox.h"

#include <algorithm>
#include <cmath>

namespace eng {

Letterbox Letterbox::fit(int bookWidth, int bookHeight, int drawableWidth, int drawableHeight) {
    Letterbox box;
    box.bookWidth = std::max(1, bookWidth);
    box.bookHeight = std::max(1, bookHeight);
    box.drawableWidth = std::max(1, drawableWidth);
    box.drawableHeight = std::max(1, drawableHeight);
    double scale = std::min(static_cast<double>(box.drawableWidth) / box.bookWidth,
                            static_cast<double>(box.drawableHeight) / box.bookHeight);
    box.width = std::max(1, static_cast<int>(std::lround(box.bookWidth * scale)));
    box.height = std::max(1, static_cast<int>(std::lround(box.bookHeight * scale)));
    box.x = (box.drawableWidth - box.width) / 2;
    box.y = (box.drawableHeight - box.height) / 2;
    return box;
}

std::optional<Letterbox::Point> Letterbox::toBook(float drawableX, float drawableY, bool clamp) const {
    // The box's top edge, counted from the top of the drawable.
    float top = static_cast<float>(drawableHeight - (y + height));
    float bx = (drawableX - static_cast<float>(x)) * static_cast<float>(bookWidth) / static_cast<float>(width);
    float by = (drawableY - top) * static_cast<float>(bookHeight) / static_cast<float>(height);
    bool inside = bx >= 0 && by >= 0 && bx <= static_cast<float>(bookWidth) && by <= static_cast<float>(bookHeight);
    if (!inside && !clamp) return std::nullopt;
    return Point{std::clamp(bx, 0.0f, static_cast<float>(bookWidth)), std::clamp(by, 0.0f, static_cast<float>(bookHeight))};
}

}  // namespace eng
