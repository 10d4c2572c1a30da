/*
 * Copies a rectangle of a framebuffer into an Image by way of a temporary buffer, turning GL's
 * bottom-up rows into top-down ones.
 */
#include "engine/render/read_back.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace eng {

Image readFramebuffer(unsigned framebuffer, int x, int y, int width, int height) {
    Image image;
    image.width = std::max(0, width);
    image.height = std::max(0, height);
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    // Negative sizes became 0 above; an empty rectangle returns before any GL call, leaving the
    // framebuffer binding as it was.
    if (image.rgba.empty()) return image;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> upsideDown(image.rgba.size());
    glReadPixels(x, y, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, upsideDown.data());
    // GL's first row is the bottom one.
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    // With three rows, row 0 is taken from GL's row 2.
    for (int r = 0; r < image.height; ++r)
        std::memcpy(&image.rgba[static_cast<std::size_t>(r) * row],
                    &upsideDown[static_cast<std::size_t>(image.height - 1 - r) * row], row);
    return image;
}

}  // namespace eng
