// Page 1: the heroine sweeps to and fro with her broom while a golden coin slowly appears on the
// floor and the chimney smokes. The broom is hers on page 2 as well, so its setup lives here.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

// The broom she carries: a child of `body`, turned 35°, placed at (1.1, 0.8) of its turned box
// (body units), then scaled 1.5. Pages 1 and 2 add it between the left foot and the right arm.
eng::Sprite* addBroom(eng::Sprite* body);

class Scene1 final : public PageOf<Scene1, FigurePage> {
public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene1() : PageOf(kRow, kCaptions) {}

    eng::Sprite* broom = nullptr;
    eng::Sprite* coin = nullptr;

protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
