// Page 24: the grateful heroine listens while the nervous little mouse proposes: he shuffles a
// little to the left in fifty tiny hops and trembles for as long as the page is shown.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene24 final : public PageOf<Scene24, FigurePage> {
  public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene24() : PageOf(kRow, kCaptions) {}

  protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
