// Page 6: the bow now on her tail, the heroine walks out into the street in front of her house
// and back, while the chimney smokes.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene6 final : public PageOf<Scene6, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene6() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
