/*
 * Places the small full-length figure in front of the house, runs three motions on it together,
 * and adds the smoke.
 */
#include "screens/pages/Scene6.h"

#include "screens/frame/figure_motions.h"
#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene6::kRow = {6, "menu/fondo1.png", BackgroundPlacement::Full, 5, 7};

const Captions Scene6::kCaptions = {
    "The next morning, Mina got up, tied\n"
    "the little bow on her tail and went\n"
    "out for a walk in the street.",
    "A la mañana siguiente, Mina se levantó,\n"
    "se puso el lacito en la cola y salió\n"
    "a pasear por la calle.",
};

void Scene6::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    // At 1280 x 800 this gives a scale of 0.32 and the position (512, 248).
    buildFigure({.scale = H / 2500, .position = {0.4f * W, 0.31f * H}});

    // Read after buildFigure, which makes the parts that the motions act on.
    const FigureParts figure = parts();
    // Out into the street: a third of the window each way, whatever its width.
    motion::sway(figure, 10, W / 3);
    motion::step(figure);
    motion::headRock(figure, 1);

    addChimneySmoke(this, winSize);
}

}  // namespace talvorinda
