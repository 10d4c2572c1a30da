#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene19 final : public PageOf<Scene19, FigurePage> {
public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene19() : PageOf(kRow, kCaptions) {}

protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
