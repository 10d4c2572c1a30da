// Page 3: the heroine close up, arms raised, the coin before her and a big thought cloud in which
// candy shows and is crossed out, then a pastry that is crossed out too. The thought cloud is the
// same on page 4, so its setup lives here.
#pragma once

#include "screens/frame/figure_page.h"

namespace talvorinda {

// The thought cloud of the close-ups: a big cloud with its top-left corner at the window's, and
// three small ones (a, b, c) rising towards it, each offset by its own drawn width. All at z 3.
// Returns the big cloud.
eng::Sprite* addThoughtCloud(eng::Layer* page, eng::Size winSize);
// Where a thought shows: the centre of the big cloud as drawn.
eng::Vec2 thoughtCentre(const eng::Sprite* bigCloud);

class Scene3 final : public PageOf<Scene3, FigurePage> {
public:
    static const PageRow kRow;
    static const Captions kCaptions;
    Scene3() : PageOf(kRow, kCaptions) {}

    eng::Sprite* coin = nullptr;

protected:
    void cargarMorvika() override;
};

}  // namespace talvorinda
