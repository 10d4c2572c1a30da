// The heroine's standard motions, as pages start them with their values. "Forever" motions repeat
// a sequence without end; each cycle ends exactly where it began.
#pragma once

#include "screens/frame/heroine_figure.h"

namespace talvorinda::motion {

// Right foot lifted by 10 first; the feet alternate 10 body units, one second a cycle.
void step(const FigureParts& f);
// Head: forever [rotate by +a in 1 s; rotate by −a in 1 s].
void headRock(const FigureParts& f, float angle);
// Body: forever [move by (d, 0) in t; move by (−d, 0) in t], page points.
void sway(const FigureParts& f, double seconds, float distance);
// Both lowered arms: forever [rotate by −10 in 1 s; rotate by +10 in 1 s].
void armSwing(const FigureParts& f);
// Tail: forever [rotate by +5 in 0.5 s; rotate by −5 in 0.5 s].
void tailWag(const FigureParts& f);
// Raised right arm: forever [rotate by +a in t; by −a in t]; with both arms the left one opposite.
void armWave(const FigureParts& f, double seconds, float angle, bool bothArms);
// Body: forever [wait 1 s; jump-by (0, 0), height h, 4 jumps, in 2 s].
void hop(const FigureParts& f, float height);
// u = 1/20 of the body's scaled box height, used as body units: the head dips, the lowered arms rise.
void shrug(const FigureParts& f);
// HeadNo form only: both head pictures tilted to −2, then the lower head shakes every 4.2 s.
void headShake(const Heroine& h);
// The headSwap's upper picture fades out once: HeadNo [wait 1; wait 1; fade out 1],
// FrightenedHeadPor [wait 6; fade out 1].
void headSwapFade(const Heroine& h, HeadArrangement form);

}  // namespace talvorinda::motion
