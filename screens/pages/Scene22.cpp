/*
 * Gives page 22 its background and captions, the last before figures return on page 23.
 */
#include "screens/pages/Scene22.h"

namespace talvorinda {

const PageRow Scene22::kRow = {22, "menu/fondo22.png", BackgroundPlacement::Full, 21, 23};

const Captions Scene22::kCaptions = {
    " \"Why, the food is you!\" said the cat.",
    " —¡La comida eres tú! —dijo el gato.",
};

}  // namespace talvorinda
