/*
 * Declares page 21 on StoryPage, handing its row and captions to the base.
 */
#pragma once

#include "screens/frame/story_page.h"

namespace talvorinda {

class Scene21 final : public PageOf<Scene21, StoryPage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene21() : PageOf(kRow, kCaptions) {}
};

}  // namespace talvorinda
