// Page 27: the wedding. The heroine and the little mouse, close up and still, under four
// fireworks emitters at the lower corners and the middle of the side edges, which stop
// emitting after 20 s.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene27 final : public PageOf<Scene27, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene27() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
