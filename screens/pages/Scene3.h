#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene3 final : public PageOf<Scene3, FigurePage> {
public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene3() : PageOf(kRow, kCaptions) {}

protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
