#include "screens/pages/Scene23.h"

namespace talvorinda {

const PageRow Scene23::kRow = {23, "menu/fondo23.png", BackgroundPlacement::Full, 22, 24};

const Captions Scene23::kCaptions = {
    "Just then, the little mouse burst in!\n"
        "He saved Mina from the cat and chased\n"
        "him far, far away.",
    "De repente llegó el ratoncito, salvó a\n"
        "Mina del gato y lo echó de allí.",
};

void Scene23::cargarMorvika() {}

}  // namespace talvorinda
