/*
 * Page 11's row and captions, with the figure alone in close-up, shrugging.
 */
#include "screens/pages/Scene11.h"

#include "screens/frame/figure_motions.h"

namespace talvorinda {

const PageRow Scene11::kRow = {11, "menu/fondo1.png", BackgroundPlacement::Zoom2Centred, 10, 12};

const Captions Scene11::kCaptions = {
    "\"I don't know,\" said Mina.\n"
    "\"Tell me, what noise do you\n"
    "make at night?\"",
    "—No lo sé —contestó Mina—. Y dime,\n"
    "¿qué ruido haces tú por las noches?",
};

void Scene11::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    // Enlarged to go with the doubled background: at H = 600 the scale is 0.5, against 0.24 on
    // page 10.
    buildFigure({.scale = H / 1200, .position = {0.3f * W, 0.1f * H}});

    motion::shrug(parts());
}

}  // namespace talvorinda
