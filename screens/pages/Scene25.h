// Page 25: she answers that she does not know and asks the mouse what noise he makes at night:
// a close-up of her shrugging, and nothing else.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene25 final : public PageOf<Scene25, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene25() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
