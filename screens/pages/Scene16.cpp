#include "screens/pages/Scene16.h"

namespace talvorinda {

const PageRow Scene16::kRow = {16, "menu/fondo1.png", BackgroundPlacement::Full, 15, 17};

const Captions Scene16::kCaptions = {
    "The mouse walked off, head hanging low.\n"
        "Later, a cat came along and spoke to her.",
    "El ratoncito se fue con la cabeza baja.\n"
        "Al rato pasó un gato y le habló.",
};

void Scene16::cargarMorvika() {}

}  // namespace talvorinda
