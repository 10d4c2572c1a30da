#include "screens/pages/Scene21.h"

namespace talvorinda {

const PageRow Scene21::kRow = {21, "menu/fondo21.png", BackgroundPlacement::Full, 20, 22};

const Captions Scene21::kCaptions = {
    "\"Where is the food, then?\" asked Mina.",
    "—¿Y dónde está la comida? —preguntó Mina.",
};

}  // namespace talvorinda
