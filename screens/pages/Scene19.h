// Page 19: the cat's sweet meow wins her: she hops for joy with both arms raised and waving and
// her tail wagging, beside the sitting cat.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene19 final : public PageOf<Scene19, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene19() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
