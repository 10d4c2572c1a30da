#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene1 final : public PageOf<Scene1, FigurePage> {
public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene1() : PageOf(kRow, kCaptions) {}

protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
