#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene4 final : public PageOf<Scene4, FigurePage> {
public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene4() : PageOf(kRow, kCaptions) {}

protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
