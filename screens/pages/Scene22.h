/*
 * Declares page 22 on StoryPage, since it builds no figure of its own.
 */
#pragma once

#include "screens/frame/story_page.h"

namespace talvorinda {

class Scene22 final : public PageOf<Scene22, StoryPage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene22() : PageOf(kRow, kCaptions) {}
};

}  // namespace talvorinda
