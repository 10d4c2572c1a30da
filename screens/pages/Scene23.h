#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene23 final : public PageOf<Scene23, FigurePage> {
public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene23() : PageOf(kRow, kCaptions) {}

protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
