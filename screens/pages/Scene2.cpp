#include "screens/pages/Scene2.h"

namespace talvorinda {

const PageRow Scene2::kRow = {2, "menu/fondo1.png", BackgroundPlacement::Full, 1, 3};

const Captions Scene2::kCaptions = {
    "Mina picked the coin up from the floor\n"
        "and wondered what she could buy with it.",
    "Mina recogió la moneda del suelo y se\n"
        "puso a pensar qué podría comprarse.",
};

void Scene2::cargarMorvika() {}

}  // namespace talvorinda
