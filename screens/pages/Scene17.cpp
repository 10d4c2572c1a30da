#include "screens/pages/Scene17.h"

#include "screens/frame/figure_motions.h"
#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene17::kRow = {17, "menu/fondo1.png", BackgroundPlacement::Full, 16, 18};

const Captions Scene17::kCaptions = {
    "\"Pretty, pretty Mina,\" purred the cat.\n"
    "\"Will you marry me?\"",
    "—Mina, preciosa —ronroneó el gato—,\n"
    "¿te quieres casar conmigo?",
};

void Scene17::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    buildFigure({.scale = H / 2500, .position = {0.4f * W, 0.31f * H}});

    // The same whole-point walk as page 16's entrance, so the cat has not moved between pages.
    const float n = static_cast<float>(visitorWalk(winSize));
    eng::Sprite* cat = addProp(this, "objectes/gat2.png", 1,
                               {.anchor = {0.5f, 0}, .at = {W - n, 0.28f * H}}, H / 2.2f);
    cat->setName("cat");

    motion::tailWag(parts());

    addChimneySmoke(this, winSize);
}

}  // namespace talvorinda
