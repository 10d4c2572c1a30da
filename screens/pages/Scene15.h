// Page 15: she is too busy to talk: her smiling face fades into the refusing one during the third
// second, with no shake; the big mouse stands still at the right edge.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene15 final : public PageOf<Scene15, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene15() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
