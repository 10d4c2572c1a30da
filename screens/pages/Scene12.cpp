#include "screens/pages/Scene12.h"

namespace talvorinda {

const PageRow Scene12::kRow = {12, "menu/fondo1.png", BackgroundPlacement::Zoom15Centred, 11, 13};

const Captions Scene12::kCaptions = {
    " \"Woof! Woof!\" barked the dog.\n"
        "\"Oh no, you scare me! I won't marry you.\"",
    " —¡Guau, guau! —ladró el perro.\n"
        "—¡Ay, qué susto! No me caso contigo.",
};

void Scene12::cargarMorvika() {}

}  // namespace talvorinda
