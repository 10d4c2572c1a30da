// Pages 13 to 19: the little mouse alone, the visitors hopping in from the right edge, the head
// that turns to a refusal, the cat standing where his entrance ended, the shrug and the joyful hop.
#include <gtest/gtest.h>

#include "tests/book/book_harness.h"

namespace booktest {
namespace {

// Samples: the first frame, hop tops, mid-slide, the stop, the end of the fade, well after.
const std::vector<double> kEntranceTimes = {0, 0.25, 1.75, 2.5, 4.9, 5, 6, 8, 12};

const std::vector<PageTimeline>& visitCases() {
    static const std::vector<PageTimeline> cases = {
        {13,
         {"background", "mouse", "menu", "captionBase"},
         {0, 4},
         [](const View& v, double) -> Expects {
             // Alone, in the middle, exactly as tall as the window, still.
             return {{.node = "mouse",
                      .picture = "objectes/ratoncito.png",
                      .anchor = at(0.5, 0.5),
                      .position = at(0.5 * v.W, 0.5 * v.H),
                      .scale = v.scaleTo("objectes/ratoncito.png", v.H),
                      .rotation = 0,
                      .opacity = 255}};
         }},
        {14,
         {"background", "smoke", "body", "mouse", "menu", "captionBase"},
         kEntranceTimes,
         [](const View& v, double t) {
             Expects e = figure(v.H / 2500, at(0.4 * v.W, 0.31 * v.H), false);
             e.push_back(hoppingIn(v, "mouse", "objectes/ratoncito.png", 0.5 * v.H, t));
             e.push_back(smoke(v));
             return e;
         }},
        {15,
         {"background", "body", "mouse", "menu", "captionBase"},
         {0, 1, 1.99, 2.25, 2.5, 2.75, 3, 6, 20},
         [](const View& v, double t) {
             Expects e = figure(v.H / 2000, at(0.4 * v.W, 0.2 * v.H), false);
             // Both heads at one place, never tilted; the plain one over the refusing one
             // fades out during the third second.
             const eng::Size lower = v.picture("morvika/cabeza_no.png");
             const At place = at(0.59 * lower.width, 0.315 * lower.height);
             e.push_back({.node = "head",
                          .picture = "morvika/cabeza_no.png",
                          .position = place,
                          .rotation = 0,
                          .opacity = 255});
             e.push_back({.node = "upperHead",
                          .picture = "morvika/cabeza.png",
                          .position = place,
                          .rotation = 0,
                          .opacity = 255 * (1 - progress(t, 2, 1))});
             e.push_back(standing(v, "mouse", "objectes/ratoncito.png", v.H / 1.4));
             return e;
         }},
        {16,
         {"background", "smoke", "body", "cat", "menu", "captionBase"},
         kEntranceTimes,
         [](const View& v, double t) {
             Expects e = figure(v.H / 2500, at(0.4 * v.W, 0.31 * v.H), false);
             e.push_back(hoppingIn(v, "cat", "objectes/gat2.png", v.H / 2.2, t));
             e.push_back(smoke(v));
             return e;
         }},
        {17,
         {"background", "smoke", "body", "cat", "menu", "captionBase"},
         {0, 0.25, 0.5, 0.75, 1, 10.4, 30},
         [](const View& v, double t) {
             Expects e = figure(v.H / 2500, at(0.4 * v.W, 0.31 * v.H), false);
             e.push_back({.node = "cat",
                          .picture = "objectes/gat2.png",
                          .anchor = at(0.5, 0),
                          .position = at(v.W - v.walk, 0.28 * v.H),
                          .scale = v.scaleTo("objectes/gat2.png", v.H / 2.2),
                          .rotation = 0,
                          .opacity = 255});
             e.push_back({.node = "tail", .rotation = toAndFro(t, 0.5, 5)});
             e.push_back(smoke(v));
             return e;
         }},
        {18,
         {"background", "body", "menu", "captionBase"},
         {0, 0.5, 1.15, 1.3, 2, 2.55, 2.8, 4.1, 28},
         [](const View& v, double t) {
             Expects e = figure(v.H / 1200, at(0.3 * v.W, 0.1 * v.H), false);
             return join({e, shrug(v, v.H / 1200, t)});
         }},
        {19,
         {"background", "body", "cat", "menu", "captionBase"},
         {0, 0.15, 0.3, 0.5, 1.125, 1.25, 2, 2.9, 3, 4.25, 6, 30},
         [](const View& v, double t) {
             // Forever [wait 1 s; four hops of H / 10 in 2 s]: the body's centre rises and lands.
             const double cycle = std::fmod(t, 3);
             Expects e = figure(v.H / 2000,
                                at(0.4 * v.W, 0.2 * v.H + hopLift(cycle, 1, 2, v.H / 10, 4)), true);
             e.push_back({.node = "tail", .rotation = toAndFro(t, 0.5, 5)});
             e.push_back({.node = "rightArmUp", .rotation = toAndFro(t, 0.3, 10)});
             e.push_back({.node = "leftArmUp", .rotation = -toAndFro(t, 0.3, 10)});
             e.push_back(standing(v, "cat", "objectes/gat1.png", v.H / 1.6));
             return e;
         }},
    };
    return cases;
}

class Visits : public ::testing::TestWithParam<Window> {};

TEST_P(Visits, TimedSamplesFollowThePages) {
    for (const PageTimeline& c : visitCases()) runTimeline(c, GetParam());
}

// Turning the page after the entrance: the cat does not jump between pages 16 and 17.
TEST_P(Visits, CatStandsOnPage17WherePage16LeftHim) {
    const auto session = boot(GetParam().width, GetParam().height);
    ASSERT_TRUE(session->open(16));
    session->wait(8);
    eng::Layer* page16 = screen();
    const eng::Rect before = named(page16, "cat")->boundingBox();
    tapOn(*session, named(page16, "nextArrow"));
    session->wait(1.5);  // the page turn is over
    eng::Layer* page17 = screen();
    ASSERT_NE(page17, page16);
    ASSERT_EQ(page17->typeName(), "Scene17");
    const eng::Rect after = named(page17, "cat")->boundingBox();
    EXPECT_NEAR(after.origin.x, before.origin.x, 1e-3);
    EXPECT_NEAR(after.origin.y, before.origin.y, 1e-3);
    EXPECT_NEAR(after.size.width, before.size.width, 1e-3);
    EXPECT_NEAR(after.size.height, before.size.height, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Windows, Visits, ::testing::ValuesIn(pageWindows()),
                         [](const auto& info) { return windowName(info.param); });

// The walk is a whole number of points: 1024 / 5.5 = 186.18 walks 186, 800 / 5.5 = 145.45 walks
// 145.
TEST(Visits, WalkDropsTheFraction) {
    struct Case {
        int width, height;
        float endX;  // where the visitor stops on page 16 and the cat stands on page 17
    };
    for (const Case& c : {Case{1024, 768, 838}, Case{800, 600, 655}}) {
        SCOPED_TRACE(c.width);
        const auto session = boot(c.width, c.height);
        ASSERT_TRUE(session->open(16));
        session->wait(6);
        EXPECT_FLOAT_EQ(named(screen(), "cat")->position().x, c.endX);
        ASSERT_TRUE(session->open(17));
        EXPECT_FLOAT_EQ(named(screen(), "cat")->position().x, c.endX);
    }
}

}  // namespace
}  // namespace booktest
