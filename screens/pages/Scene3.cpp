#include "screens/pages/Scene3.h"

#include "engine/scene/composite_actions.h"
#include "engine/scene/interval_actions.h"
#include "screens/frame/figure_motions.h"
#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene3::kRow = {3, "menu/fondo3.png", BackgroundPlacement::Full, 2, 4};

const Captions Scene3::kCaptions = {
    "\"I could buy candy... but no, no,\n"
    "my teeth would hurt! I could buy cakes...\n"
    "but no, no, my tummy would hurt!\"",
    "—Podría comprarme caramelos... ¡pero no,\n"
    "que me dolerían los dientes! ¿Pasteles?\n"
    "¡Tampoco, que me dolería la tripita!",
};

void Scene3::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    // A close-up: the body's centre lies below the window, only her upper part shows.
    buildFigure({.scale = H / 650,
                 .position = {0.5f * W, -0.25f * H},
                 .leftArmRaised = true,
                 .rightArmRaised = true,
                 .bow = false});

    const eng::Vec2 centre = {0.5f, 0.5f};
    coin = addProp(this, "objectes/moneda.png", 3, {.anchor = centre, .at = {0.5f * W, 0.2f * H}},
                   H / 11);
    coin->setName("coin");
    const eng::Vec2 thought = thoughtCentre(addThoughtCloud(this, winSize));
    eng::Sprite* candy =
        addProp(this, "objectes/caramelos.png", 3, {.anchor = centre, .at = thought}, H / 2.5f);
    candy->setName("candy");
    // Over the food (z 4), whichever was added first.
    eng::Sprite* cross =
        addProp(this, "objectes/no.png", 4, {.anchor = centre, .at = thought}, H / 2);
    cross->setName("cross");
    // The candy's scale factor, not a height of its own: a pastry picture of another height
    // is drawn at the candy's scale.
    eng::Sprite* pastry = eng::Sprite::create("objectes/pastel.png");
    pastry->setName("pastry");
    pastry->setAnchorPoint(centre);
    pastry->setPosition(thought);
    pastry->setScale(candy->scale());
    addChild(pastry, 3);
    for (eng::Sprite* food : {candy, cross, pastry}) food->setOpacity(0);

    // Candy from 1 s to 4.2 s; the cross over it from 3 s to 4.7 s, alone at the end; the pastry
    // from 5 s on, crossed out again from 6.7 s.
    candy->runAction(eng::Sequence::create(
        {motion::wait(1), eng::FadeIn::create(1), motion::wait(2), eng::FadeOut::create(0.2)}));
    pastry->runAction(eng::Sequence::create(
        {motion::wait(1), motion::wait(2), motion::wait(2), eng::FadeIn::create(1)}));
    cross->runAction(eng::Sequence::create(
        {motion::wait(1), motion::wait(2), eng::FadeIn::create(0.5), motion::wait(1),
         eng::FadeOut::create(0.2), motion::wait(2), eng::FadeIn::create(0.5)}));
}

}  // namespace talvorinda
