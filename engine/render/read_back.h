// Reading a drawn frame back from GL, for screenshots, tests and the runner's shots.
#pragma once

#include "engine/image/image.h"

namespace eng {

// The pixels of `framebuffer` (0: the window or pbuffer) inside width × height at x, y (GL's
// lower-left origin), top row first, RGBA. Leaves `framebuffer` bound; needs a current context.
Image readFramebuffer(unsigned framebuffer, int x, int y, int width, int height);

}  // namespace eng
