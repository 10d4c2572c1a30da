// The renderer's bookkeeping: one draw call per texture change, nothing uploaded twice, GPU copies
// freed with their textures, letterboxing, and the reload hooks after a lost context.
#include <GLES2/gl2.h>

#include <filesystem>

#include "engine/action/interval_actions.h"
#include "engine/image/texture_cache.h"
#include "engine/scene/label.h"
#include "engine/scene/particle_system.h"
#include "pixel_fixture.h"

namespace pixels {
namespace {

constexpr Rgba kRed{255, 0, 0}, kBlue{0, 0, 255};

TEST_F(PixelTest, OneDrawCallPerTextureChange) {
    std::string a = picture("a.png", 4, 4, kRed), b = picture("b.png", 4, 4, kBlue);
    std::string spark = picture("spark.png", 8, 8, {255, 255, 255});
    auto add = [](eng::Scene* s, const std::string& pic, int n) {
        for (int i = 0; i < n; ++i) {
            eng::Sprite* sprite = eng::Sprite::create(pic);
            sprite->setPosition(static_cast<float>(i % 160), static_cast<float>(i / 160 % 120));
            s->addChild(sprite);
        }
    };
    struct Case {
        const char* name;
        std::function<void(eng::Scene*)> build;
        int drawCalls;
    };
    const Case cases[] = {
        {"one picture", [&](eng::Scene* s) { add(s, a, 300); }, 1},
        {"alternating",
         [&](eng::Scene* s) {
             for (int i = 0; i < 6; ++i) add(s, i % 2 ? a : b, 3);
         },
         6},
        {"a page's shape",
         [&](eng::Scene* s) {
             add(s, a, 120);
             eng::Label* label = eng::Label::create("text", "fonts/none.ttf", 20);
             s->addChild(label);
             for (int i = 0; i < 4; ++i) {
                 eng::ParticleSystem* fireworks =
                     eng::ParticleSystem::create(eng::ParticleSystem::Preset::Fireworks);
                 fireworks->setTexture(eng::TextureCache::instance().get(spark));
                 fireworks->setPosition(40.0f * i, 10);
                 s->addChild(fireworks);
                 for (int f = 0; f < 30; ++f) fireworks->update(1.0f / 60);
             }
             add(s, b, 80);
         },
         // The emitters share their spark picture: one run for all four.
         4},
    };
    for (const Case& c : cases) {
        eng::Scene* s = scene();
        c.build(s);
        renderer_->renderFrame(s, nullptr);
        const eng::FrameStats& stats = renderer_->lastFrameStats();
        EXPECT_EQ(stats.drawCalls, c.drawCalls) << c.name;
        EXPECT_EQ(stats.drawCalls, stats.textureChanges) << c.name;
        EXPECT_GT(stats.uploads, 0) << c.name;
        // Drawn again, nothing goes to the GPU a second time, and pictures are not read again:
        // the GPU copy is all there is.
        renderer_->renderFrame(s, nullptr);
        EXPECT_EQ(renderer_->lastFrameStats().uploads, 0) << c.name;
        EXPECT_FALSE(eng::TextureCache::instance().get(a)->hasImage()) << c.name;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;
    }
}

// More quads than short indices reach in one call still all land.
TEST_F(PixelTest, VeryLongRunsAreSplitAndAllDrawn) {
    std::string a = picture("a.png", 2, 2, kRed);
    eng::Scene* s = scene();
    const int n = 40000;
    for (int i = 0; i < n; ++i) {
        eng::Sprite* sprite = eng::Sprite::create(a);
        sprite->setAnchorPoint({0, 0});
        // Only the last one lands apart, in the upper right corner.
        sprite->setPosition(i == n - 1 ? 150.0f : 2.0f * (i % 40), i == n - 1 ? 110.0f : 0.0f);
        s->addChild(sprite);
    }
    Frame frame = draw(s);
    EXPECT_EQ(renderer_->lastFrameStats().quads, static_cast<size_t>(n));
    EXPECT_EQ(renderer_->lastFrameStats().drawCalls, 3);
    Rgba corner = frame.at(151, 111);
    EXPECT_EQ(corner.r, 255);
    EXPECT_EQ(frame.at(79, 1).r, 255);
}

TEST_F(PixelTest, ChangedPixelsAreUploadedAgainOnce) {
    eng::Scene* s = scene();
    eng::Label* label = eng::Label::create("one", "fonts/none.ttf", 20);
    s->addChild(label);
    renderer_->renderFrame(s, nullptr);
    EXPECT_EQ(renderer_->lastFrameStats().uploads, 1);
    label->setText("two");
    renderer_->renderFrame(s, nullptr);
    EXPECT_EQ(renderer_->lastFrameStats().uploads, 1);
    renderer_->renderFrame(s, nullptr);
    EXPECT_EQ(renderer_->lastFrameStats().uploads, 0);
}

TEST_F(PixelTest, GpuCopyIsFreedWithItsTexture) {
    eng::Texture* texture = eng::TextureCache::instance().get(picture("a.png", 4, 4, kRed));
    eng::Scene* s = scene();
    eng::Sprite* sprite = eng::Sprite::create("a.png");
    s->addChild(sprite);
    renderer_->renderFrame(s, nullptr);
    GLuint name = renderer_->textureName(*texture);
    ASSERT_EQ(glIsTexture(name), GL_TRUE);
    // The cache lets go when no node uses it any more.
    eng::TextureCache::instance().removeUnused();
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    sprite->removeFromParent();
    eng::AutoreleasePool::instance().drain();
    eng::TextureCache::instance().removeUnused();
    EXPECT_EQ(eng::TextureCache::instance().find("a.png"), nullptr);
    // Its context need not be current when a texture goes, so the name goes with the next frame.
    renderer_->renderFrame(scene(), nullptr);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

TEST_F(PixelTest, LetterboxDrawsTheBookInsideItsViewport) {
    eng::Scene* s = scene();
    eng::Sprite* page = eng::Sprite::create(picture("red.png", 16, 12, kRed));
    page->setAnchorPoint({0, 0});
    page->setScale(10);
    s->addChild(page);
    // The book's 160 × 120 points in an 80 × 60 box, centred in the surface.
    renderer_->setViewport(40, 30, 80, 60);
    Frame inside = draw(s);
    ASSERT_EQ(inside.image.width, 80);
    ASSERT_EQ(inside.image.height, 60);
    EXPECT_EQ(inside.boxOf(kRed).count, 80 * 60);
    std::vector<std::uint8_t> all(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
    int red = 0;
    for (size_t i = 0; i < all.size(); i += 4) red += all[i] > 128;
    EXPECT_EQ(red, 80 * 60);
}

// A frame after the surface was re-created (the context and every GL name gone) and the hooks ran
// in their order looks exactly like the frame before; so does one after the hooks on a live
// context.
TEST_F(PixelTest, ReloadHooksGiveBackTheSameFrame) {
    std::string smoke = picture("puff.png", 8, 8, {200, 200, 200, 160});
    eng::Scene* s = scene();
    eng::Sprite* back = eng::Sprite::create(picture("back.png", 16, 12, kBlue, kRed));
    back->setAnchorPoint({0, 0});
    back->setScale(10);
    s->addChild(back);
    eng::Sprite* missing = eng::Sprite::create("missing.png");
    missing->setScale(0.5f);
    missing->setPosition(40, 40);
    s->addChild(missing);
    eng::Label* label = eng::Label::create("kept", "fonts/none.ttf", 20);
    label->setPosition(100, 90);
    s->addChild(label);
    eng::ParticleSystem* puffs = eng::ParticleSystem::create(eng::ParticleSystem::Preset::Smoke);
    puffs->setTexture(eng::TextureCache::instance().get(smoke));
    puffs->setPosition(120, 30);
    s->addChild(puffs);
    for (int f = 0; f < 120; ++f) puffs->update(1.0f / 60);
    Frame before = draw(s);

    auto hooks = [&] {
        renderer_->invalidateState();
        renderer_->reloadShaders();
        renderer_->reinitPrimitives();
        renderer_->reloadTextures();
        renderer_->restoreDefaults();
    };
    ASSERT_TRUE(gl_->recreate(kWidth, kHeight));
    renderer_->setScreenFramebuffer(gl_->framebuffer());
    hooks();
    Frame after = draw(s);
    EXPECT_EQ(after, before);
    // The cached pictures came back in the hook; only the label's own picture waits for its frame.
    EXPECT_EQ(renderer_->lastFrameStats().uploads, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    hooks();
    EXPECT_EQ(draw(s), before);
}

}  // namespace
}  // namespace pixels

namespace pixels {
namespace {

// The window player draws a frame only when the director says the last one changed: a still
// screen costs one frame, a moving one a frame each step until it stops, a touch that reaches
// nothing none.
TEST_F(PixelTest, IdleScreenDrawsNoNewFrames) {
    eng::Director& director = eng::Director::instance();
    director.setRenderer(renderer_.get());
    director.setDrawsEveryFrame(false);
    eng::Scene* s = eng::Scene::create();
    eng::Sprite* sprite = eng::Sprite::create(picture("red.png", 8, 8, kRed));
    s->addChild(sprite);
    director.runWithScene(s);
    auto framesDrawn = [&](int steps) {
        int drawn = 0;
        for (int i = 0; i < steps; ++i) {
            director.mainLoop(1.0 / 60);
            if (director.lastFrameChanged()) {
                director.drawFrame();
                ++drawn;
            }
        }
        return drawn;
    };
    EXPECT_EQ(framesDrawn(120), 1);
    sprite->runAction(eng::MoveBy::create(0.5, {40, 0}));
    int moving = framesDrawn(120);
    EXPECT_GE(moving, 30);
    EXPECT_LE(moving, 32);
    director.touchBegan({1, {5, 5}});
    EXPECT_EQ(framesDrawn(60), 0);
}

}  // namespace
}  // namespace pixels
