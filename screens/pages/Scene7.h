// Page 7: a slender rooster comes hopping in from the right edge and asks her to marry him;
// she stands still.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene7 final : public PageOf<Scene7, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene7() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
