/*
 * Builds the heroine with the HeadNo arrangement, stands the rooster beside her and runs two head
 * motions on her at once.
 */
#include "screens/pages/Scene9.h"

#include "screens/frame/figure_motions.h"
#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene9::kRow = {9, "menu/fondo1.png", BackgroundPlacement::Zoom15Centred, 8, 10};

const Captions Scene9::kCaptions = {
    "\"Cock-a-doodle-doo!\" crowed the rooster.\n"
    "\"Oh no,\" said Mina, \"I won't marry you.\n"
    "I don't like the noise you make!\"",
    "—¡Quiquiriquí! —cantó el gallo.\n"
    "—¡No, no me caso! Ese ruido no me gusta.",
};

void Scene9::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    // The result is kept because both head motions take it, not parts(). At H = 800 the scale is
    // 0.4.
    const Heroine heroine = buildFigure(
        {.scale = H / 2000, .position = {0.4f * W, 0.2f * H}, .head = HeadArrangement::HeadNo});

    // At her side, its lower-right corner on the window's right edge; it does not move.
    eng::Sprite* rooster =
        addProp(this, "objectes/gallo.png", 1, {.anchor = {1, 0}, .at = {W, 0.15f * H}}, H / 1.7f);
    rooster->setName("rooster");

    motion::headShake(heroine);
    // Names the same arrangement that buildFigure was given above; change the two together.
    motion::headSwapFade(heroine, HeadArrangement::HeadNo);
}

}  // namespace talvorinda
