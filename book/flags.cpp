/*
 * Defines the three flags and sets them back to their starting values.
 */
#include "book/flags.h"

std::int32_t _IDIOMA = 0;
unsigned char _SOUND_ON = 1;
unsigned char _TEXT_ON = 1;

namespace talvorinda {
void resetFlags() {
    _IDIOMA = 0;
    _SOUND_ON = 1;
    _TEXT_ON = 1;
}
}  // namespace talvorinda
