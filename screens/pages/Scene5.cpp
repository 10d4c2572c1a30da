#include "screens/pages/Scene5.h"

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

void Scene5::cargarMorvika() {}

}  // namespace talvorinda
