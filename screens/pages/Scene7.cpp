#include "screens/pages/Scene7.h"

namespace talvorinda {

const PageRow Scene7::kRow = {7, "menu/fondo1.png", BackgroundPlacement::Full, 6, 8};

const Captions Scene7::kCaptions = {
    "Along came a slender rooster, who said,\n"
        "\"Oh, Mina, how pretty you are!\n"
        "Will you marry me?\"",
    " Pasó por allí un gallo muy esbelto:\n"
        "—Mina, ¡qué bonita estás! ¿Quieres\n"
        "casarte conmigo?",
};

void Scene7::cargarMorvika() {}

}  // namespace talvorinda
