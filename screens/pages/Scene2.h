// Page 2: the heroine has picked the coin up; it spins above her while four thought clouds fade
// in one after another, climbing from the coin as she wonders what to buy.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene2 final : public PageOf<Scene2, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene2() : PageOf(kRow, kCaptions) {}

    eng::Sprite* broom = nullptr;
    eng::Sprite* coin = nullptr;

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
