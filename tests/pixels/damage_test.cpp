// Drawing only what changed, on small scenes: what counts as a change, that whatever goes away
// leaves no ghost, and how damaged rectangles are merged.
#include "engine/render/damage.h"

#include <cmath>
#include <cstdint>

#include "engine/image/texture_cache.h"
#include "engine/scene/interval_actions.h"
#include "engine/scene/particle_system.h"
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

// A window of a few dozen cells, so that a change is drawn in part.
// A clear 40x40 picture but for an opaque white square of 4x4 pixels from (at, at).
eng::Image clearWithDot(int at) {
    eng::Image dot;
    dot.width = dot.height = 40;
    dot.rgba.assign(40 * 40 * 4, 0);
    for (int y = at; y < at + 4; ++y)
        for (int x = at; x < at + 4; ++x)
            std::fill_n(&dot.rgba[(static_cast<std::size_t>(y) * 40 + x) * 4], 4, 255);
    return dot;
}

class PartialFrames : public PixelTest {
  protected:
    PartialFrames() {
        width_ = 480;
        height_ = 320;
    }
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

// A sprite given a picture made in memory just after its own was let go: the new one is often made
// at the same address, with the same size and version, and must still count as another picture
// (a label whose text changes does this).
TEST_F(PartialFrames, APictureMadeWhereALetGoOneWasIsAnother) {
    auto solid = [](Rgba c) {
        eng::Image image;
        image.width = image.height = 8;
        const auto channel = [](int v) { return static_cast<std::uint8_t>(v); };
        const std::uint8_t texel[4] = {channel(c.r), channel(c.g), channel(c.b), 255};
        for (int i = 0; i < 64; ++i) image.rgba.insert(image.rgba.end(), texel, texel + 4);
        return eng::RefPtr<eng::Texture>::adopt(eng::Texture::fromImage(std::move(image)));
    };
    eng::Scene* s = scene();
    eng::Sprite* sprite = eng::Sprite::createWithTexture(solid(kRed).get());
    sprite->setScale(3);
    sprite->setPosition(36, 34);
    s->addChild(sprite);
    draw(s);
    sprite->setTexture(eng::TextureCache::instance().get(picture("blue.png", 8, 8, kBlue)));
    sprite->setTexture(solid(kGreen).get());
    expectPartialEqualsWhole(s, "a picture made where the old one was");
}

// A picture that is clear but for a small opaque square, magnified so that filtering spreads the
// square over several pixels, is moved by fractions of a pixel towards a cell's edge: what the
// square left behind and where it now shows, with the filtered fringe, is drawn again.
TEST_F(PartialFrames, AClearPictureWithAnOpaqueDotLeavesNoFringe) {
    ASSERT_TRUE(eng::writePng((assets_ / "dot.png").string(), clearWithDot(20)));
    eng::Scene* s = scene();
    eng::Sprite* sprite = eng::Sprite::create("dot.png");
    sprite->setAnchorPoint({0, 0});
    sprite->setScale(4);
    // The square's right edge just short of x = 2 cells, where the next column of cells starts.
    const float left = 2 * eng::DamageRegion::kCell - 1 - 24 * 4;
    sprite->setPosition(left, 40);
    s->addChild(sprite);
    draw(s);
    for (int f = 1; f <= 12; ++f) {
        sprite->setPosition(left + 0.35f * static_cast<float>(f),
                            40 + 0.2f * static_cast<float>(f));
        expectPartialEqualsWhole(s, ("the dot moved " + std::to_string(f) + " times").c_str());
    }
}

// Emitters draw a quad for each particle, all moving at once, some dying and some being born each
// frame: every frame drawn in part is the whole frame.
TEST_F(PartialFrames, EmittersLeaveNoParticleBehind) {
    eng::Image puff;
    puff.width = puff.height = 32;
    puff.rgba.assign(32 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // A soft disc: clear corners, a faint rim, an opaque middle.
            const float d =
                std::hypot(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f);
            const auto a = static_cast<std::uint8_t>(std::clamp(255 - (d - 8) * 32, 0.0f, 255.0f));
            std::fill_n(&puff.rgba[(static_cast<std::size_t>(y) * 32 + x) * 4], 4, a);
        }
    ASSERT_TRUE(eng::writePng((assets_ / "puff.png").string(), puff));
    for (auto preset :
         {eng::ParticleSystem::Preset::Fireworks, eng::ParticleSystem::Preset::Smoke}) {
        eng::Scene* s = scene();
        eng::Sprite* under = eng::Sprite::create(picture("blue.png", 8, 8, kBlue));
        under->setScale(30);
        under->setPosition(240, 160);
        s->addChild(under);
        eng::ParticleSystem* emitter = eng::ParticleSystem::create(preset);
        emitter->setTexture(eng::TextureCache::instance().get("puff.png"));
        emitter->setPosition(240, 40);
        emitter->setScale(preset == eng::ParticleSystem::Preset::Fireworks ? 0.25f : 0.6f);
        // Short lives, so that particles die within the test.
        emitter->setDuration(1.5);
        s->addChild(emitter);
        draw(s);
        const char* name = preset == eng::ParticleSystem::Preset::Fireworks ? "fireworks" : "smoke";
        for (int f = 1; f <= 150; ++f) {
            emitter->update(1.0f / 60);
            if (emitter->particleCount() == 0) continue;
            if (f % 3) {
                renderer_->renderFrame(s, nullptr);
                continue;
            }
            expectPartialEqualsWhole(s,
                                     (std::string(name) + ", frame " + std::to_string(f)).c_str());
            if (HasFailure()) return;
        }
    }
}

// A pass over a damaged rectangle sends only the draw calls that show in it: of a run of many
// small quads, the calls of the quads that reach in; of a picture clear but for a dot, nothing
// unless the dot is there. Where an opaque picture covers the rectangle the clear is left out,
// and where it covers only part the rest is cleared: the pixels are the whole frame's.
TEST_F(PartialFrames, APassSendsOnlyWhatShowsInIt) {
    eng::TextureCache& cache = eng::TextureCache::instance();
    eng::Texture* background = cache.get(picture("blue.png", 8, 8, kBlue));
    eng::Texture* spark = cache.get(picture("red.png", 8, 8, kRed));
    ASSERT_TRUE(eng::writePng((assets_ / "dot.png").string(), clearWithDot(18)));
    eng::Texture* dotted = cache.get("dot.png");
    auto quad = [](eng::DrawList& list, eng::Texture* t, float x, float y, float w, float h) {
        const eng::QuadVertex corners[4] = {
            {x, y, 0, 1}, {x + w, y, 1, 1}, {x, y + h, 0, 0}, {x + w, y + h, 1, 0}};
        list.addQuad(t, eng::BlendMode::Premultiplied, corners);
    };
    // The opaque background over the left half, 64 sparks in one run on an 8 x 8 grid (the one
    // `moved` a little), the dot in the middle of a picture as big as the window.
    auto frame = [&](int moved) {
        eng::DrawList list;
        quad(list, background, 0, 0, 240, 320);
        for (int i = 0; i < 64; ++i) {
            const float shift = i == moved ? 3.0f : 0.0f;
            quad(list, spark, 30 + 60 * static_cast<float>(i % 8) + shift,
                 20 + 40 * static_cast<float>(i / 8) + shift, 8, 8);
        }
        quad(list, dotted, 0, 0, 480, 320);
        return list;
    };
    struct Case {
        const char* name;
        int spark;
        eng::PixelRect rect;
        std::size_t quads;  // the background's, the sparks' calls' and the dotted picture's
    };
    const Case cases[] = {
        {"under the background", 0, {0, 0, 64, 64}, 1 + 16},
        {"across the background's edge", 4, {224, 0, 64, 64}, 1 + 16},
        {"right of the background", 7, {448, 0, 32, 64}, 16},
        {"over the dot", 36, {224, 168, 64, 32}, 1 + 16 + 1},
    };
    for (const Case& c : cases) {
        const eng::DrawList before = frame(-1), after = frame(c.spark);
        renderer_->drawToScreen(before);
        renderer_->drawToScreen(after, {c.rect});
        EXPECT_EQ(renderer_->lastFrameStats().quads, c.quads) << c.name;
        Frame partial{gl_->readPixels()};
        renderer_->drawToScreen(after);
        Frame whole{gl_->readPixels()};
        EXPECT_EQ(partial.maxDifference(whole), 0) << c.name;
    }
}

// What one frame's quads, one node's each, look like to the tracker.
struct TrackedQuad {
    unsigned long long node;
    float x, y, size;
    eng::Texture* texture = nullptr;
};

eng::DrawList listOf(const std::vector<TrackedQuad>& quads) {
    eng::DrawList list;
    list.setRecordsSpans(true);
    for (std::size_t i = 0; i < quads.size();) {
        std::size_t first = list.quadCount();
        const unsigned long long node = quads[i].node;
        for (; i < quads.size() && quads[i].node == node; ++i) {
            const TrackedQuad& q = quads[i];
            const eng::QuadVertex corners[4] = {{q.x, q.y, 0, 1},
                                                {q.x + q.size, q.y, 1, 1},
                                                {q.x, q.y + q.size, 0, 0},
                                                {q.x + q.size, q.y + q.size, 1, 0}};
            list.addQuad(q.texture, eng::BlendMode::Premultiplied, corners);
        }
        list.addSpan(node, first);
    }
    return list;
}

bool covers(const eng::DamageRegion& region, eng::PixelRect box) {
    box = box.clipped(region.bounds());
    long long inside = 0;
    for (const auto& r : region.rects()) inside += box.clipped(r).area();
    return inside == box.area();
}

// A node that draws many quads (an emitter) is damaged where its quads were and are, quad by
// quad, not over the box around them all; and only a picture's visible part counts.
TEST(DamageTracker, DamagesEachQuadWhereItsPictureShows) {
    const eng::PixelRect screen{0, 0, 1280, 800};
    const long long cell =
        static_cast<long long>(eng::DamageRegion::kCell) * eng::DamageRegion::kCell;
    eng::DamageTracker tracker;
    tracker.setMapping(screen, 1, 1);
    // Node 1: two small quads at opposite corners of the screen; node 2 stands still between.
    std::vector<TrackedQuad> frame = {{1, 20, 20, 10}, {1, 1200, 700, 10}, {2, 600, 400, 10}};
    EXPECT_TRUE(tracker.compare(listOf(frame)).isWhole()) << "the first frame";
    EXPECT_TRUE(tracker.compare(listOf(frame)).empty()) << "nothing changed";

    frame[0].x += 1;
    frame[1].x += 1;
    eng::DamageRegion both = tracker.compare(listOf(frame));
    EXPECT_TRUE(covers(both, {19, 19, 13, 12}) && covers(both, {1199, 699, 13, 12}));
    EXPECT_LE(both.area(), 2 * 4 * cell) << "both quads moved";
    EXPECT_FALSE(covers(both, {600, 400, 10, 10})) << "the box between them is not redrawn";

    frame[1].y -= 300;
    eng::DamageRegion one = tracker.compare(listOf(frame));
    EXPECT_TRUE(covers(one, {1199, 699, 13, 12}) && covers(one, {1199, 399, 13, 12}));
    EXPECT_FALSE(covers(one, {19, 19, 13, 12})) << "the quad that stayed is not redrawn";

    // The node's last quad goes: its place is drawn again, the quad before it stays.
    frame.erase(frame.begin() + 1);
    eng::DamageRegion gone = tracker.compare(listOf(frame));
    EXPECT_TRUE(covers(gone, {1199, 399, 13, 12})) << "the quad that went leaves its place";
    EXPECT_FALSE(covers(gone, {19, 19, 13, 12})) << "the quad before it did not change";

    // A picture clear but for its upper left eighth, drawn 512 points wide, moved by a point.
    eng::Image corner;
    corner.width = corner.height = 256;
    corner.rgba.assign(256 * 256 * 4, 0);
    for (int y = 0; y < 32; ++y)
        std::fill_n(&corner.rgba[static_cast<std::size_t>(y) * 256 * 4], 32 * 4, 255);
    eng::RefPtr<eng::Texture> picture(eng::Texture::fromImage(corner));
    picture->release();  // the handle holds the only reference
    std::vector<TrackedQuad> big = {{3, 100, 100, 512, picture.get()}};
    tracker.compare(listOf(big));
    big[0].x += 1;
    eng::DamageRegion shown = tracker.compare(listOf(big));
    // The opaque corner is the quad's upper left 64 × 64 points.
    EXPECT_TRUE(covers(shown, {99, 100 + 512 - 65, 67, 66}));
    const long long reach = 64 + 2 * eng::DamageRegion::kCell;
    EXPECT_LE(shown.area(), reach * reach) << "only where the picture shows";
}

TEST(DamageRegion, GathersCellsIntoRectanglesThatPayForTheirPass) {
    const eng::PixelRect screen{0, 0, 1280, 800};
    const int c = eng::DamageRegion::kCell;
    const int top = (800 - 1) / c * c;  // the last row of cells, cut by the screen's edge
    std::vector<eng::PixelRect> scattered;
    for (int y = 0; y < 800; y += 4 * c)
        for (int x = 0; x < 1280; x += 4 * c) scattered.push_back({x + 3, y + 3, 4, 4});
    struct Case {
        const char* name;
        std::vector<eng::PixelRect> added;
        std::vector<eng::PixelRect> rects;  // expected, when given
        bool whole;
    };
    const Case cases[] = {
        {"inside one cell", {{10, 10, 20, 20}}, {{0, 0, c, c}}, false},
        {"across four cells", {{c - 5, c - 5, 10, 10}}, {{0, 0, 2 * c, 2 * c}}, false},
        {"in neighbouring cells", {{0, 0, 10, 10}, {c, 0, 10, 10}}, {{0, 0, 2 * c, c}}, false},
        {"at opposite corners",
         {{0, 0, 10, 10}, {1270, 790, 10, 10}},
         {{0, 0, c, c}, {1280 - c, top, c, 800 - top}},
         false},
        {"scattered over the screen", scattered, {}, false},
        {"past the share", {{0, 0, 1280, 500}, {0, 600, 1280, 150}}, {}, true},
        {"outside the screen", {{2000, 2000, 10, 10}}, {}, false},
    };
    for (const Case& k : cases) {
        eng::DamageRegion region(screen);
        for (const auto& r : k.added) region.add(r);
        EXPECT_EQ(region.isWhole(), k.whole) << k.name;
        if (!k.rects.empty()) {
            EXPECT_EQ(region.rects(), k.rects) << k.name;
        }
        EXPECT_LE(region.rects().size(), eng::DamageRegion::kMaxRects) << k.name;
        const auto rects = region.rects();
        for (std::size_t a = 0; a < rects.size(); ++a) {
            EXPECT_EQ(rects[a].clipped(screen), rects[a]) << k.name << ": inside the screen";
            for (std::size_t b = a + 1; b < rects.size(); ++b)
                EXPECT_FALSE(rects[a].intersects(rects[b])) << k.name << ": no pixel drawn twice";
        }
        for (const auto& r : k.added) EXPECT_TRUE(covers(region, r)) << k.name;
        // Another region of the same screen brings its cells along.
        eng::DamageRegion other(screen);
        other.add({640, 400, 4, 4});
        region.add(other);
        EXPECT_TRUE(covers(region, {640, 400, 4, 4})) << k.name;
    }

    // A screen letterboxed inside its framebuffer: cells keep to the framebuffer's grid.
    const eng::PixelRect boxed{100, 50, 1000, 700};
    const int line = (100 / c + 1) * c, lineAbove = (50 / c + 1) * c;
    eng::DamageRegion region(boxed);
    region.add({line + 2, 52, 10, 10});
    const std::vector<eng::PixelRect> expected = {{line, 50, c, lineAbove - 50}};
    EXPECT_EQ(region.rects(), expected);
}

}  // namespace
}  // namespace pixels
