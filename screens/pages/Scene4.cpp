/*
 * Builds the close-up from the window's height, fades a picture into the centre of the thought
 * cloud over 1.5 seconds and sets the heroine hopping.
 */
#include "screens/pages/Scene4.h"

#include "engine/scene/interval_actions.h"
#include "screens/frame/figure_motions.h"
#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene4::kRow = {4, "menu/fondo3.png", BackgroundPlacement::Full, 3, 5};

const Captions Scene4::kCaptions = {
    "\"I know! I'll buy a red bow for my tail!\"",
    "—¡Ya lo sé! Me compraré un lazo rojo\n"
    "para mi colita.",
};

void Scene4::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    // The negative y puts her position below the window: at H = 800 it is -200, with a scale of
    // about 1.23.
    buildFigure({.scale = H / 650,
                 .position = {0.5f * W, -0.25f * H},
                 .leftArmRaised = true,
                 .rightArmRaised = true,
                 .bow = false});

    const eng::Vec2 thought = thoughtCentre(addThoughtCloud(this, winSize));
    eng::Sprite* tailWithBow =
        addProp(this, "objectes/cola_lazo.png", 3, {.anchor = {0.5f, 0.5f}, .at = thought}, H / 2);
    tailWithBow->setName("tailWithBow");
    // Made transparent before the fade-in starts, so the picture is not seen early at full
    // strength.
    tailWithBow->setOpacity(0);

    tailWithBow->runAction(eng::FadeIn::create(1.5));
    motion::hop(parts(), H / 3);
}

}  // namespace talvorinda
