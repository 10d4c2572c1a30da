/*
 * Stages page 24: the figure stands still while three actions run at once on the mouse.
 */
#include "screens/pages/Scene24.h"

#include "engine/scene/composite_actions.h"
#include "engine/scene/interval_actions.h"
#include "screens/frame/figure_motions.h"
#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene24::kRow = {24, "menu/fondo23.png", BackgroundPlacement::Full, 23, 25};

const Captions Scene24::kCaptions = {
    "Mina was so grateful! Nervously,\n"
    "the little mouse said, \"You are the\n"
    "prettiest of all. Will you marry me?\"",
    "Mina estaba muy agradecida, y el\n"
    "ratoncito, muy nervioso, le dijo:\n"
    "—Eres la más guapa. ¿Te casas conmigo?",
};

void Scene24::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    buildFigure({.scale = H / 2500, .position = {0.6f * W, 0.29f * H}});

    // Starts where his move on page 23 ends, at the same height, so he does not jump between
    // pages.
    eng::Sprite* mouse = addProp(this, "objectes/ratoncito_normal.png", 1,
                                 {.anchor = {0.5f, 0}, .at = {0.4f * W, 0.24f * H}}, H / 2.2f);
    mouse->setName("mouse");

    // Ends at the spot where page 26 places him.
    mouse->runAction(eng::MoveTo::create(6, {0.3f * W, 0.25f * H}));
    // Zero net travel, so the hops only add to the move: 50 in 6 s is 0.12 s each, and at H = 750
    // each rises 5 points.
    mouse->runAction(eng::JumpBy::create(6, {0, 0}, H / 150, 50));
    motion::trembleForever(mouse);
}

}  // namespace talvorinda
