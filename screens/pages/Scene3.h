// Page 3: the heroine close up, arms raised, the coin before her and a big thought cloud in which
// candy shows and is crossed out, then a pastry that is crossed out too. The thought cloud is the
// same on page 4 (page_props).
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene3 final : public PageOf<Scene3, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene3() : PageOf(kRow, kCaptions) {}

    eng::Sprite* coin = nullptr;

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
