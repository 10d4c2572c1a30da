#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene27 final : public PageOf<Scene27, FigurePage> {
public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene27() : PageOf(kRow, kCaptions) {}

protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
