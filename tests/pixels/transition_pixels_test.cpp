// Page turns and cross-fades: both scenes are drawn into textures and composed. What must hold
// whatever the curl looks like: a turn in progress shows both pages, the old page gives way from
// the right edge (forwards) and the earlier page comes back from the left (backwards), the ends are
// exactly the scenes, and a cross-fade is the mix.
#include "engine/scene/sprite.h"
#include "pixel_fixture.h"

namespace pixels {
namespace {

constexpr Rgba kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kYellow{255, 255, 0};

class TransitionPixels : public PixelTest {
  protected:
    // A scene covered by a picture of two halves.
    eng::Scene* pageOf(const std::string& name, Rgba left, Rgba right) {
        eng::Scene* s = scene();
        eng::Sprite* page = eng::Sprite::create(picture(name, 16, 12, left, right));
        page->setAnchorPoint({0, 0});
        page->setScale(10);
        s->addChild(page);
        return s;
    }
    eng::Transition turn(eng::Scene* from, eng::Scene* to, double progress,
                         bool backwards = false) {
        return eng::Transition{eng::TransitionRequest::pageTurn(1, backwards), from, to, progress};
    }
    // How much of the frame shows `colour`, 0..1.
    double share(const Frame& frame, Rgba colour) {
        return frame.boxOf(colour, 24).count / double(kWidth * kHeight);
    }
    // Whether most of a column shows `colour`.
    bool columnShows(const Frame& frame, int x, Rgba colour) {
        int hits = 0;
        for (int y = 0; y < kHeight; ++y) {
            Rgba c = frame.at(x, y);
            hits += std::abs(c.r - colour.r) < 24 && std::abs(c.g - colour.g) < 24 &&
                    std::abs(c.b - colour.b) < 24;
        }
        return hits > kHeight * 3 / 4;
    }
};

TEST_F(TransitionPixels, PageTurnShowsBothPagesAndEndsOnTheIncomingOne) {
    eng::Scene* red = pageOf("red.png", kRed, kRed);
    eng::Scene* blue = pageOf("blue.png", kBlue, kBlue);
    Frame outgoing = draw(red), incoming = draw(blue);

    auto start = turn(red, blue, 0), middle = turn(red, blue, 0.5), end = turn(red, blue, 1);
    EXPECT_EQ(draw(blue, &start), outgoing);
    EXPECT_EQ(draw(blue, &end), incoming);
    Frame half = draw(blue, &middle);
    EXPECT_NE(half, outgoing);
    EXPECT_NE(half, incoming);
    EXPECT_GT(share(half, kBlue), 0.2);
    // The back of the curled page and the part still lying flat.
    EXPECT_GT(share(half, kRed) + (1 - share(half, kBlue)), 0.1);

    // The old page lifts at its lower right corner first, and less of it shows as the turn goes on.
    auto early = turn(red, blue, 0.25);
    Frame quarter = draw(blue, &early);
    EXPECT_TRUE(columnShows(quarter, 0, kRed));
    Rgba corner = quarter.at(kWidth - 2, 2);
    EXPECT_TRUE(corner.b > 150 && corner.r < 40) << corner.r << " " << corner.g << " " << corner.b;
    EXPECT_EQ(quarter.at(kWidth - 2, kHeight - 2).r, 255);
    double previous = 1.01;
    for (double p : {0.1, 0.3, 0.5, 0.7, 0.9}) {
        auto t = turn(red, blue, p);
        double left = share(draw(blue, &t), kRed);
        EXPECT_LT(left, previous) << "at " << p;
        previous = left;
    }
}

TEST_F(TransitionPixels, BackwardsTurnIsTheForwardTurnPlayedBack) {
    eng::Scene* red = pageOf("red.png", kRed, kRed);
    eng::Scene* blue = pageOf("blue.png", kBlue, kBlue);
    // Back from red to blue: the blue page comes in from the left and uncurls over the red one.
    auto early = turn(red, blue, 0.25, true);
    Frame quarter = draw(blue, &early);
    EXPECT_TRUE(columnShows(quarter, kWidth - 1, kRed));
    for (double p : {0.25, 0.5, 0.75}) {
        auto back = turn(red, blue, p, true), forth = turn(blue, red, 1 - p);
        EXPECT_EQ(draw(blue, &back), draw(red, &forth)) << "at " << p;
    }
    auto end = turn(red, blue, 1, true);
    EXPECT_EQ(draw(blue, &end), draw(blue));
}

TEST_F(TransitionPixels, CrossFadeMixesTheTwoScenesByProgress) {
    eng::Scene* from = pageOf("from.png", kRed, kGreen);
    eng::Scene* to = pageOf("to.png", kBlue, kYellow);
    Frame a = draw(from), b = draw(to);
    for (double p : {0.25, 0.5, 0.75}) {
        eng::Transition fade{eng::TransitionRequest::crossFade(0.5), from, to, p * 0.5};
        Frame mixed = draw(to, &fade);
        int worst = 0;
        for (size_t i = 0; i < mixed.image.rgba.size(); ++i) {
            double want = a.image.rgba[i] * (1 - p) + b.image.rgba[i] * p;
            worst = std::max(worst, static_cast<int>(std::abs(mixed.image.rgba[i] - want) + 0.5));
        }
        EXPECT_LE(worst, 2) << "at " << p;
    }
}

// Driven by the director, the last frame of a turn is the incoming scene's own frame.
TEST_F(TransitionPixels, DirectorsLastFrameOfATurnIsTheIncomingScene) {
    eng::Director& director = eng::Director::instance();
    director.setRenderer(renderer_.get());
    eng::Scene* red = pageOf("red.png", kRed, kRed);
    eng::Scene* blue = pageOf("blue.png", kBlue, kBlue);
    red->onExit();
    blue->onExit();
    Frame incoming = draw(blue);
    director.runWithScene(red);
    director.replaceScene(blue, eng::TransitionRequest::pageTurn(1, false));
    for (int i = 0; i < 30; ++i) director.mainLoop(1.0 / 60);
    Frame middle{renderer_->readPixels()};
    EXPECT_NE(middle, incoming);
    for (int i = 0; i < 30; ++i) director.mainLoop(1.0 / 60);
    EXPECT_EQ(director.transition(), nullptr);
    EXPECT_EQ(Frame{renderer_->readPixels()}, incoming);
}

}  // namespace
}  // namespace pixels
