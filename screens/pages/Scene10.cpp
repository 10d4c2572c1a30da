/*
 * Gives page 10 its row and captions, and builds the figure, the dog and the smoke once as
 * StoryPage::init runs.
 */
#include "screens/pages/Scene10.h"

#include "screens/frame/page_props.h"

namespace talvorinda {

const PageRow Scene10::kRow = {10, "menu/fondo1.png", BackgroundPlacement::Full, 9, 11};

const Captions Scene10::kCaptions = {
    "The rooster left, and along came a dog.\n"
    "\"Mina, you are so pretty!\" he said.\n"
    "\"Will you marry me?\"",
    "Se fue el gallo y llegó un perro:\n"
    "—¡Qué guapa eres, Mina! ¿Quieres\n"
    "casarte conmigo?",
};

void Scene10::cargarMorvika() {
    const float W = winSize.width, H = winSize.height;
    // Scaled by height alone, placed by both sides: a 1000 x 750 window gives 0.3 at (400, 232.5).
    buildFigure({.scale = H / 2500, .position = {0.4f * W, 0.31f * H}});

    eng::Sprite* dog = addVisitorHoppingIn(this, winSize, "objectes/perro.png", H / 2.2f);
    dog->setName("dog");

    addChimneySmoke(this, winSize);
}

}  // namespace talvorinda
