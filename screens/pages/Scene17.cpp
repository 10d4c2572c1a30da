#include "screens/pages/Scene17.h"

namespace talvorinda {

const PageRow Scene17::kRow = {17, "menu/fondo1.png", BackgroundPlacement::Full, 16, 18};

const Captions Scene17::kCaptions = {
    "\"Pretty, pretty Mina,\" purred the cat.\n"
        "\"Will you marry me?\"",
    "—Mina, preciosa —ronroneó el gato—,\n"
        "¿te quieres casar conmigo?",
};

void Scene17::cargarMorvika() {}

}  // namespace talvorinda
