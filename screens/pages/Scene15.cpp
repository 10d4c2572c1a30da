/*
 * Puts page 15 together: figure and mouse are placed, then a single head fade runs on the Heroine
 * from buildFigure.
 */
#include "screens/pages/Scene15.h"

#include "screens/frame/figure_motions.h"
#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene15::kRow = {15, "menu/fondo1.png", BackgroundPlacement::Zoom15Centred, 14, 16};

const Captions Scene15::kCaptions = {
    "\"Thank you, how kind of you! But I'm\n"
    "very busy, and I can't talk now.\"",
    "—Gracias, eres muy amable, pero ahora\n"
    "no puedo hablar: estoy muy ocupada.",
};

void Scene15::cargarMorvika() {
    // Sizes and places follow the window. At H = 700 the mouse's lower edge is at 105 and it is
    // 500 tall, so its top reaches 605.
    const float W = winSize.width, H = winSize.height;
    const Heroine heroine = buildFigure(
        {.scale = H / 2000, .position = {0.4f * W, 0.2f * H}, .head = HeadArrangement::HeadNo});

    // Its lower-right corner on the window's right edge; it does not move.
    eng::Sprite* mouse = addProp(this, "objectes/ratoncito.png", 1,
                                 {.anchor = {1, 0}, .at = {W, 0.15f * H}}, H / 1.4f);
    mouse->setName("mouse");

    // HeadNo again, to match the head given to buildFigure.
    motion::headSwapFade(heroine, HeadArrangement::HeadNo);
}

}  // namespace talvorinda
