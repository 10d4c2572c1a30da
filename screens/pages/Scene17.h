// Page 17: the cat proposes, standing still exactly where his entrance on page 16 ended, while
// her tail wags and the chimney smokes.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene17 final : public PageOf<Scene17, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene17() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
