// Pages 23 to 27: the rescue, the trembling proposal, the question, the meeting and the wedding
// under fireworks. On all of them she keeps her lowered arms and her bow.
#include <gtest/gtest.h>

#include "engine/scene/particle_system.h"
#include "tests/book/book_harness.h"

namespace booktest {
namespace {

// Forever [turn by 1° in 0.1 s; by −1° in 0.1 s]: the little mouse's tremble.
double tremble(double t) { return toAndFro(t, 0.1, 1); }

// A straight move from `from` to `to` between `start` and `start + length`, plus hops.
At travel(double t, At from, At to, double start, double length, double lift) {
    const double k = progress(t, start, length);
    return at(from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k + lift);
}

const std::vector<PageTimeline>& weddingCases() {
    static const std::vector<PageTimeline> cases = {
        {23,
         // All three at z-order 1: the cat, added first, lies under her, the mouse over her.
         {"background", "cat", "body", "mouse", "menu", "captionBase"},
         {0, 0.25, 1.9, 2.25, 2.5, 4.75, 5, 5.5, 6, 6.5, 6.9, 7, 9},
         [](const View& v, double t) {
             Expects e = figure(v.H / 2500, at(0.6 * v.W, 0.29 * v.H), false);
             e.push_back({.node = "head", .picture = "morvika/cabeza.png", .opacity = 255});
             e.push_back({.node = "upperHead",
                          .picture = "morvika/cabeza_por.png",
                          .opacity = 255 * (1 - progress(t, 6, 1))});
             // Ten hops of H / 15 on the way in; it lands exactly at (0.4 W, 0.24 H) at 5 s.
             e.push_back(
                 {.node = "mouse",
                  .picture = "objectes/ratoncito_no.png",
                  .anchor = at(0.5, 0),
                  .position = travel(t, at(1.2 * v.W, -0.5 * v.H), at(0.4 * v.W, 0.24 * v.H), 0, 5,
                                     hopLift(t, 0, 5, v.H / 15, 10)),
                  .scale = v.scaleTo("objectes/ratoncito_no.png", v.H / 2.2),
                  .opacity = 255});
             // Still for 2 s, then ten hops of H / 18 down to the lower left, at rest from 7 s.
             e.push_back(
                 {.node = "cat",
                  .picture = "objectes/gat2.png",
                  .anchor = at(0.5, 0),
                  .position = travel(t, at(0.6 * v.W, 0.25 * v.H), at(-0.1 * v.W, -0.3 * v.H), 2, 5,
                                     hopLift(t, 2, 5, v.H / 18, 10)),
                  .scale = v.scaleTo("objectes/gat2.png", v.H / 2.5),
                  .opacity = 255});
             return e;
         }},
        {24,
         {"background", "body", "mouse", "menu", "captionBase"},
         {0, 0.05, 0.06, 0.2, 3.03, 5.99, 6, 20, 20.1, 60},
         [](const View& v, double t) {
             Expects e = figure(v.H / 2500, at(0.6 * v.W, 0.29 * v.H), false);
             // Fifty hops of H / 150 in 6 s while it shuffles left; the tremble never drifts.
             e.push_back(
                 {.node = "mouse",
                  .picture = "objectes/ratoncito_normal.png",
                  .anchor = at(0.5, 0),
                  .position = travel(t, at(0.4 * v.W, 0.24 * v.H), at(0.3 * v.W, 0.25 * v.H), 0, 6,
                                     hopLift(t, 0, 6, v.H / 150, 50)),
                  .scale = v.scaleTo("objectes/ratoncito_normal.png", v.H / 2.2),
                  .rotation = tremble(t)});
             return e;
         }},
        {25,
         {"background", "body", "menu", "captionBase"},
         {0, 0.5, 1.15, 2, 2.55, 2.8, 4.1, 28},
         [](const View& v, double t) {
             Expects e = figure(v.H / 1200, at(0.5 * v.W, 0.1 * v.H), false);
             return join({e, shrug(v, v.H / 1200, t)});
         }},
        {26,
         {"background", "body", "mouse", "menu", "captionBase"},
         {0, 0.05, 1.5, 2.95, 3, 3.3, 4.5, 6, 7.5, 9, 12},
         [](const View& v, double t) {
             // Both wait 3 s (the mouse trembling, fifteen times), travel until 6 s and hop in
             // step, ten hops of H / 25 from 3 s to 9 s.
             const double lift = hopLift(t, 3, 6, v.H / 25, 10);
             Expects e = figure(
                 v.H / 2500,
                 travel(t, at(0.6 * v.W, 0.29 * v.H), at(0.52 * v.W, 0.29 * v.H), 3, 3, lift),
                 false);
             e.push_back({.node = "mouse",
                          .picture = "objectes/ratoncito_normal.png",
                          .anchor = at(0.5, 0),
                          .position = travel(t, at(0.3 * v.W, 0.25 * v.H),
                                             at(0.48 * v.W, 0.25 * v.H), 3, 3, lift),
                          .scale = v.scaleTo("objectes/ratoncito_normal.png", v.H / 2.2),
                          .rotation = t < 3 ? tremble(t) : 0});
             return e;
         }},
        {27,
         {"background", "body", "mouse", "fireworks1", "fireworks2", "fireworks3", "fireworks4",
          "menu", "captionBase"},
         {0, 10, 19.5, 25},
         [](const View& v, double) {
             // Close up, still: her centre 0.4 H below the window, the mouse 1.5 H tall from
             // half a window below it, so it reaches the top.
             Expects e = figure(v.H / 800, at(0.65 * v.W, -0.4 * v.H), false);
             e.push_back({.node = "mouse",
                          .picture = "objectes/ratoncito_normal.png",
                          .anchor = at(0.5, 0),
                          .position = at(0.25 * v.W, -0.5 * v.H),
                          .scale = v.scaleTo("objectes/ratoncito_normal.png", 1.5 * v.H),
                          .rotation = 0});
             e.push_back({.node = "fireworks1", .position = at(0, 0)});
             e.push_back({.node = "fireworks2", .position = at(0, 0.5 * v.H)});
             e.push_back({.node = "fireworks3", .position = at(v.W, 0)});
             e.push_back({.node = "fireworks4", .position = at(v.W, 0.5 * v.H)});
             return e;
         }},
    };
    return cases;
}

class Wedding : public ::testing::TestWithParam<Window> {};

TEST_P(Wedding, TimedSamplesFollowThePages) {
    for (const PageTimeline& c : weddingCases()) runTimeline(c, GetParam());
}

// The four emitters shoot inwards for 20 s, then stop: no new spark after that.
TEST_P(Wedding, FireworksStopEmittingAfterTwentySeconds) {
    const auto session = boot(GetParam().width, GetParam().height);
    ASSERT_TRUE(session->open(27));
    std::vector<eng::ParticleSystem*> emitters;
    for (const char* name : {"fireworks1", "fireworks2", "fireworks3", "fireworks4"})
        emitters.push_back(dynamic_cast<eng::ParticleSystem*>(named(screen(), name)));
    const float angles[] = {60, 60, 120, 120};
    for (std::size_t i = 0; i < emitters.size(); ++i) {
        SCOPED_TRACE(i + 1);
        ASSERT_NE(emitters[i], nullptr);
        EXPECT_EQ(emitters[i]->preset(), eng::ParticleSystem::Preset::Fireworks);
        EXPECT_EQ(emitters[i]->texture()->path(), "stars2.png");
        EXPECT_EQ(emitters[i]->duration(), 20);
        EXPECT_EQ(emitters[i]->angle(), angles[i]);
        EXPECT_EQ(emitters[i]->zOrder(), 4);
    }
    session->wait(19.9);
    for (eng::ParticleSystem* e : emitters) {
        EXPECT_TRUE(e->isEmitting());
        EXPECT_GT(e->particleCount(), 0u);
    }
    session->wait(0.2);
    std::vector<std::size_t> counts;
    for (eng::ParticleSystem* e : emitters) {
        EXPECT_FALSE(e->isEmitting());
        counts.push_back(e->particleCount());
    }
    // From here the sparks only die out.
    for (int second = 0; second < 10; ++second) {
        session->wait(1);
        for (std::size_t i = 0; i < emitters.size(); ++i) {
            EXPECT_LE(emitters[i]->particleCount(), counts[i]) << "emitter " << i + 1;
            counts[i] = emitters[i]->particleCount();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, Wedding, ::testing::ValuesIn(pageWindows()),
                         [](const auto& info) { return windowName(info.param); });

}  // namespace
}  // namespace booktest
