// Pictures on the GPU as memory follows the reader: opaque pictures held as RGB look exactly like
// their RGBA twins, a re-created surface reloads what the cache holds from the files, and the
// pictures of the next screen go up ahead in bands within the frame budget, each byte once, and
// a picture is refused by the texture size the context reports.
#include <GLES2/gl2.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/core/asset_path.h"
#include "engine/image/decode_worker.h"
#include "engine/image/texture_cache.h"
#include "pixel_fixture.h"

namespace pixels {
namespace {

// Opaque noise, so every texel matters.
eng::Image opaqueNoise(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    eng::Image image{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h * 4)};
    for (size_t i = 0; i < image.rgba.size(); ++i)
        image.rgba[i] = i % 4 == 3 ? 255 : random() & 0xff;
    return image;
}

// A sprite covering the whole window with `texture`.
eng::Sprite* fullWindow(eng::Texture* texture) {
    const eng::Size window = eng::Director::instance().winSize();
    eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
    sprite->setAnchorPoint({0, 0});
    sprite->setScaleX(window.width / texture->size().width);
    sprite->setScaleY(window.height / texture->size().height);
    return sprite;
}

// Until the decode worker has nothing left to do (it is fast; the bound only stops a hung test).
void waitForTheWorker() {
    for (int i = 0; i < 2000 && eng::DecodeWorker::instance().pending() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(eng::DecodeWorker::instance().pending(), 0u);
}

class TextureMemoryTest : public PixelTest {
  protected:
    void TearDown() override {
        eng::TextureCache::instance().setBudget(eng::TextureCache::kDefaultBudget);
        PixelTest::TearDown();
    }
    std::string writeOpaque(const std::string& name, const eng::Image& image) {
        EXPECT_TRUE(eng::writePng((assets_ / name).string(), image));
        return name;
    }
};

TEST_F(TextureMemoryTest, AnOpaquePictureHeldAsRgbDrawsExactlyLikeItsRgbaTwin) {
    const eng::Image noise = opaqueNoise(40, 30, 5);
    eng::Texture* fromFile = eng::TextureCache::instance().get(writeOpaque("noise.png", noise));
    EXPECT_EQ(fromFile->image().channels, 3);
    EXPECT_EQ(eng::withAlpha(fromFile->image()).rgba, noise.rgba);
    eng::RefPtr<eng::Texture> rgba =
        eng::RefPtr<eng::Texture>::adopt(eng::Texture::fromImage(noise));

    for (int opacity : {255, 128}) {
        SCOPED_TRACE(opacity);
        Frame frames[2];
        eng::Texture* textures[2] = {fromFile, rgba.get()};
        for (int i = 0; i < 2; ++i) {
            eng::Scene* s = scene();
            eng::Sprite* sprite = fullWindow(textures[i]);
            sprite->setOpacity(static_cast<std::uint8_t>(opacity));
            s->addChild(sprite);
            frames[i] = draw(s);
        }
        EXPECT_EQ(frames[0].maxDifference(frames[1]), 0);
    }
    // A quarter less on the GPU, and nothing left in memory.
    EXPECT_EQ(fromFile->gpu->bytes, 40u * 30u * 3u);
    EXPECT_EQ(rgba->gpu->bytes, 40u * 30u * 4u);
    EXPECT_FALSE(fromFile->hasImage());
}

TEST_F(TextureMemoryTest, ARecreatedSurfaceReloadsExactlyWhatTheCacheHoldsFromTheFiles) {
    eng::TextureCache& cache = eng::TextureCache::instance();
    cache.setBudget(0);
    eng::RefPtr<eng::Scene> s(scene());
    s->addChild(fullWindow(cache.get(picture("kept.png", 8, 8, {255, 0, 0}))));
    {
        eng::Scene* other = scene();
        other->addChild(eng::Sprite::create(picture("gone.png", 8, 8, {0, 255, 0})));
        draw(other);
    }
    EXPECT_EQ(draw(s.get()).at(80, 60).r, 255);
    eng::AutoreleasePool::instance().drain();  // the other scene and its sprite go
    cache.evictUnused();
    ASSERT_EQ(cache.find("gone.png"), nullptr);
    ASSERT_NE(cache.find("kept.png"), nullptr);
    EXPECT_FALSE(cache.find("kept.png")->hasImage()) << "no CPU copy is kept for a reload";

    // The file changes behind the cache: a reload that shows the new pixels read the file.
    picture("kept.png", 8, 8, {0, 0, 255});
    const int uploadsBefore = renderer_->lastFrameStats().uploads;
    renderer_->invalidateState();
    renderer_->reloadShaders();
    renderer_->reinitPrimitives();
    renderer_->reloadTextures();
    renderer_->restoreDefaults();
    EXPECT_EQ(renderer_->lastFrameStats().uploads - uploadsBefore, 1)
        << "the one picture the cache holds";
    std::size_t held = 0;
    cache.forEach([&](eng::Texture& t) { held += t.gpu ? 1 : 0; });
    EXPECT_EQ(held, 1u);
    EXPECT_EQ(cache.figures().count, 1u);
    EXPECT_EQ(cache.figures().bytes, 8u * 8u * 3u);
    Frame after = draw(s.get());
    EXPECT_EQ(renderer_->lastFrameStats().uploads, 0) << "reloaded before the frame, not in it";
    Rgba c = after.at(80, 60);
    EXPECT_EQ(c.r, 0);
    EXPECT_EQ(c.b, 255);
}

TEST_F(TextureMemoryTest, PicturesAreMeasuredAgainstTheTextureSizeTheContextReports) {
    GLint reported = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &reported);
    ASSERT_GT(reported, 0);
    EXPECT_EQ(eng::Texture::sideLimit(), reported);
    if (reported <= eng::Texture::kSafeSideLimit) GTEST_SKIP() << "takes no more than the default";
    // Wider than the default allows: the context's word holds.
    const std::string name = picture("wide.png", eng::Texture::kSafeSideLimit + 1, 1, {0, 0, 255});
    eng::Texture* texture = eng::TextureCache::instance().get(name);
    EXPECT_FALSE(texture->isPlaceholder());
    eng::Scene* s = scene();
    s->addChild(fullWindow(texture));
    const Rgba centre = draw(s).at(kWidth / 2, kHeight / 2);
    EXPECT_EQ(centre.r, 0);
    EXPECT_EQ(centre.b, 255);
}

// The director shows `here`; the screen one step away shows a large picture. Once it is up, the
// turn to it uploads nothing, and every byte of it went up once.
TEST_F(TextureMemoryTest, PicturesAheadGoUpInBandsWithinTheBudgetAndNeverTwice) {
    const eng::Image big = opaqueNoise(200, 150, 9);  // 90,000 bytes as RGB, 600 a row
    writeOpaque("big.png", big);
    picture("here.png", 4, 4, {255, 0, 0});
    constexpr std::size_t kBudget = 20000;
    renderer_->setUploadBudget(kBudget);
    eng::Director& director = eng::Director::instance();
    director.setRenderer(renderer_.get());
    auto nextScreen = [] {
        eng::Scene* s = eng::Scene::create();
        s->addChild(fullWindow(eng::TextureCache::instance().get("big.png")));
        return s;
    };
    struct Case {
        const char* name;
        int framesBeforeTurn;  // 1: the turn finds the picture only partly up
    };
    for (const Case& c : {Case{"all up", 12}, Case{"partly up", 2}}) {
        SCOPED_TRACE(c.name);
        eng::TextureCache::instance().clear();
        director.reset();
        director.setWinSize({kWidth, kHeight});
        director.setRenderer(renderer_.get());
        director.setNeighbourBuilder([&](const eng::Scene&) {
            return eng::Director::UnseenBuilds{[&] { return nextScreen(); }};
        });
        eng::Scene* here = eng::Scene::create();
        here->addChild(fullWindow(eng::TextureCache::instance().get("here.png")));
        director.runWithScene(here);
        director.mainLoop(1.0 / 60);  // draws `here`
        director.mainLoop(1.0 / 60);  // builds the next screen unseen: its picture is asked for
        waitForTheWorker();
        std::size_t bytes = 0;
        int uploads = 0;
        for (int i = 0; i < c.framesBeforeTurn; ++i) {
            director.mainLoop(1.0 / 60);
            const eng::FrameStats& stats = renderer_->lastFrameStats();
            EXPECT_LE(stats.uploadedBytes, kBudget);
            bytes += stats.uploadedBytes;
            uploads += stats.uploads;
        }
        eng::Texture* ahead = eng::TextureCache::instance().find("big.png");
        ASSERT_NE(ahead, nullptr);
        const bool wasUp = ahead->gpu && !ahead->hasImage();
        EXPECT_EQ(wasUp, c.framesBeforeTurn >= 5) << "90,000 bytes at 20,000 a frame: five frames";

        director.replaceScene(nextScreen(), eng::TransitionRequest::pageTurn(0.25, false));
        int turnUploads = 0;
        for (int i = 0; i < 20; ++i) {
            director.mainLoop(1.0 / 60);
            bytes += renderer_->lastFrameStats().uploadedBytes;
            turnUploads += renderer_->lastFrameStats().uploads;
        }
        uploads += turnUploads;
        EXPECT_EQ(turnUploads, wasUp ? 0 : 1);
        EXPECT_EQ(uploads, 1);
        EXPECT_EQ(bytes, 200u * 150u * 3u) << "every row once";
        // The bands make the picture exactly: read back at the texel centres of a 1:1 draw.
        eng::Scene* check = scene();
        eng::Sprite* plain = eng::Sprite::createWithTexture(ahead);
        plain->setAnchorPoint({0, 0});
        check->addChild(plain);
        eng::Image drawn = draw(check).image;
        for (int y : {0, 37, 119})
            for (int x : {0, 81, 159}) {
                const std::uint8_t* want =
                    &big.rgba[(static_cast<size_t>(150 - kHeight + y) * 200 + x) * 4];
                const std::uint8_t* got = &drawn.rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
                EXPECT_EQ(std::vector<int>(got, got + 3), std::vector<int>(want, want + 3))
                    << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace pixels
