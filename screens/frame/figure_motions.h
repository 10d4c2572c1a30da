// The motions pages start: the heroine's standard motions with their values, and the steps and
// prop motions that several pages share. "Forever" motions repeat a sequence without end; each
// cycle ends exactly where it began.
#pragma once

#include "engine/scene/action.h"
#include "engine/scene/node.h"
#include "screens/frame/heroine_figure.h"

namespace talvorinda::motion {

// A timed step of a sequence that changes nothing: a plain delay, which unlike a rotate-by of 0°
// leaves alone a node that another action turns at the same time.
eng::IntervalAction* wait(double seconds);

// A prop's tremble, [turn by +1° in 0.1 s; by −1° in 0.1 s], `times` over or forever; each ends
// at its starting angle, so it never drifts.
void tremble(eng::Node* node, int times);
void trembleForever(eng::Node* node);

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
// u = 1/20 of the body's scaled box height, used as body units: the head dips, the lowered arms
// rise.
void shrug(const FigureParts& f);
// HeadNo form only: both head pictures tilted to −2, then the lower head shakes every 4.2 s.
void headShake(const Heroine& h);
// The headSwap's upper picture fades out once: HeadNo [wait 1; wait 1; fade out 1],
// FrightenedHeadPor [wait 6; fade out 1].
void headSwapFade(const Heroine& h, HeadArrangement form);

}  // namespace talvorinda::motion
