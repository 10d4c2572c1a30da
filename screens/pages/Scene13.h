#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene13 final : public PageOf<Scene13, FigurePage> {
public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene13() : PageOf(kRow, kCaptions) {}

protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
