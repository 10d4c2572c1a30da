#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene2 final : public PageOf<Scene2, FigurePage> {
public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene2() : PageOf(kRow, kCaptions) {}

protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
