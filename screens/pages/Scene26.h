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
