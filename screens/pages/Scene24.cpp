#include "screens/pages/Scene24.h"

namespace talvorinda {

const PageRow Scene24::kRow = {24, "menu/fondo23.png", BackgroundPlacement::Full, 23, 25};

const Captions Scene24::kCaptions = {
    "Mina was so grateful! Nervously,\n"
        "the little mouse said, \"You are the\n"
        "prettiest of all. Will you marry me?\"",
    "Mina estaba muy agradecida, y el\n"
        "ratoncito, muy nervioso, le dijo:\n"
        "—Eres la más guapa. ¿Te casas conmigo?",
};

void Scene24::cargarMorvika() {}

}  // namespace talvorinda
