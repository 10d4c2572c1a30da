#include "screens/pages/Scene26.h"

#include "engine/scene/composite_actions.h"
#include "engine/scene/interval_actions.h"
#include "screens/frame/figure_motions.h"
#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene26::kRow = {26, "menu/fondo23.png", BackgroundPlacement::Full, 25, 27};

const Captions Scene26::kCaptions = {
    "\"At night I sleep, quiet as a mouse!\"\n"
    "\"Then yes,\" said Mina, \"I'll marry you!\"",
    "—Por las noches duermo y estoy calladito.\n"
    "—¡Entonces sí me caso contigo!",
};

void Scene26::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    buildFigure({.scale = H / 2500, .position = {0.6f * W, 0.29f * H}});

    eng::Sprite* mouse = addProp(this, "objectes/ratoncito_normal.png", 1,
                                 {.anchor = {0.5f, 0}, .at = {0.3f * W, 0.25f * H}}, H / 2.2f);
    mouse->setName("mouse");

    // Fifteen trembles of 0.2 s: 3 s, ending at the starting angle. The waits below are plain
    // delays: a rotate-by of 0° would hold the mouse's angle still while it trembles.
    motion::tremble(mouse, 15);
    mouse->runAction(
        eng::Sequence::create({motion::wait(3), eng::MoveTo::create(3, {0.48f * W, 0.25f * H})}));
    mouse->runAction(
        eng::Sequence::create({motion::wait(3), eng::JumpBy::create(6, {0, 0}, H / 25, 10)}));

    body->runAction(
        eng::Sequence::create({motion::wait(3), eng::MoveTo::create(3, {0.52f * W, 0.29f * H})}));
    body->runAction(
        eng::Sequence::create({motion::wait(3), eng::JumpBy::create(6, {0, 0}, H / 25, 10)}));
}

}  // namespace talvorinda
