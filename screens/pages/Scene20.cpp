/*
 * Gives page 20 its row and captions, and nothing more: the scene is carried by the background
 * picture, with no figure or props added.
 */
#include "screens/pages/Scene20.h"

namespace talvorinda {

const PageRow Scene20::kRow = {20, "menu/fondo20.png", BackgroundPlacement::Full, 19, 21};

const Captions Scene20::kCaptions = {
    "On the wedding day, the cat brought a\n"
    "basket for the feast. But when\n"
    "Mina opened it... it was empty!",
    "El día de la boda, el gato trajo una\n"
    "cesta para el banquete. Pero cuando\n"
    "Mina la abrió... ¡estaba vacía!",
};

}  // namespace talvorinda
