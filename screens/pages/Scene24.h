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
