#include "screens/pages/Scene25.h"

namespace talvorinda {

const PageRow Scene25::kRow = {25, "menu/fondo23.png", BackgroundPlacement::Zoom2At03, 24, 26};

const Captions Scene25::kCaptions = {
    "\"I'm not sure,\" Mina said softly.\n"
        "\"What noise do you make at night?\"",
    "—No sé... ¿Qué ruido haces de noche?",
};

void Scene25::cargarMorvika() {}

}  // namespace talvorinda
