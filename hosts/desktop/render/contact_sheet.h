// A contact sheet: every rendered screen as a thumbnail in a grid, each with its number under it,
// so a whole run of pages can be looked over at once. Screens that could not be rendered show as
// an empty grey frame.
#pragma once

#include <vector>

#include "engine/image/image.h"

namespace talvorinda::runner {

struct ContactEntry {
    int number = 0;
    const eng::Image* picture = nullptr;  // null: the screen could not be rendered
};

eng::Image contactSheet(const std::vector<ContactEntry>& entries, int columns = 6,
                        int thumbnailWidth = 256);

// A picture scaled down by averaging (premultiplied pixels average correctly).
eng::Image thumbnail(const eng::Image& picture, int width, int height);

}  // namespace talvorinda::runner
