// Page 14: the little mouse hops in from the right edge, fading in, and greets his neighbour;
// she stands still and the chimney smokes.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene14 final : public PageOf<Scene14, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene14() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
