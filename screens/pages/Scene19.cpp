/*
 * Stages page 19: a figure built with both arms up, a motionless cat, and three motions started
 * together on her.
 */
#include "screens/pages/Scene19.h"

#include "screens/frame/figure_motions.h"
#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene19::kRow = {19, "menu/fondo1.png", BackgroundPlacement::Zoom15Centred, 18, 20};

const Captions Scene19::kCaptions = {
    "The cat answered softly, \"Meow, meow.\"\n"
    "\"Oh, what a sweet voice!\" said Mina.\n"
    "\"Yes, I will marry you!\"",
    "El gato contestó muy dulcemente:\n"
    "—Miau, miau.\n"
    "—¡Qué voz tan dulce! Sí, me caso contigo.",
};

void Scene19::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    buildFigure({.scale = H / 2000,
                 .position = {0.4f * W, 0.2f * H},
                 .leftArmRaised = true,
                 .rightArmRaised = true});

    // The lower-right corner sits on the right edge. At H = 800 the cat runs from 120 up to 620,
    // being 500 tall.
    eng::Sprite* cat =
        addProp(this, "objectes/gat1.png", 1, {.anchor = {1, 0}, .at = {W, 0.15f * H}}, H / 1.6f);
    cat->setName("cat");

    // Taken after buildFigure, so the parts exist; the three motions share this one set.
    const FigureParts figure = parts();
    motion::hop(figure, H / 10);
    motion::tailWag(figure);
    motion::armWave(figure, 0.3, 10, true);
}

}  // namespace talvorinda
