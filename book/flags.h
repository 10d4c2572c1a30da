// The three program-wide flags every screen reads while it is built. Only the language outlives
// the process (the title screen stores it); narration and captions start on in every process.
#pragma once

#include <cstdint>

extern std::int32_t _IDIOMA;     // 0 English, 1 Spanish
extern unsigned char _SOUND_ON;  // narration on
extern unsigned char _TEXT_ON;   // page caption shown

namespace talvorinda {
// The flags as a fresh process has them (the headless runner starts each session this way).
void resetFlags();
}  // namespace talvorinda
