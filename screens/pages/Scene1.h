// Page 1: the heroine sweeps to and fro with her broom while a golden coin slowly appears on the
// floor and the chimney smokes. The broom is hers on page 2 as well (page_props).
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene1 final : public PageOf<Scene1, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene1() : PageOf(kRow, kCaptions) {}

    eng::Sprite* broom = nullptr;
    eng::Sprite* coin = nullptr;

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
