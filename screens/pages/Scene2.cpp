#include "screens/pages/Scene2.h"

#include <array>

#include "engine/scene/composite_actions.h"
#include "engine/scene/interval_actions.h"
#include "screens/frame/figure_motions.h"
#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene2::kRow = {2, "menu/fondo1.png", BackgroundPlacement::Full, 1, 3};

const Captions Scene2::kCaptions = {
    "Mina picked the coin up from the floor\n"
    "and wondered what she could buy with it.",
    "Mina recogió la moneda del suelo y se\n"
    "puso a pensar qué podría comprarse.",
};

void Scene2::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    buildFigure({.scale = H / 2500,
                 .position = {0.6f * W, 0.33f * H},
                 .leftArmRaised = true,
                 .bow = false,
                 .rightArmAngle = 60.0f},
                [this](eng::Sprite* figureBody) { broom = addBroom(figureBody); });

    // Over the figure now (z 3), at half the window's height.
    const eng::Vec2 centre = {0.5f, 0.5f};
    const char* cloud = "objectes/nube.png";
    coin = addProp(this, "objectes/moneda.png", 3, {.anchor = centre, .at = {0.6f * W, 0.5f * H}},
                   H / 15);
    coin->setName("coin");
    // The clouds climb up and to the left from the coin and grow, each placed from the one
    // before it as drawn; the first stands two coin heights above the coin.
    const eng::Vec2 c = coin->position();
    eng::Sprite* cloud1 =
        addProp(this, cloud, 3,
                {.anchor = centre, .at = {c.x, c.y + 2 * coin->boundingBox().size.height}}, H / 25);
    auto beyond = [](const eng::Sprite* previous) {
        const eng::Size drawn = previous->boundingBox().size;
        return eng::Vec2{previous->position().x - drawn.width,
                         previous->position().y + 0.5f * drawn.height};
    };
    eng::Sprite* cloud2 = addProp(this, cloud, 3, {.anchor = centre, .at = beyond(cloud1)}, H / 20);
    eng::Sprite* cloud3 = addProp(this, cloud, 3, {.anchor = centre, .at = beyond(cloud2)}, H / 18);
    // The last one, large enough to hold a thought, is placed from its own drawn size.
    const eng::Vec2 c3 = cloud3->position();
    eng::Sprite* cloud4 = addProp(this, cloud, 3, {.anchor = centre, .at = c3}, H / 3);
    const eng::Size s4 = cloud4->boundingBox().size;
    cloud4->setPosition(c3.x - 0.5f * s4.width, c3.y + s4.height / 2.5f);
    const std::array<eng::Sprite*, 4> clouds = {cloud1, cloud2, cloud3, cloud4};
    for (std::size_t i = 0; i < clouds.size(); ++i) {
        clouds[i]->setName("cloud" + std::to_string(i + 1));
    }

    motion::headRock(parts(), 2);
    // A tilt over a full turn: the coin flips like a spun coin.
    coin->runAction(eng::RepeatForever::create(eng::RotateBy::create(1.5, 360, 0)));

    addChimneySmoke(this, winSize);

    // One 1.5 s wait more for each cloud: they appear at 1.5, 3, 4.5 and 6 s.
    for (std::size_t i = 0; i < clouds.size(); ++i) {
        const double fade = i + 1 == clouds.size() ? 2 : 1.5;
        clouds[i]->setOpacity(0);
        clouds[i]->runAction(eng::Sequence::create(
            {motion::wait(1.5 * static_cast<double>(i + 1)), eng::FadeIn::create(fade)}));
    }
}

}  // namespace talvorinda
