#include "screens/pages/Scene9.h"

namespace talvorinda {

const PageRow Scene9::kRow = {9, "menu/fondo1.png", BackgroundPlacement::Zoom15Centred, 8, 10};

const Captions Scene9::kCaptions = {
    "\"Cock-a-doodle-doo!\" crowed the rooster.\n"
        "\"Oh no,\" said Mina, \"I won't marry you.\n"
        "I don't like the noise you make!\"",
    "—¡Quiquiriquí! —cantó el gallo.\n"
        "—¡No, no me caso! Ese ruido no me gusta.",
};

void Scene9::cargarMorvika() {}

}  // namespace talvorinda
