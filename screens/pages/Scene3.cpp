#include "screens/pages/Scene3.h"

namespace talvorinda {

const PageRow Scene3::kRow = {3, "menu/fondo3.png", BackgroundPlacement::Full, 2, 4};

const Captions Scene3::kCaptions = {
    "\"I could buy candy... but no, no,\n"
        "my teeth would hurt! I could buy cakes...\n"
        "but no, no, my tummy would hurt!\"",
    "—Podría comprarme caramelos... ¡pero no,\n"
        "que me dolerían los dientes! ¿Pasteles?\n"
        "¡Tampoco, que me dolería la tripita!",
};

void Scene3::cargarMorvika() {}

}  // namespace talvorinda
