// Action arithmetic through the real director at 1/60 s steps: jump lift, repeats that never
// drift, moves and jumps adding up, rotate-by and tilts from their start, sequences capturing a
// step's start state when its turn comes, fades, steps ending on time, repeats carrying leftovers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/composite_actions.h"
#include "engine/scene/director.h"
#include "engine/scene/interval_actions.h"

using namespace eng;

namespace {

// Puts actions on nodes of the running scene, steps the shared Director's main loop at 1/60 s and
// compares positions, angles and opacities with values worked out beforehand. The fixture resets
// the Director around each test, and runUntil steps up to an absolute frame number, so the frames
// named in a test must not go down. The last part uses 0.1 s steps instead and asks an action how
// long it will change nothing.
constexpr double kFrame = 1.0 / 60;
// Wide enough for float rounding, yet far below one frame of motion: the mover in the
// thousand-cycle test covers about 1.24 points per frame.
constexpr float kTolerance = 1e-3f;

// Gives each test an empty scene that is already running, because actions advance only on nodes
// inside the running scene.
class ActionTest : public ::testing::Test {
  protected:
    // Resets first, so that a test doesn't depend on the scene or frame count another one left in
    // the shared Director.
    void SetUp() override {
        Director::instance().reset();
        Director::instance().setWinSize({480, 320});
        scene_ = Scene::create();
        Director::instance().runWithScene(scene_);
    }
    void TearDown() override { Director::instance().reset(); }

    // Places the node before adding it, so actions started by the caller begin from `at`.
    Node* addNode(Vec2 at) {
        Node* node = Node::create();
        node->setPosition(at);
        scene_->addChild(node);
        return node;
    }
    // Runs frames until `frame` frames have passed since the test started.
    void runUntil(int frame) {
        while (Director::instance().frameCount() < frame) Director::instance().mainLoop(kFrame);
    }

    Scene* scene_ = nullptr;
};

// f is how far the current hop has got, from 0 up to but not including 1, and 4f(1 - f) is 0 on
// the ground and 1 at f = 0.5. With 4 hops and t = 52/120, f is 0.7333, so a height of 30 gives
// 23.4667. At t = 1, f is 0 again and the node is down.
double lift(double height, int jumps, double t) {
    double f = t * jumps - std::floor(t * jumps);
    return height * 4 * f * (1 - f);
}

TEST_F(ActionTest, JumpByLiftsByTheParabolaOfEachHopWhileCoveringItsOffset) {
    // 2 s, 4 hops of height 30, offset (40, 12): t = frame / 120, f = frac(4t).
    Node* node = addNode({100, 50});
    node->runAction(JumpBy::create(2, {40, 12}, 30, 4));
    struct Case {
        int frame;
        double expectedLift;
    };
    const std::vector<Case> cases = {
        {0, 0},           // t = 0 applied at once
        {6, 19.2},        // f = 0.2: 30 × 4 × 0.2 × 0.8
        {15, 30},         // top of the first hop
        {30, 0},          // back on the ground between hops
        {52, 23.466667},  // f = 0.7333…
        {120, 0},         // the end: on the ground, offset covered
        {150, 0},         // and it stays there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        runUntil(c.frame);
        // Held at 1 after frame 120, so the last row expects the final position again.
        double t = std::min(1.0, c.frame / 120.0);
        // Checks the handwritten lift against the formula first, so a slip in the table isn't
        // mistaken for a fault of the action.
        EXPECT_NEAR(lift(30, 4, t), c.expectedLift, 1e-5) << "the table itself";
        // Offset and lift are separate terms: at frame 15, t is 0.125, so x is 105 and y is 50 +
        // 1.5 + 30 = 81.5.
        EXPECT_NEAR(node->position().x, 100 + 40 * t, kTolerance);
        EXPECT_NEAR(node->position().y, 50 + 12 * t + c.expectedLift, kTolerance);
    }
}

TEST_F(ActionTest, RepeatForeverEndsEveryCycleWhereItBeganOverAThousandCycles) {
    // The two moves cancel out and last 1 s together, so the node must be back here every 60
    // frames.
    Node* mover = addNode({123.4f, 56.7f});
    mover->runAction(RepeatForever::create(Sequence::create(
        {MoveBy::create(0.5, {37.3f, -11.9f}), MoveBy::create(0.5, {-37.3f, 11.9f})})));

    // Steps that end between frames, and a cycle of 61.5 frames, so that every step and every
    // other cycle depends on the leftover time being handed on; its even cycles end on a frame.
    Node* turner = addNode({0, 0});
    // The tilts by 4 and -4 touch the horizontal angle and the turns by 25 and -25 both angles.
    // Each pair cancels out, so a cycle ends at -2 and 0.
    turner->setRotationH(-2);
    turner->runAction(RepeatForever::create(Sequence::create({
        DelayTime::create(0.31),
        RotateBy::create(0.17, 4, 0),
        RotateBy::create(0.17, -4, 0),
        RotateBy::create(0.2, 25),
        RotateBy::create(0.175, -25),
    })));

    // 61500 frames are 1000 turner cycles of 61.5 frames, while the mover reaches its 1000th cycle
    // at frame 60000.
    for (int frame = 1; frame <= 61500; ++frame) {
        runUntil(frame);
        if (frame % 60 == 0 && frame <= 60000) {
            ASSERT_NEAR(mover->position().x, 123.4f, kTolerance) << "mover, cycle " << frame / 60;
            ASSERT_NEAR(mover->position().y, 56.7f, kTolerance) << "mover, cycle " << frame / 60;
        }
        // Two turner cycles make 123 frames. An odd cycle ends halfway between two frames, where
        // there is nothing to measure.
        if (frame % 123 == 0) {
            ASSERT_NEAR(turner->rotationH(), -2, kTolerance) << "turner, cycle " << frame / 123 * 2;
            ASSERT_NEAR(turner->rotationV(), 0, kTolerance) << "turner, cycle " << frame / 123 * 2;
        }
    }
    // Between cycle ends both are really moving, so the checks above are not vacuous: 1 s into
    // the turner's cycle is 0.025 s before the end of its last turn of 25° back.
    runUntil(61500 + 60);
    // 0.025 s of the 0.175 s turn remain, so about 3.57° are still to be undone and the angle is
    // near 1.57°.
    EXPECT_NEAR(turner->rotationH(), -2 + 25 * 0.025 / 0.175, kTolerance);
    runUntil(61500 + 75);
    // Frame 61575 is 15 frames into a mover cycle, halfway through its first half-second move.
    EXPECT_NEAR(mover->position().x, 123.4f + 37.3f / 2, kTolerance);
}

TEST_F(ActionTest, MovesAndJumpsOnOneNodeAddUp) {
    // Move-by (60, 0) and jump-by (0, 30) with 2 hops of 20, both over 1 s.
    Node* both = addNode({100, 100});
    // Neither action may overwrite the node's position with its own; each has to add its change to
    // what the other has done.
    both->runAction(MoveBy::create(1, {60, 0}));
    both->runAction(JumpBy::create(1, {0, 30}, 20, 2));
    // Move-to (200, 80) from (10, 20) with 3 hops of 25 on the spot: arrives exactly.
    Node* arriving = addNode({10, 20});
    // The move-to covers (190, 60) while the hops lift the same node, so the target is met only if
    // the lift is taken back completely.
    arriving->runAction(MoveTo::create(1, {200, 80}));
    arriving->runAction(JumpBy::create(1, {0, 0}, 25, 3));

    struct Case {
        int frame;
        Vec2 both;
        Vec2 arriving;
    };
    // At frame 10, t is 1/6. The first node is a third into a hop, 20 × 4 × 1/3 × 2/3 = 17.78 up,
    // and the second is at the top of its first hop, 25 up. At frame 30 the first is on the ground
    // between its hops and the second is at the top of its middle one.
    const std::vector<Case> cases = {
        {10, {110, 105 + 17.777778f}, {10 + 190 / 6.0f, 20 + 10 + 25}},
        {15, {115, 107.5f + 20}, {57.5f, 35 + 25 * 4 * 0.75f * 0.25f}},
        {30, {130, 115}, {105, 50 + 25}},
        {45, {145, 122.5f + 20}, {152.5f, 65 + 25 * 4 * 0.25f * 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        runUntil(c.frame);
        EXPECT_NEAR(both->position().x, c.both.x, kTolerance);
        EXPECT_NEAR(both->position().y, c.both.y, kTolerance);
        EXPECT_NEAR(arriving->position().x, c.arriving.x, kTolerance);
        EXPECT_NEAR(arriving->position().y, c.arriving.y, kTolerance);
    }
    // One frame past the end, to see that the finished actions leave the nodes alone.
    runUntil(61);
    EXPECT_NEAR(both->position().x, 160, kTolerance);
    EXPECT_NEAR(both->position().y, 130, kTolerance);
    EXPECT_FLOAT_EQ(arriving->position().x, 200);
    EXPECT_FLOAT_EQ(arriving->position().y, 80);
    EXPECT_EQ(arriving->numberOfRunningActions(), 0);
}

// At progress t a rotate-by writes start + angle × t for each axis, with the start read from the
// node when the action begins. It doesn't build on the current angle, so of two running together
// the later one decides.
TEST_F(ActionTest, RotateBySetsEachAxisFromItsOwnStart) {
    struct Case {
        const char* name;
        double startH, startV;
        std::function<void(Node*)> run;
        double halfH, halfV, endH, endV;
    };
    // In the tilted case, -2 and 0 with one angle of 20 become 8 and 10 at half time and 18 and 20
    // at the end: the difference between the axes stays.
    const std::vector<Case> cases = {
        {"one angle from a rotated start", 10, 10,
         [](Node* n) { n->runAction(RotateBy::create(1, 90)); }, 55, 55, 100, 100},
        {"one angle of 0 on a tilted node keeps the tilt", -2, 0,
         [](Node* n) { n->runAction(RotateBy::create(1, 0)); }, -2, 0, -2, 0},
        {"one angle on a tilted node turns both axes", -2, 0,
         [](Node* n) { n->runAction(RotateBy::create(1, 20)); }, 8, 10, 18, 20},
        {"a tilt-by changes only the horizontal angle", 10, 10,
         [](Node* n) { n->runAction(RotateBy::create(1, 4, 0)); }, 12, 10, 14, 10},
        {"sets, not adds: the later of two rotate-bys wins", 10, 10,
         [](Node* n) {
             // If the two added up, the half-time angle would be 10 + 45 + 15 = 70; the table
             // expects 10 + 15 = 25.
             n->runAction(RotateBy::create(1, 90));
             n->runAction(RotateBy::create(1, 30));
         },
         25, 25, 40, 40},
        {"sets, not adds: a rotate-by of 0 holds a turning node still", 10, 10,
         [](Node* n) {
             n->runAction(RotateBy::create(1, 90));
             n->runAction(RotateBy::create(1, 0));
         },
         10, 10, 10, 10},
    };
    // Kept in the order of the cases, so one index finds both the node and its expected angles.
    std::vector<Node*> nodes;
    for (const Case& c : cases) {
        Node* node = addNode({0, 0});
        node->setRotationH(c.startH);
        node->setRotationV(c.startV);
        c.run(node);
        nodes.push_back(node);
    }
    runUntil(30);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_NEAR(nodes[i]->rotationH(), cases[i].halfH, kTolerance);
        EXPECT_NEAR(nodes[i]->rotationV(), cases[i].halfV, kTolerance);
    }
    runUntil(60);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_NEAR(nodes[i]->rotationH(), cases[i].endH, kTolerance);
        EXPECT_NEAR(nodes[i]->rotationV(), cases[i].endV, kTolerance);
        // The overruled rotate-by has to end too, though its angle never showed.
        EXPECT_EQ(nodes[i]->numberOfRunningActions(), 0);
    }
}

TEST_F(ActionTest, ASequenceCapturesEachStepsStartWhenItsTurnComes) {
    Node* fading = addNode({0, 0});
    // The fade must take its start after the wait. Read at creation it would be 255, and the value
    // at frame 90 would be 155 instead of 105.
    fading->runAction(Sequence::create({DelayTime::create(1), FadeTo::create(1, 55)}));
    Node* moving = addNode({0, 0});
    // A move-to that took its start at creation would run from (0, 0) to (0, 0) and not bring the
    // node back.
    moving->runAction(Sequence::create({MoveBy::create(1, {100, 0}), MoveTo::create(1, {0, 0})}));

    EXPECT_FLOAT_EQ(fading->opacity(), 255) << "the fade has not started yet";
    runUntil(30);
    fading->setOpacity(155);  // changed by someone else during the wait
    // The boundary between the steps: the fade still shows its start value, and the move has
    // arrived at 100.
    runUntil(60);
    EXPECT_NEAR(fading->opacity(), 155, kTolerance);
    EXPECT_NEAR(moving->position().x, 100, kTolerance);
    runUntil(90);
    EXPECT_NEAR(fading->opacity(), 105, kTolerance) << "the fade runs from the opacity at its turn";
    EXPECT_NEAR(moving->position().x, 50, kTolerance) << "the move-to heads home from where it is";
    runUntil(120);
    EXPECT_NEAR(fading->opacity(), 55, kTolerance);
    EXPECT_NEAR(moving->position().x, 0, kTolerance);
}

TEST_F(ActionTest, FadesRunFromTheirFixedStartsAndApplyItAtOnce) {
    struct Case {
        const char* name;
        float startOpacity;
        std::function<Action*()> make;
        float atStart, atHalf, atEnd;
    };
    // Fade-in starts from 0 and fade-out from 255 whatever the node has, so a node at 100 drops to
    // 0 at once. Fade-to starts from the current value: from 100 to 200 it passes 150.
    const std::vector<Case> cases = {
        {"fade-in on an opaque node", 255, [] { return FadeIn::create(1); }, 0, 127.5f, 255},
        {"fade-in on a half-faded node", 100, [] { return FadeIn::create(1); }, 0, 127.5f, 255},
        {"fade-in as a sequence's first step", 255,
         [] {
             // A sequence must apply its first step's start at once too, or the node would show at
             // full opacity until the first frame.
             return Sequence::create({FadeIn::create(1), DelayTime::create(1)});
         },
         0, 127.5f, 255},
        {"fade-out on a transparent node", 0, [] { return FadeOut::create(1); }, 255, 127.5f, 0},
        {"fade-to from the current opacity", 100, [] { return FadeTo::create(1, 200); }, 100, 150,
         200},
    };
    std::vector<Node*> nodes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode({0, 0});
        // Has to come before runAction, which already writes the starting opacity.
        node->setOpacity(c.startOpacity);
        node->runAction(c.make());
        EXPECT_FLOAT_EQ(node->opacity(), c.atStart) << "before any frame";
        nodes.push_back(node);
    }
    // A screen being built runs its actions before its scene is shown: t = 0 is applied even so.
    RefPtr<Node> offstage(Node::create());
    // This node has no parent to keep it, so the RefPtr holds it to the end of the test.
    offstage->runAction(FadeIn::create(1));
    EXPECT_FLOAT_EQ(offstage->opacity(), 0);

    runUntil(30);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_NEAR(nodes[i]->opacity(), cases[i].atHalf, kTolerance) << cases[i].name;
    runUntil(60);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_FLOAT_EQ(nodes[i]->opacity(), cases[i].atEnd) << cases[i].name;
    EXPECT_FLOAT_EQ(offstage->opacity(), 0) << "a node outside the running scene waits";
}

TEST_F(ActionTest, StepsEndExactlyOnTheirFrame) {
    // A 5 s wait, then a 5 s fade to 0: 300 frames each at 1/60 s.
    Node* node = addNode({0, 0});
    node->runAction(Sequence::create({DelayTime::create(5), FadeTo::create(5, 0)}));
    // Thirty steps of 1/60 s add up to a hair under 0.5 s: the move still ends at frame 30.
    Node* mover = addNode({0, 0});
    mover->runAction(MoveBy::create(0.5, {30, 0}));
    runUntil(29);
    // Guards the other side: the move mustn't end a frame early either.
    EXPECT_EQ(mover->numberOfRunningActions(), 1);
    runUntil(30);
    EXPECT_FLOAT_EQ(mover->position().x, 30);
    EXPECT_EQ(mover->numberOfRunningActions(), 0);

    struct Case {
        int frame;
        float opacity;
        int running;
    };
    // The wait and the fade count as one running action, which is still there at frame 300. The
    // fade loses 0.85 per frame, so frame 599 shows the last 0.85, and at frame 600 the value is 0
    // and the action is gone in that same frame.
    const std::vector<Case> cases = {
        {299, 255, 1},    {300, 255, 1},          {301, 255 * (1 - 1 / 300.0f), 1},
        {450, 127.5f, 1}, {599, 255 / 300.0f, 1}, {600, 0, 0},
    };
    for (const Case& c : cases) {
        runUntil(c.frame);
        EXPECT_NEAR(node->opacity(), c.opacity, kTolerance) << "frame " << c.frame;
        EXPECT_EQ(node->numberOfRunningActions(), c.running) << "frame " << c.frame;
    }
}

TEST_F(ActionTest, RepeatsAndSequencesCarryTheTimeLeftOverIntoTheNextCycle) {
    // Each case moves along x at a steady rate until its total; cycles end between frames, and
    // some are shorter than a frame, so any time dropped at a cycle's end shows as a lag.
    struct Case {
        const char* name;
        std::function<Action*()> make;
        double total, rate;  // points, points per second
    };
    // The rate is distance over time: 10 points in 0.025 s make 400 a second, or 6.67 per frame,
    // and four cycles end at frame 6.
    const std::vector<Case> cases = {
        {"repeat of 1.5-frame cycles",
         [] {
             return Repeat::create(MoveBy::create(0.025, {10, 0}), 4);
         },
         40, 400},
        {"repeat of cycles shorter than a frame",
         [] {
             // The first frame of 0.0167 s has to finish one whole cycle and two thirds of the
             // next, giving 1.67 points. All five cycles end at frame 3.
             return Repeat::create(MoveBy::create(0.01, {1, 0}), 5);
         },
         5, 100},
        {"repeat of a sequence",
         [] {
             // Three cycles of 0.04 s last 7.2 frames: frame 7 shows 17.5 and frame 8 the full 18.
             return Repeat::create(
                 Sequence::create({MoveBy::create(0.02, {3, 0}), MoveBy::create(0.02, {3, 0})}), 3);
         },
         18, 150},
        {"sequence holding a repeat",
         [] {
             // Both parts move at 400 points a second, so the change from the repeat to the last
             // move at frame 3 mustn't show.
             return Sequence::create({Repeat::create(MoveBy::create(0.025, {10, 0}), 2),
                                      MoveBy::create(0.05, {20, 0})});
         },
         40, 400},
    };
    std::vector<Node*> nodes;
    for (const Case& c : cases) {
        Node* node = addNode({0, 0});
        node->runAction(c.make());
        nodes.push_back(node);
    }
    // Nine frames go past the end of the longest case, so staying at the total is checked as well.
    for (int frame = 1; frame <= 9; ++frame) {
        runUntil(frame);
        for (size_t i = 0; i < cases.size(); ++i) {
            double expected = std::min(cases[i].total, cases[i].rate * frame / 60.0);
            EXPECT_NEAR(nodes[i]->position().x, expected, kTolerance)
                << cases[i].name << ", frame " << frame;
            // The small margin lets a total reached exactly on a frame, such as 40 at frame 6,
            // count as ended despite rounding.
            bool ended = cases[i].rate * frame / 60.0 >= cases[i].total - 1e-6;
            EXPECT_EQ(nodes[i]->numberOfRunningActions(), ended ? 0 : 1)
                << cases[i].name << ", frame " << frame;
        }
    }
}

}  // namespace

namespace {

// How long an action says it changes nothing, after it has run `after` seconds on a node.
double stillAfter(const std::function<Action*()>& make, double after) {
    // Starts from a clean Director on each call, as there is no fixture here to do it.
    Director::instance().reset();
    Scene* scene = Scene::create();
    Director::instance().runWithScene(scene);
    Node* node = Node::create();
    scene->addChild(node);
    // The action is asked after the last step, so `after` has to be shorter than its length, as it
    // is throughout the table.
    Action* action = node->runAction(make());
    Director::instance().mainLoop(0);  // the scene's actions start
    // Steps of 0.1 s, so `after` should be a multiple of that. Ten additions of 0.1 come out just
    // under 1.0, and without the margin an eleventh step would run.
    for (double t = 0; t < after - 1e-9; t += 0.1) Director::instance().mainLoop(0.1);
    return action->secondsUntilChange();
}

}  // namespace

TEST(ActionStillness, WaitsSayHowLongNothingChangesAndMovesSayNow) {
    // The table's lambdas refer to these two helpers, so they have to stay in scope while the
    // cases run.
    auto wait = [](double s) { return DelayTime::create(s); };
    auto move = [](double s) { return MoveBy::create(s, {3, 0}); };
    struct Case {
        const char* what;
        std::function<Action*()> make;
        double after, expected;
    };
    // The answer is the time until something visible changes, not the time left in the step. A
    // wait with nothing after it gives kNoChange, though 1.5 s of it remain.
    const std::vector<Case> cases = {
        {"a move", [&] { return move(1); }, 0.3, 0},
        {"a wait, to its end", [&] { return wait(2); }, 0.5, kNoChange},
        {"a move by nothing",
         [] {
             return MoveBy::create(1, {0, 0});
         },
         0.2, kNoChange},
        {"a rotate by nothing", [] { return RotateBy::create(1, 0); }, 0.2, kNoChange},
        {"a jump in place",
         [] {
             // The offset is zero but the hops still lift the node, so this counts as moving now.
             return JumpBy::create(2, {0, 0}, 10, 4);
         },
         0.2, 0},
        {"a fade-in", [] { return FadeIn::create(1); }, 0.2, 0},
        {"the arrows' hint, waiting",
         [&] {
             // One second into a wait of five, the fade is 4 s away.
             return Sequence::create({wait(5), FadeTo::create(5, 150)});
         },
         1, 4},
        {"the arrows' hint, fading",
         [&] {
             return Sequence::create({wait(5), FadeTo::create(5, 150)});
         },
         6, 0},
        {"waits in a row, then a move",
         [&] {
             // A move and a rotate by nothing count as waits: 0.5 s left of the first, then 2 s
             // and 1 s, give 3.5.
             return Sequence::create(
                 {wait(1), MoveBy::create(2, {0, 0}), RotateBy::create(1, 0), move(1)});
         },
         0.5, 3.5},
        {"waits only",
         [&] {
             return Sequence::create({wait(1), wait(1)});
         },
         0.5, kNoChange},
        {"forever, moving",
         [&] {
             // The cycle waits until 1 s and moves until 1.5 s, so at 1.2 s it is moving.
             return RepeatForever::create(Sequence::create({wait(1), move(0.5)}));
         },
         1.2, 0},
        {"forever, in the next cycle's wait",
         [&] {
             // At 1.6 s the second cycle is 0.1 s into its wait, which leaves 0.9.
             return RepeatForever::create(Sequence::create({wait(1), move(0.5)}));
         },
         1.6, 0.9},
        {"forever, waiting at a cycle's end",
         [&] {
             // The wait at the end of a cycle leads to the next cycle's move at 1.5 s, so the
             // answer has to look past the end of the sequence.
             return RepeatForever::create(Sequence::create({move(0.5), wait(1)}));
         },
         1.0, 0.5},
        {"twice, waiting before the second cycle",
         [&] {
             return Repeat::create(Sequence::create({move(0.5), wait(1)}), 2);
         },
         1.0, 0.5},
        {"twice, waiting at the very end",
         [&] {
             // The second cycle runs from 1.5 s to 3 s and its move is over at 2 s. No third cycle
             // follows, so nothing changes any more.
             return Repeat::create(Sequence::create({move(0.5), wait(1)}), 2);
         },
         2.2, kNoChange},
        {"forever, waits only", [&] { return RepeatForever::create(wait(1)); }, 0.5, kNoChange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double still = stillAfter(c.make, c.after);
        // kNoChange is a fixed value and is compared exactly; the tolerance is for times that were
        // added up.
        if (c.expected == kNoChange)
            EXPECT_EQ(still, kNoChange);
        else
            EXPECT_NEAR(still, c.expected, 1e-9);
    }
    // Leaves the shared Director empty, since a plain TEST has no TearDown.
    Director::instance().reset();
}
