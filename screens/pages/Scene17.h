#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene17 final : public PageOf<Scene17, FigurePage> {
public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene17() : PageOf(kRow, kCaptions) {}

protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
