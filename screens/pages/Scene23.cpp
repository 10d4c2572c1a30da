#include "screens/pages/Scene23.h"

#include "engine/scene/composite_actions.h"
#include "engine/scene/interval_actions.h"
#include "screens/frame/figure_motions.h"
#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene23::kRow = {23, "menu/fondo23.png", BackgroundPlacement::Full, 22, 24};

const Captions Scene23::kCaptions = {
    "Just then, the little mouse burst in!\n"
    "He saved Mina from the cat and chased\n"
    "him far, far away.",
    "De repente llegó el ratoncito, salvó a\n"
    "Mina del gato y lo echó de allí.",
};

void Scene23::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    // Added before the figure, so she covers it.
    eng::Sprite* cat = addProp(this, "objectes/gat2.png", 1,
                               {.anchor = {0.5f, 0}, .at = {0.6f * W, 0.25f * H}}, H / 2.5f);
    cat->setName("cat");

    const Heroine heroine = buildFigure({.scale = H / 2500,
                                         .position = {0.6f * W, 0.29f * H},
                                         .head = HeadArrangement::FrightenedHeadPor});

    // Beyond the right edge and below the bottom, so it comes in hopping from the lower right.
    eng::Sprite* mouse = addProp(this, "objectes/ratoncito_no.png", 1,
                                 {.anchor = {0.5f, 0}, .at = {1.2f * W, -0.5f * H}}, H / 2.2f);
    mouse->setName("mouse");

    // Started together, the move and the hops add up; the hops end on the ground, so the mouse
    // arrives exactly at the move's end.
    mouse->runAction(eng::MoveTo::create(5, {0.4f * W, 0.24f * H}));
    mouse->runAction(eng::JumpBy::create(5, {0, 0}, H / 15, 10));

    motion::headSwapFade(heroine, HeadArrangement::FrightenedHeadPor);

    // The move starts before the hops in the same frame, so it measures its way from the ground.
    cat->runAction(
        eng::Sequence::create({motion::wait(2), eng::MoveTo::create(5, {-0.1f * W, -0.3f * H})}));
    cat->runAction(
        eng::Sequence::create({motion::wait(2), eng::JumpBy::create(5, {0, 0}, H / 18, 10)}));
}

}  // namespace talvorinda
