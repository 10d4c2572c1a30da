#include "screens/pages/Scene27.h"

namespace talvorinda {

const PageRow Scene27::kRow = {27, "menu/fondo23.png", BackgroundPlacement::Zoom2TopRight, 26, 28};

const Captions Scene27::kCaptions = {
    "And so Mina and the little mouse got\n"
        "married, and they lived happily\n"
        "ever after.",
    "Mina y el ratoncito se casaron y\n"
        "fueron muy felices. Y colorín, colorado,\n"
        "este cuento se ha acabado.",
};

void Scene27::cargarMorvika() {}

}  // namespace talvorinda
