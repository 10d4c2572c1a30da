#include "screens/pages/Scene10.h"

namespace talvorinda {

const PageRow Scene10::kRow = {10, "menu/fondo1.png", BackgroundPlacement::Full, 9, 11};

const Captions Scene10::kCaptions = {
    "The rooster left, and along came a dog.\n"
        "\"Mina, you are so pretty!\" he said.\n"
        "\"Will you marry me?\"",
    "Se fue el gallo y llegó un perro:\n"
        "—¡Qué guapa eres, Mina! ¿Quieres\n"
        "casarte conmigo?",
};

void Scene10::cargarMorvika() {}

}  // namespace talvorinda
