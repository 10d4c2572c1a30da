#include "screens/pages/Scene6.h"

namespace talvorinda {

const PageRow Scene6::kRow = {6, "menu/fondo1.png", BackgroundPlacement::Full, 5, 7};

const Captions Scene6::kCaptions = {
    "The next morning, Mina got up, tied\n"
        "the little bow on her tail and went\n"
        "out for a walk in the street.",
    "A la mañana siguiente, Mina se levantó,\n"
        "se puso el lacito en la cola y salió\n"
        "a pasear por la calle.",
};

void Scene6::cargarMorvika() {}

}  // namespace talvorinda
