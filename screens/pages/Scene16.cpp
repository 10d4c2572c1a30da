/*
 * Stages page 16: the figure stands still while a shared helper brings the cat in.
 */
#include "screens/pages/Scene16.h"

#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene16::kRow = {16, "menu/fondo1.png", BackgroundPlacement::Full, 15, 17};

const Captions Scene16::kCaptions = {
    "The mouse walked off, head hanging low.\n"
    "Later, a cat came along and spoke to her.",
    "El ratoncito se fue con la cabeza baja.\n"
    "Al rato pasó un gato y le habló.",
};

void Scene16::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    buildFigure({.scale = H / 2500, .position = {0.4f * W, 0.31f * H}});

    // Page 17 draws this picture at the same H / 2.2 height; a change here alone would make the
    // cat change size between pages.
    eng::Sprite* cat = addVisitorHoppingIn(this, winSize, "objectes/gat2.png", H / 2.2f);
    cat->setName("cat");

    addChimneySmoke(this, winSize);
}

}  // namespace talvorinda
