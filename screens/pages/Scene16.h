// Page 16: the mouse has gone; the cat hops in from the right edge, fading in, and speaks to her.
// His entrance ends where page 17 shows him standing.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene16 final : public PageOf<Scene16, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene16() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
