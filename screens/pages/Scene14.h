#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

class Scene14 final : public PageOf<Scene14, FigurePage> {
public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene14() : PageOf(kRow, kCaptions) {}

protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
