/*
 * Gives page 21 its own background picture and captions; no figure or motion is added.
 */
#include "screens/pages/Scene21.h"

namespace talvorinda {

const PageRow Scene21::kRow = {21, "menu/fondo21.png", BackgroundPlacement::Full, 20, 22};

const Captions Scene21::kCaptions = {
    "\"Where is the food?\" Mina asked innocently.",
    "—¿Y la comida? —preguntó Mina, inocente.",
};

}  // namespace talvorinda
