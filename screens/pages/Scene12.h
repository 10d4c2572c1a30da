// Page 12: the dog stands at her side and barks; she shakes her head: he frightens her.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene12 final : public PageOf<Scene12, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene12() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
