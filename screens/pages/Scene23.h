// Page 23: the rescue. The frightened heroine stands in front of the cat; the little mouse hops in
// from the lower right, the cat hops away to the lower left, and her frightened face fades into the
// plain one in the seventh second. All three stand at z-order 1: the order of adding layers them.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene23 final : public PageOf<Scene23, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene23() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
