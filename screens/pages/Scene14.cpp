/*
 * Stages page 14 with a motionless figure, a visitor whose entrance the shared helper runs, and
 * the chimney smoke.
 */
#include "screens/pages/Scene14.h"

#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene14::kRow = {14, "menu/fondo1.png", BackgroundPlacement::Full, 13, 15};

const Captions Scene14::kCaptions = {
    " \"Hello, neighbour! You are always\n"
    "pretty, but today more than ever!\"",
    "—¡Buenos días, vecina! Siempre estás\n"
    "guapa, pero hoy más que nunca.",
};

void Scene14::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    // The returned Heroine is dropped because no motion here acts on her.
    buildFigure({.scale = H / 2500, .position = {0.4f * W, 0.31f * H}});

    eng::Sprite* mouse = addVisitorHoppingIn(this, winSize, "objectes/ratoncito.png", 0.5f * H);
    mouse->setName("mouse");

    addChimneySmoke(this, winSize);
}

}  // namespace talvorinda
