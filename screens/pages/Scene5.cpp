#include "screens/pages/Scene5.h"

#include "screens/frame/figure_motions.h"

namespace talvorinda {

const PageRow Scene5::kRow = {5, "menu/fondo5.png", BackgroundPlacement::Full, 4, 6};

const Captions Scene5::kCaptions = {
    "At the market, Mina asked the shopkeeper\n"
    "for a piece of his best red ribbon.\n"
    "She bought it and went back to her house.",
    "Mina fue al mercado y pidió al tendero\n"
    "un trozo de su mejor cinta roja.\n"
    "La compró y volvió a su casita.",
};

void Scene5::cargarMorvika() {
    const float W = winSize.width;
    // A constant scale: the figure is drawn at half its picture size whatever the window.
    buildFigure({.scale = 0.5f,
                 .position = {0.25f * W, 0.2f * winSize.height},
                 .rightArmRaised = true,
                 .bow = false});

    // Carried by the raised arm, so it grows with the figure and turns with the arm.
    eng::Sprite* ribbon = eng::Sprite::create("objectes/cinta.png");
    ribbon->setName("ribbon");
    ribbon->setAnchorPoint({0.5f, 0.5f});
    ribbon->setPosition(1.5f * ribbon->boundingBox().size.width, 0);
    rightArmUp->addChild(ribbon, 0);

    const FigureParts figure = parts();
    motion::tailWag(figure);
    motion::armWave(figure, 1, 5, false);
}

}  // namespace talvorinda
