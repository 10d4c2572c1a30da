#include "screens/pages/Scene26.h"

namespace talvorinda {

const PageRow Scene26::kRow = {26, "menu/fondo23.png", BackgroundPlacement::Full, 25, 27};

const Captions Scene26::kCaptions = {
    "\"At night I sleep, quiet as a mouse!\"\n"
        "\"Then yes,\" said Mina, \"I'll marry you!\"",
    "—Por las noches duermo y estoy calladito.\n"
        "—¡Entonces sí me caso contigo!",
};

void Scene26::cargarMorvika() {}

}  // namespace talvorinda
