/*
 * Stages page 25 as a close-up with a single shrug, like page 18 but with her centred across the
 * window.
 */
#include "screens/pages/Scene25.h"

#include "screens/frame/figure_motions.h"

namespace talvorinda {

const PageRow Scene25::kRow = {25, "menu/fondo23.png", BackgroundPlacement::Zoom2At03, 24, 26};

const Captions Scene25::kCaptions = {
    "\"I'm not sure,\" Mina said softly.\n"
    "\"What noise do you make at night?\"",
    "—No sé... ¿Qué ruido haces de noche?",
};

void Scene25::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    buildFigure({.scale = H / 1200, .position = {0.5f * W, 0.1f * H}});

    // The parts come from the buildFigure call above, so the shrug has to follow it.
    motion::shrug(parts());
}

}  // namespace talvorinda
