#include "screens/pages/Scene15.h"

namespace talvorinda {

const PageRow Scene15::kRow = {15, "menu/fondo1.png", BackgroundPlacement::Zoom15Centred, 14, 16};

const Captions Scene15::kCaptions = {
    "\"Thank you, how kind of you! But I'm\n"
        "very busy, and I can't talk now.\"",
    "—Gracias, eres muy amable, pero ahora\n"
        "no puedo hablar: estoy muy ocupada.",
};

void Scene15::cargarMorvika() {}

}  // namespace talvorinda
