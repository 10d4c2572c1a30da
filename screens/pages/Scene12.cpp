/*
 * Defines page 12's row and captions and stages its picture: the figure first, then the dog, then
 * two head motions on the Heroine that buildFigure returns.
 */
#include "screens/pages/Scene12.h"

#include "screens/frame/figure_motions.h"
#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene12::kRow = {12, "menu/fondo1.png", BackgroundPlacement::Zoom15Centred, 11, 13};

const Captions Scene12::kCaptions = {
    " \"Woof! Woof!\" barked the dog.\n"
    "\"Oh no, you scare me! I won't marry you.\"",
    " —¡Guau, guau! —ladró el perro.\n"
    "—¡Ay, qué susto! No me caso contigo.",
};

void Scene12::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    const Heroine heroine = buildFigure(
        {.scale = H / 2000, .position = {0.4f * W, 0.2f * H}, .head = HeadArrangement::HeadNo});

    // At her side, its lower-right corner on the window's right edge; it does not move.
    eng::Sprite* dog =
        addProp(this, "objectes/perro.png", 1, {.anchor = {1, 0}, .at = {W, 0.15f * H}}, H / 1.7f);
    dog->setName("dog");

    motion::headShake(heroine);
    // Names the same arrangement as the one given to buildFigure above; if one changes, the other
    // has to follow.
    motion::headSwapFade(heroine, HeadArrangement::HeadNo);
}

}  // namespace talvorinda
