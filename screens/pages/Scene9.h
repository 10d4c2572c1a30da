// Page 9: the rooster stands at her side and crows; she shakes her head: she will not marry him.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene9 final : public PageOf<Scene9, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene9() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
