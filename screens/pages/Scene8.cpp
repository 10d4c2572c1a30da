#include "screens/pages/Scene8.h"

namespace talvorinda {

const PageRow Scene8::kRow = {8, "menu/fondo1.png", BackgroundPlacement::Zoom2Centred, 7, 9};

const Captions Scene8::kCaptions = {
    "\"I don't know,\" said Mina. \"What noise\n"
        "do you make at night?\"",
    "—No sé —dijo Mina—. ¿Y qué ruido\n"
        "haces tú por las noches?",
};

void Scene8::cargarMorvika() {}

}  // namespace talvorinda
