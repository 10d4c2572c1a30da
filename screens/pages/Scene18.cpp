/*
 * Stages page 18 with the figure alone, enlarged, and one motion.
 */
#include "screens/pages/Scene18.h"

#include "screens/frame/figure_motions.h"

namespace talvorinda {

const PageRow Scene18::kRow = {18, "menu/fondo1.png", BackgroundPlacement::Zoom2Centred, 17, 19};

const Captions Scene18::kCaptions = {
    "\"Hmm, I don't know,\" said Mina.\n"
    "\"And what noise do you make\n"
    "at night?\"",
    "—Pues no lo sé —dijo Mina—. ¿Y qué\n"
    "ruido haces tú por las noches?",
};

void Scene18::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    // At H / 1200 she is about 2.1 times as large as at page 17's H / 2500.
    buildFigure({.scale = H / 1200, .position = {0.3f * W, 0.1f * H}});

    // Needs buildFigure first, which creates the parts.
    motion::shrug(parts());
}

}  // namespace talvorinda
