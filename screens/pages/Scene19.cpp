#include "screens/pages/Scene19.h"

namespace talvorinda {

const PageRow Scene19::kRow = {19, "menu/fondo1.png", BackgroundPlacement::Zoom15Centred, 18, 20};

const Captions Scene19::kCaptions = {
    "The cat answered softly, \"Meow, meow.\"\n"
        "\"Oh, what a sweet voice!\" said Mina.\n"
        "\"Yes, I will marry you!\"",
    "El gato contestó muy dulcemente:\n"
        "—Miau, miau.\n"
        "—¡Qué voz tan dulce! Sí, me caso contigo.",
};

void Scene19::cargarMorvika() {}

}  // namespace talvorinda
