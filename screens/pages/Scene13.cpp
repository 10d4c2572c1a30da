/*
 * Fills page 13 with one centred picture and runs no motion on it.
 */
#include "screens/pages/Scene13.h"

#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene13::kRow = {13, "menu/fondo1.png", BackgroundPlacement::Zoom2Left, 12, 14};

const Captions Scene13::kCaptions = {
    " Next door lived a little mouse who\n"
    "loved Mina with all his heart. One day\n"
    "he found his courage and spoke to her.",
    " Al lado de la casa de Mina vivía un\n"
    "ratoncito enamorado de ella. Un día\n"
    "se armó de valor y le habló.",
};

void Scene13::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    // Centred and H tall, it spans the window's height exactly: at H = 600 its centre lies at 300
    // and it runs from 0 to 600.
    eng::Sprite* mouse = addProp(this, "objectes/ratoncito.png", 1,
                                 {.anchor = {0.5f, 0.5f}, .at = {0.5f * W, 0.5f * H}}, H);
    mouse->setName("mouse");
}

}  // namespace talvorinda
