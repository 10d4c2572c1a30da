#include "screens/pages/Scene14.h"

namespace talvorinda {

const PageRow Scene14::kRow = {14, "menu/fondo1.png", BackgroundPlacement::Full, 13, 15};

const Captions Scene14::kCaptions = {
    " \"Hello, neighbour! You are always\n"
        "pretty, but today more than ever!\"",
    "—¡Buenos días, vecina! Siempre estás\n"
        "guapa, pero hoy más que nunca.",
};

void Scene14::cargarMorvika() {}

}  // namespace talvorinda
