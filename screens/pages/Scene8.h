// Page 8: seen closer, the heroine shrugs and asks the rooster what noise he makes at night.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene8 final : public PageOf<Scene8, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene8() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
