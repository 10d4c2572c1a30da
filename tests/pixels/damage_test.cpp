// Drawing only what changed, on small scenes: what counts as a change, that whatever goes away
// leaves no ghost, and how damaged rectangles are merged.
#include "engine/render/damage.h"

#include "engine/action/interval_actions.h"
#include "engine/image/texture_cache.h"
#include "pixel_fixture.h"

namespace pixels {
namespace {

constexpr Rgba kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

// Actions that run without changing anything make no frame; the same node moving does.
TEST_F(PixelTest, ActionsThatChangeNothingMakeNoFrame) {
    eng::Director& director = eng::Director::instance();
    struct Case {
        const char* name;
        std::function<eng::Action*()> action;
        bool changes;
    };
    const Case cases[] = {
        {"a wait", [] { return eng::DelayTime::create(1); }, false},
        {"a move by (0, 0)",
         [] {
             return eng::MoveBy::create(1, {0, 0});
         },
         false},
        {"a rotate by 0 on a tilted node", [] { return eng::RotateBy::create(1, 0); }, false},
        {"a fade to the opacity it has", [] { return eng::FadeTo::create(1, 255); }, false},
        {"a move by (10, 0)",
         [] {
             return eng::MoveBy::create(1, {10, 0});
         },
         true},
        {"a rotate by 5", [] { return eng::RotateBy::create(1, 5); }, true},
    };
    for (const Case& c : cases) {
        director.reset();
        eng::Scene* s = eng::Scene::create();
        eng::Sprite* sprite = eng::Sprite::create(picture("red.png", 8, 8, kRed));
        sprite->setRotationH(12);
        s->addChild(sprite);
        director.runWithScene(s);
        director.mainLoop(1.0 / 60);
        sprite->runAction(c.action());
        int changed = 0;
        for (int i = 0; i < 30; ++i) {
            director.mainLoop(1.0 / 60);
            changed += director.lastFrameChanged();
        }
        EXPECT_EQ(changed, c.changes ? 30 : 0) << c.name;
    }
}

class PartialFrames : public PixelTest {
  protected:
    // Draws what changed since the last frame into the surface (which holds that frame), reads it,
    // then draws the whole frame over it and reads that: the two must be the same.
    void expectPartialEqualsWhole(eng::Scene* s, const char* what) {
        const auto& plan = renderer_->planFrame(s, nullptr, 1);
        EXPECT_FALSE(plan.redraw.isWhole()) << what << ": drawn whole, so nothing was tested";
        renderer_->drawPlanned();
        Frame partial{gl_->readPixels()};
        Frame whole = draw(s);
        EXPECT_EQ(partial.maxDifference(whole), 0) << what;
    }
};

// A node hidden, removed, faded out, moved, put behind another or given another picture: the
// pixels it left are drawn again.
TEST_F(PartialFrames, WhateverGoesLeavesNoGhost) {
    std::string red = picture("red.png", 8, 8, kRed), blue = picture("blue.png", 8, 8, kBlue);
    std::string green = picture("green.png", 8, 8, kGreen);
    struct Case {
        const char* name;
        std::function<void(eng::Sprite* a, eng::Sprite* b)> change;
    };
    const Case cases[] = {
        {"hidden", [](eng::Sprite* a, eng::Sprite*) { a->setVisible(false); }},
        {"removed", [](eng::Sprite* a, eng::Sprite*) { a->removeFromParent(); }},
        {"faded out", [](eng::Sprite* a, eng::Sprite*) { a->setOpacity(0); }},
        {"moved", [](eng::Sprite* a, eng::Sprite*) { a->setPosition(100, 80); }},
        {"put behind",
         [](eng::Sprite* a, eng::Sprite*) {
             eng::Node* parent = a->parent();
             a->retain();
             a->removeFromParent();
             parent->addChild(a, -1);
             a->release();
         }},
        {"repictured",
         [&](eng::Sprite* a, eng::Sprite*) {
             a->setTexture(eng::TextureCache::instance().get(green));
         }},
    };
    for (const Case& c : cases) {
        eng::Scene* s = scene();
        eng::Sprite* under = eng::Sprite::create(blue);
        under->setScale(3);
        under->setPosition(30, 30);
        eng::Sprite* over = eng::Sprite::create(red);
        over->setScale(3);
        over->setPosition(36, 34);
        s->addChild(under);
        s->addChild(over);
        draw(s);
        c.change(over, under);
        expectPartialEqualsWhole(s, c.name);
    }
}

TEST(DamageRegion, MergesTouchingRectanglesAndBecomesWholePastAShare) {
    const eng::PixelRect screen{0, 0, 100, 100};
    struct Case {
        const char* name;
        std::vector<eng::PixelRect> added;
        std::size_t rects;
        bool whole;
    };
    const Case cases[] = {
        {"apart", {{0, 0, 10, 10}, {50, 50, 10, 10}}, 2, false},
        {"overlapping", {{0, 0, 10, 10}, {5, 5, 10, 10}}, 1, false},
        {"sharing an edge", {{0, 0, 10, 10}, {10, 0, 10, 10}}, 1, false},
        {"more than four",
         {{0, 0, 5, 5}, {20, 0, 5, 5}, {40, 0, 5, 5}, {60, 0, 5, 5}, {80, 0, 5, 5}},
         4,
         false},
        {"past the share", {{0, 0, 100, 50}, {0, 60, 100, 20}}, 1, true},
        {"outside the screen", {{200, 200, 10, 10}}, 0, false},
    };
    for (const Case& c : cases) {
        eng::DamageRegion region(screen);
        for (const auto& r : c.added) region.add(r);
        EXPECT_EQ(region.rects().size(), c.rects) << c.name;
        EXPECT_EQ(region.isWhole(), c.whole) << c.name;
        // Whatever was added is inside the region.
        for (const auto& r : c.added) {
            eng::PixelRect inside = r.clipped(screen);
            if (inside.empty()) continue;
            bool covered = false;
            for (const auto& have : region.rects()) covered |= inside.clipped(have) == inside;
            EXPECT_TRUE(covered) << c.name;
        }
    }
}

}  // namespace
}  // namespace pixels
