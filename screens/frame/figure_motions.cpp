/*
 * Starts the figure's motions by turning short relative steps into sequences and running them on
 * her sprites. The endless ones go through `forever`, which wraps a list of steps in a repeat;
 * because the steps are relative, a motion sets out from whatever position or angle the sprite has
 * when it starts. So starting poses, as in `step` and `headShake`, are set before the repeat.
 */
#include "screens/frame/figure_motions.h"

#include <initializer_list>

#include "engine/scene/composite_actions.h"
#include "engine/scene/interval_actions.h"

namespace talvorinda::motion {

namespace {

eng::IntervalAction* moveBy(double seconds, float dx, float dy) {
    return eng::MoveBy::create(seconds, {dx, dy});
}

eng::IntervalAction* rotateBy(double seconds, float degrees) {
    return eng::RotateBy::create(seconds, degrees);
}

// Tilts the picture's horizontal axis alone.
eng::IntervalAction* tiltBy(double seconds, float degrees) {
    return eng::RotateBy::create(seconds, degrees, 0);
}

void forever(eng::Node* node, std::initializer_list<eng::IntervalAction*> steps) {
    if (!node) return;
    node->runAction(eng::RepeatForever::create(eng::Sequence::create(steps)));
}

eng::IntervalAction* trembleOnce() {
    return eng::Sequence::create({rotateBy(0.1, 1), rotateBy(0.1, -1)});
}

}  // namespace

eng::IntervalAction* wait(double seconds) { return eng::DelayTime::create(seconds); }

// The node must not be null here, unlike in `forever`, which passes over a null part.
void tremble(eng::Node* node, int times) {
    node->runAction(eng::Repeat::create(trembleOnce(), times));
}

void trembleForever(eng::Node* node) { node->runAction(eng::RepeatForever::create(trembleOnce())); }

void step(const FigureParts& f) {
    // With this lift the feet start 10 apart and trade places: after 0.5 s the left is up 10 and
    // the right is back down.
    f.rightFoot->moveBy(0, 10);
    forever(f.leftFoot, {moveBy(0.5, 0, 10), moveBy(0.5, 0, -10)});
    forever(f.rightFoot, {moveBy(0.5, 0, -10), moveBy(0.5, 0, 10)});
}

void headRock(const FigureParts& f, float angle) {
    forever(f.head, {rotateBy(1, angle), rotateBy(1, -angle)});
}

void sway(const FigureParts& f, double seconds, float distance) {
    forever(f.body, {moveBy(seconds, distance, 0), moveBy(seconds, -distance, 0)});
}

void armSwing(const FigureParts& f) {
    forever(f.leftArm, {rotateBy(1, -10), rotateBy(1, 10)});
    forever(f.rightArm, {rotateBy(1, -10), rotateBy(1, 10)});
}

void tailWag(const FigureParts& f) { forever(f.tail, {rotateBy(0.5, 5), rotateBy(0.5, -5)}); }

void armWave(const FigureParts& f, double seconds, float angle, bool bothArms) {
    forever(f.rightArmUp, {rotateBy(seconds, angle), rotateBy(seconds, -angle)});
    if (bothArms) forever(f.leftArmUp, {rotateBy(seconds, -angle), rotateBy(seconds, angle)});
}

void hop(const FigureParts& f, float height) {
    forever(f.body, {wait(1), eng::JumpBy::create(2, {0, 0}, height, 4)});
}

void shrug(const FigureParts& f) {
    // Measured on the page (after the body's scale) and used unchanged in body units.
    const float u = f.body->boundingBox().size.height / 20;
    // Each of the three cycles lasts 1 + 0.3 + 1 + 0.5 = 2.8 s, so head and arms stay together.
    forever(f.head, {wait(1), moveBy(0.3, 0, -u), wait(1), moveBy(0.5, 0, u)});
    forever(f.leftArm, {wait(1), moveBy(0.3, 0, u), wait(1), moveBy(0.5, 0, -u)});
    forever(f.rightArm, {wait(1), moveBy(0.3, 0, u), wait(1), moveBy(0.5, 0, -u)});
}

void headShake(const Heroine& h) {
    // Starting at -2 makes each swing of 4 run between -2 and 2, even about upright.
    h.parts.head->setRotationH(-2);
    if (h.upperHead) h.upperHead->setRotationH(-2);
    forever(h.parts.head, {wait(3), tiltBy(0.2, 4), tiltBy(0.2, -4), tiltBy(0.2, 4),
                           tiltBy(0.2, -4), tiltBy(0.2, 4), tiltBy(0.2, -4)});
}

void headSwapFade(const Heroine& h, HeadArrangement form) {
    // `upperHead` is null in the plain arrangement.
    if (!h.upperHead) return;
    switch (form) {
        case HeadArrangement::HeadNo:
            // The fade ends after 1 + 1 + 1 = 3 s, just when the first swing of `headShake` begins
            // if both start together.
            h.upperHead->runAction(
                eng::Sequence::create({wait(1), wait(1), eng::FadeOut::create(1)}));
            break;
        case HeadArrangement::FrightenedHeadPor:
            h.upperHead->runAction(eng::Sequence::create({wait(6), eng::FadeOut::create(1)}));
            break;
        case HeadArrangement::Plain:
            break;
    }
}

}  // namespace talvorinda::motion
