// Page 11: seen closer, the heroine shrugs and asks the dog what noise he makes at night.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene11 final : public PageOf<Scene11, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene11() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
