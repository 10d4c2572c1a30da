#include "screens/pages/Scene1.h"

namespace talvorinda {

const PageRow Scene1::kRow = {1, "menu/fondo1.png", BackgroundPlacement::Full, 0, 2};

const Captions Scene1::kCaptions = {
    " Once upon a time, there lived Mina.\n"
        "One day, as she swept, she saw something\n"
        "on the floor... It was a golden coin!",
    " Érase una vez Mina, limpia y hacendosa.\n"
        "Un día, mientras barría, vio algo en el\n"
        "suelo... ¡Era una moneda de oro!",
};

void Scene1::cargarMorvika() {}

}  // namespace talvorinda
