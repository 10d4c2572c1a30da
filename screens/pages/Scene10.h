// Page 10: the dog comes hopping in from the right edge and proposes; the chimney smokes.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene10 final : public PageOf<Scene10, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene10() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
