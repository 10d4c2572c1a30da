// Page turns and cross-fades: both scenes are drawn into textures and composed. What must hold
// whatever the curl looks like: a turn in progress shows both pages, the old page gives way from
// the right edge (forwards) and the earlier page comes back from the left (backwards), the ends are
// exactly the scenes, and a cross-fade is the mix.
#include <utility>
#include <variant>

#include "engine/image/decode_worker.h"
#include "engine/image/texture_cache.h"
#include "engine/scene/particle_system.h"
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

// A turn's pages are drawn in part into their textures: where the frame shows them, and after that
// what moved on them or came into view. Every frame must be the frame drawn from whole pages, also
// after whatever else changes a texture: a new size, the idle tick that draws into the textures to
// make the next turn ready (a host ticks it while the book is paused, a turn under way), the idle
// tick that draws a still page into its texture before its turn, a turn that starts as another
// ends.
class TurnsInPart : public TransitionPixels {
  protected:
    // A page with a picture that slides and a smoke emitter, both away from the lower left corner.
    struct MovingPage {
        eng::Scene* scene;
        eng::Sprite* figure;
        eng::ParticleSystem* smoke;
        void advance() const {
            figure->setPosition(figure->position() + eng::Vec2{2, 1});
            smoke->update(1.0f / 60);
        }
    };
    MovingPage movingPage(const std::string& name, Rgba left, Rgba right) {
        eng::Scene* s = pageOf(name, left, right);
        eng::Sprite* figure = eng::Sprite::create(picture("figure.png", 6, 6, kYellow));
        figure->setScale(3);
        figure->setPosition(60, 50);
        s->addChild(figure);
        eng::ParticleSystem* smoke =
            eng::ParticleSystem::create(eng::ParticleSystem::Preset::Smoke);
        smoke->setTexture(
            eng::TextureCache::instance().get(picture("puff.png", 8, 8, {200, 200, 200, 160})));
        smoke->setPosition(110, 40);
        s->addChild(smoke);
        for (int f = 0; f < 60; ++f) smoke->update(1.0f / 60);
        return {s, figure, smoke};
    }
    // A picture of the next screens, decoded ahead and uploaded, that the next idle tick draws
    // once into the textures.
    void prepareAhead(const std::string& name) {
        auto& cache = eng::TextureCache::instance();
        cache.lookAhead({cache.get(picture(name, 4, 4, {255, 0, 255}))});
        eng::DecodeWorker::instance().waitUntilIdle();
        renderer_->uploadAhead();
        renderer_->uploadAhead();
        ASSERT_EQ(renderer_->lastFrameStats().picturesPrepared, 1);
    }

    struct Turn {
        double progress;
    };
    struct Resize {
        int width, height;
    };
    struct Prepare {};
    struct NextTurn {};  // the incoming page turns to the next one
    struct Still {};     // a frame of the page the next turn leaves, and an idle tick after it
    using Step = std::variant<Turn, Resize, Prepare, NextTurn, Still>;
    struct Case {
        const char* name;
        eng::TransitionRequest request;
        std::vector<Step> steps;
    };
    struct Played {
        std::vector<Frame> frames;
        std::vector<long long> targetPixels;      // drawn into the textures in each frame
        std::vector<std::size_t> turnsFromStill;  // frames that begin a turn after a still one
    };
    // The frames of a case, every one drawn from whole pages or drawn as the renderer chooses.
    Played play(const Case& c, bool whole, int run) {
        renderer_->setViewport(0, 0, kWidth, kHeight);
        const MovingPage pages[] = {movingPage("a.png", kRed, kGreen),
                                    movingPage("b.png", kBlue, kYellow),
                                    movingPage("c.png", kGreen, kBlue)};
        Played played;
        int from = 0;
        bool still = false;
        for (const Step& step : c.steps) {
            if (const auto* turn = std::get_if<Turn>(&step)) {
                if (std::exchange(still, false))
                    played.turnsFromStill.push_back(played.frames.size());
                pages[from].advance();
                pages[from + 1].advance();
                eng::Transition t{c.request, pages[from].scene, pages[from + 1].scene,
                                  turn->progress * c.request.duration};
                if (whole) renderer_->forgetTurnTargets();
                played.frames.push_back(draw(pages[from + 1].scene, &t));
                played.targetPixels.push_back(renderer_->lastFrameStats().targetPixels);
            } else if (std::holds_alternative<Still>(step)) {
                still = true;
                played.frames.push_back(draw(pages[from].scene));
                played.targetPixels.push_back(0);
                renderer_->uploadAhead(pages[from].scene);
            } else if (const auto* size = std::get_if<Resize>(&step)) {
                renderer_->setViewport(0, 0, size->width, size->height);
            } else if (std::holds_alternative<Prepare>(step)) {
                prepareAhead("ahead" + std::to_string(run) + ".png");
            } else {
                ++from;
            }
        }
        return played;
    }
};

TEST_F(TurnsInPart, EveryFrameIsTheFrameOfWholePages) {
    auto frames = [](double from, double to, int count) {
        std::vector<Step> steps;
        for (int i = 0; i < count; ++i) steps.push_back(Turn{from + (to - from) * i / (count - 1)});
        return steps;
    };
    auto join = [](std::initializer_list<std::vector<Step>> parts) {
        std::vector<Step> steps;
        for (const auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
        return steps;
    };
    const auto forward = eng::TransitionRequest::pageTurn(1, false);
    const auto back = eng::TransitionRequest::pageTurn(1, true);
    const auto fade = eng::TransitionRequest::crossFade(0.5);
    const Case cases[] = {
        {"a turn", forward, frames(0.05, 0.95, 12)},
        {"a turn back", back, frames(0.05, 0.95, 12)},
        {"a cross-fade", fade, frames(0.05, 0.95, 12)},
        {"a window resized mid-turn", forward,
         join({frames(0.1, 0.4, 4),
               {Resize{120, 90}},
               frames(0.45, 0.6, 4),
               {Resize{160, 120}},
               frames(0.65, 0.9, 4)})},
        {"made ready mid-fade", fade,
         join({frames(0.1, 0.4, 4), {Prepare{}}, frames(0.45, 0.9, 4)})},
        {"made ready mid-turn back", back,
         join({frames(0.1, 0.4, 4), {Prepare{}}, frames(0.45, 0.9, 4)})},
        {"a turn that starts as another ends", forward,
         join({frames(0.2, 1, 5), {NextTurn{}}, frames(0, 0.8, 5)})},
        // The first turn frame of these finds the page it leaves in its texture.
        {"a turn from a still page", forward, join({{Still{}}, frames(0.05, 0.95, 12)})},
        {"a turn back from a still page", back, join({{Still{}}, frames(0.05, 0.95, 12)})},
        {"a fade from a still page", fade, join({{Still{}}, frames(0.05, 0.95, 6)})},
        {"turns one after another from still pages", forward,
         join({{Still{}}, frames(0.2, 1, 5), {NextTurn{}, Still{}}, frames(0.1, 0.8, 5)})},
    };
    int run = 0;
    const long long page = static_cast<long long>(kWidth) * kHeight;
    for (const Case& c : cases) {
        const Played whole = play(c, true, ++run), inPart = play(c, false, ++run);
        ASSERT_EQ(inPart.frames.size(), whole.frames.size());
        for (std::size_t i = 0; i < whole.frames.size(); ++i)
            EXPECT_EQ(inPart.frames[i].maxDifference(whole.frames[i]), 0)
                << c.name << ", frame " << i;
        // Neither page is drawn whole: the one it leaves was drawn while it stood still, the one
        // coming in shows a strip (a fade shows it whole).
        for (std::size_t frame : inPart.turnsFromStill)
            EXPECT_LT(inPart.targetPixels[frame],
                      c.request.kind == eng::TransitionKind::CrossFade ? 2 * page : page)
                << c.name << ", frame " << frame;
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
