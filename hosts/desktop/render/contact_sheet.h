// A contact sheet: every rendered screen as a thumbnail in a grid, each with its number under it,
// so a whole run of pages can be looked over at once. Screens that could not be rendered show as
// an empty grey frame.
#pragma once

#include <utility>
#include <vector>

#include "engine/image/image.h"

namespace talvorinda::runner {

struct ContactEntry {
    int number = 0;
    const eng::Image* picture = nullptr;  // null: the screen could not be rendered
};

// Thumbnails fit a square of this side, whatever the pictures' shape, so a sheet of a very tall or
// very wide size stays small.
constexpr int kThumbnailBox = 256;

// The size of a thumbnail of a width × height picture: its shape, within the box.
std::pair<int, int> thumbnailSize(int width, int height, int box = kThumbnailBox);

eng::Image contactSheet(const std::vector<ContactEntry>& entries, int columns = 6,
                        int box = kThumbnailBox);

// A picture scaled down by averaging (premultiplied pixels average correctly).
eng::Image thumbnail(const eng::Image& picture, int width, int height);

}  // namespace talvorinda::runner
