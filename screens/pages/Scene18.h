// Page 18: she does not know, and asks the cat what noise he makes at night: a close-up of her
// shrugging, and nothing else.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene18 final : public PageOf<Scene18, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene18() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
