#include "screens/pages/Scene4.h"

namespace talvorinda {

const PageRow Scene4::kRow = {4, "menu/fondo3.png", BackgroundPlacement::Full, 3, 5};

const Captions Scene4::kCaptions = {
    "\"I know! I'll buy a red bow for my tail!\"",
    "—¡Ya lo sé! Me compraré un lazo rojo\n"
        "para mi colita.",
};

void Scene4::cargarMorvika() {}

}  // namespace talvorinda
