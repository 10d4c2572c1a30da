// Page 26: at night he sleeps and keeps quiet, so she will marry him. The mouse trembles for
// 3 s, then the two hop towards each other until 6 s and go on hopping in step until 9 s.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene26 final : public PageOf<Scene26, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene26() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
