/*
 * Builds the figure without giving her a motion, then adds the visiting rooster and the smoke
 * through the shared props.
 */
#include "screens/pages/Scene7.h"

#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene7::kRow = {7, "menu/fondo1.png", BackgroundPlacement::Full, 6, 8};

const Captions Scene7::kCaptions = {
    "Along came a slender rooster, who said,\n"
    "\"Oh, Mina, how pretty you are!\n"
    "Will you marry me?\"",
    " Pasó por allí un gallo muy esbelto:\n"
    "—Mina, ¡qué bonita estás! ¿Quieres\n"
    "casarte conmigo?",
};

void Scene7::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    // Scale and position equal those of page 6, so she keeps her size and starting place across
    // the turn.
    buildFigure({.scale = H / 2500, .position = {0.4f * W, 0.31f * H}});

    eng::Sprite* rooster = addVisitorHoppingIn(this, winSize, "objectes/gallo.png", H / 2);
    rooster->setName("rooster");

    addChimneySmoke(this, winSize);
}

}  // namespace talvorinda
