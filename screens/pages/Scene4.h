// Page 4: the same close-up; the thought cloud now holds a tail with a bow, and the heroine
// jumps for joy with her arms raised.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene4 final : public PageOf<Scene4, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene4() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
