// Page 13: the little mouse who lives next door, alone, large and still, as tall as the window.
// The one story page whose builder shows no heroine: her part fields stay empty.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene13 final : public PageOf<Scene13, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene13() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
