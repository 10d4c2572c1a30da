/*
 * Page 1's table row, its two captions and the content that StoryPage::init asks for through
 * cargarMorvika. The figure comes first, because the broom is hung on her body and the motions act
 * on her parts; the coin goes on the page itself, so it stays put while she moves.
 */
#include "screens/pages/Scene1.h"

#include "engine/scene/composite_actions.h"
#include "engine/scene/interval_actions.h"
#include "screens/frame/figure_motions.h"
#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene1::kRow = {1, "menu/fondo1.png", BackgroundPlacement::Full, 0, 2};

const Captions Scene1::kCaptions = {
    " Once upon a time, there lived Mina.\n"
    "One day, as she swept, she saw something\n"
    "on the floor... It was a golden coin!",
    " Érase una vez Mina, limpia y hacendosa.\n"
    "Un día, mientras barría, vio algo en el\n"
    "suelo... ¡Era una moneda de oro!",
};

void Scene1::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    // The callback must have run before buildFigure returns: broom is null until then and is used
    // below.
    buildFigure({.scale = H / 2500,
                 .position = {0.6f * W, 0.33f * H},
                 .bow = false,
                 .leftArmAngle = -5.0f,
                 .rightArmAngle = 60.0f},
                [this](eng::Sprite* figureBody) { broom = addBroom(figureBody); });

    // Under the figure (z 0 against its 1): she has not picked it up yet.
    coin = addProp(this, "objectes/moneda.png", 0,
                   {.anchor = {0.5f, 0.5f}, .at = {0.6f * W, 0.3f * H}}, H / 15);
    coin->setName("coin");

    const FigureParts figure = parts();
    motion::armSwing(figure);
    // The broom sweeps in body units, so on the screen it travels 50 × the figure's scale.
    broom->runAction(eng::RepeatForever::create(eng::Sequence::create(
        {eng::MoveBy::create(1, {50, 0}), eng::MoveBy::create(1, {-50, 0})})));
    motion::sway(figure, 5, 50);
    motion::step(figure);
    motion::headRock(figure, 1);
    // Invisible through the 3 s wait, then faded in over 4 s, so the coin is fully there after 7
    // s.
    coin->setOpacity(0);
    coin->runAction(eng::Sequence::create({motion::wait(3), eng::FadeIn::create(4)}));

    addChimneySmoke(this, winSize);
}

}  // namespace talvorinda
