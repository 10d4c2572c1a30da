/*
 * Draws the heroine at H / 1200, about 2.1 times her scale on page 7, and starts a shrug as the
 * one motion set here.
 */
#include "screens/pages/Scene8.h"

#include "screens/frame/figure_motions.h"

namespace talvorinda {

const PageRow Scene8::kRow = {8, "menu/fondo1.png", BackgroundPlacement::Zoom2Centred, 7, 9};

const Captions Scene8::kCaptions = {
    "\"I don't know,\" said Mina. \"What noise\n"
    "do you make at night?\"",
    "—No sé —dijo Mina—. ¿Y qué ruido\n"
    "haces tú por las noches?",
};

void Scene8::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    buildFigure({.scale = H / 1200, .position = {0.3f * W, 0.1f * H}});

    motion::shrug(parts());
}

}  // namespace talvorinda
