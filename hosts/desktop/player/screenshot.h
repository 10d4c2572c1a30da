// F12's screenshot: the book's part of the window, without the bars, as a PNG in the current
// folder under a name no earlier screenshot has; one line names it.
#pragma once

#include "engine/render/letterbox.h"

namespace talvorinda::player {

// Reads `book` of the window's framebuffer (the frame drawn, before the swap) and writes it.
void saveScreenshot(const eng::Letterbox& book);

}  // namespace talvorinda::player
