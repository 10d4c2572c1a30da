// Page 5: the heroine walks home from the market holding up the red ribbon on her raised right
// arm, her tail wagging.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene5 final : public PageOf<Scene5, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene5() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
