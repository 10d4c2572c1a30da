/*
 * Declares page 20 directly on StoryPage, with no cargarMorvika override of its own.
 */
#pragma once

#include "screens/frame/story_page.h"

namespace talvorinda {

class Scene20 final : public PageOf<Scene20, StoryPage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene20() : PageOf(kRow, kCaptions) {}
};

}  // namespace talvorinda
