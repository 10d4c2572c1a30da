// The renderer's bookkeeping: a texture bound once per run, nothing uploaded twice, GPU copies
// freed with their textures, letterboxing, the reload hooks after a lost context, the GL state a
// host leaves between frames, page-turn targets GL refuses, and turns made ready ahead.
#include <GLES2/gl2.h>

#include <filesystem>

#include "engine/image/decode_worker.h"
#include "engine/image/texture_cache.h"
#include "engine/scene/interval_actions.h"
#include "engine/scene/label.h"
#include "engine/scene/particle_system.h"
#include "pixel_fixture.h"

namespace pixels {
namespace {

constexpr Rgba kRed{255, 0, 0}, kBlue{0, 0, 255};

// Each run of one picture binds it once and goes to GL in calls of kQuadsPerCall quads.
TEST_F(PixelTest, OneBindPerRunInCallsOfAFewQuads) {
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
        int runs;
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
        eng::DrawList list;
        eng::GlRenderer::collect(s, list);
        int calls = 0;
        for (const eng::DrawCommand& run : list.commands())
            calls += static_cast<int>((run.quadCount + eng::GlRenderer::kQuadsPerCall - 1) /
                                      eng::GlRenderer::kQuadsPerCall);
        EXPECT_EQ(stats.textureChanges, c.runs) << c.name;
        EXPECT_EQ(static_cast<int>(list.commands().size()), c.runs) << c.name;
        EXPECT_EQ(stats.drawCalls, calls) << c.name;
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
    EXPECT_EQ(renderer_->lastFrameStats().drawCalls,
              static_cast<int>((n + eng::GlRenderer::kQuadsPerCall - 1) /
                               eng::GlRenderer::kQuadsPerCall));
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
    // The cache lets go when no node uses it any more (and the budget keeps none).
    eng::TextureCache::instance().setBudget(0);
    eng::TextureCache::instance().evictUnused();
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    sprite->removeFromParent();
    eng::AutoreleasePool::instance().drain();
    eng::TextureCache::instance().evictUnused();
    eng::TextureCache::instance().setBudget(eng::TextureCache::kDefaultBudget);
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
    // Opaque, so held as RGB: its rows of 15 bytes go up again into a context of default state.
    eng::Sprite* odd = eng::Sprite::create(picture("odd.png", 5, 3, kRed, kBlue));
    odd->setScale(8);
    odd->setPosition(110, 40);
    s->addChild(odd);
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

// What a host that draws its own things between frames (an overlay, a recorder) may leave behind:
// its program, buffers and attribute arrays, another texture unit, a pixel alignment that skews
// odd rows, a scissor and viewport, other blending, culling with the other winding, depth and
// stencil tests that pass nothing, a colour mask.
class HostState {
  public:
    HostState() {
        const char* vs = "attribute vec4 p; void main() { gl_Position = p; }";
        const char* fs = "precision mediump float; void main() { gl_FragColor = vec4(1.0); }";
        program_ = glCreateProgram();
        for (auto [kind, source] : {std::pair{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
            GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program_, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program_);
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        const float junk[64] = {};
        glBufferData(GL_ARRAY_BUFFER, sizeof junk, junk, GL_STATIC_DRAW);
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        const std::uint8_t green[4] = {0, 255, 0, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
    }
    ~HostState() {
        glDeleteProgram(program_);
        glDeleteBuffers(1, &buffer_);
        glDeleteTextures(1, &texture_);
    }
    void scramble() const {
        glUseProgram(program_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer_);
        GLint attributes = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
        for (GLint i = 0; i < attributes; ++i) {
            glEnableVertexAttribArray(static_cast<GLuint>(i));
            glVertexAttribPointer(static_cast<GLuint>(i), 4, GL_FLOAT, GL_FALSE, 0, nullptr);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        glPixelStorei(GL_PACK_ALIGNMENT, 8);
        glEnable(GL_SCISSOR_TEST);
        glScissor(3, 3, 20, 20);
        glViewport(10, 10, 30, 30);
        glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
        glFrontFace(GL_CW);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_NEVER);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_NEVER, 0, 0);
        glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
        glClearColor(1, 0, 1, 1);
    }

  private:
    GLuint program_ = 0, buffer_ = 0, texture_ = 0;
};

TEST_F(PixelTest, StateAHostLeavesBetweenFramesChangesNoPixel) {
    // An opaque picture goes up as RGB: 5 texels wide, its rows are not 4-byte aligned.
    std::string odd = picture("odd.png", 5, 3, kRed, kBlue);
    std::string veil = picture("veil.png", 8, 8, {255, 255, 255, 128});
    std::string other = picture("other.png", 16, 12, {0, 200, 0});
    auto build = [&] {
        eng::Scene* s = scene();
        eng::Sprite* page = eng::Sprite::create(odd);
        page->setAnchorPoint({0, 0});
        page->setScale(30);
        s->addChild(page);
        eng::Sprite* over = eng::Sprite::create(veil);
        over->setPosition(80, 60);
        over->setScale(6);
        s->addChild(over);
        return s;
    };
    eng::Scene* plain = scene();
    eng::Sprite* back = eng::Sprite::create(other);
    back->setAnchorPoint({0, 0});
    back->setScale(10);
    plain->addChild(back);
    auto turnOf = [&](eng::Scene* from, double progress) {
        return eng::Transition{eng::TransitionRequest::pageTurn(1, false), from, plain, progress};
    };

    eng::Scene* first = build();
    const Frame clean = draw(first);
    const eng::Transition cleanTurn = turnOf(first, 0.4);
    const Frame cleanCurl = draw(plain, &cleanTurn);
    // The same frames again from nothing: every picture goes up again, each frame after a host's
    // drawing.
    eng::TextureCache::instance().clear();
    HostState host;
    eng::Scene* again = build();
    const eng::Transition turn = turnOf(again, 0.4);
    struct Step {
        const char* name;
        eng::Scene* running;
        const eng::Transition* transition;
        const Frame& expected;
    };
    for (const Step& step :
         {Step{"uploads", again, nullptr, clean}, Step{"drawn again", again, nullptr, clean},
          Step{"a page turn", plain, &turn, cleanCurl}}) {
        host.scramble();
        EXPECT_EQ(draw(step.running, step.transition), step.expected) << step.name;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << step.name;
    }
}

class TurnTargets : public PixelTest {
  protected:
    // A scene covered by a picture of one colour.
    eng::Scene* pageOf(const std::string& name, Rgba colour) {
        eng::Scene* s = scene();
        eng::Sprite* page = eng::Sprite::create(picture(name, 16, 12, colour));
        page->setAnchorPoint({0, 0});
        page->setScale(10);
        s->addChild(page);
        return s;
    }
};

// GL may refuse a page turn's offscreen target (no memory for it, a size it cannot draw into):
// every frame of every turn then shows its pages without the curl, never an incomplete target's
// black.
TEST_F(TurnTargets, RefusedTurnTargetsFallBackOnEveryFrameOfEveryTurn) {
    renderer_->refuseTargetsForTest(true);
    eng::Scene* red = pageOf("red.png", kRed);
    eng::Scene* blue = pageOf("blue.png", kBlue);
    const Frame redFrame = draw(red), blueFrame = draw(blue);
    // Forth and back again, as a reader turns.
    for (auto [from, to] : {std::pair{red, blue}, std::pair{blue, red}}) {
        for (double progress : {0.2, 0.4, 0.6, 0.8}) {
            SCOPED_TRACE(testing::Message()
                         << (from == red ? "forth" : "back") << " at " << progress);
            eng::Transition turn{eng::TransitionRequest::pageTurn(1, from == blue), from, to,
                                 progress};
            EXPECT_EQ(draw(to, &turn), progress < 0.5 ? (from == red ? redFrame : blueFrame)
                                                      : (to == red ? redFrame : blueFrame));
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
}

// The first page turn of a process makes its targets and runs its shaders for the first time, and
// the first frame of a screen draws its pictures for the first time, which makes them the slowest
// frames of the book; a screen that waits does that instead, on a tick with nothing to upload, so
// the turn itself makes nothing. The host ticks for each picture ahead until it is up, the last
// one decoded too.
TEST_F(TurnTargets, APageTurnIsMadeReadyWhileTheScreenWaits) {
    eng::Scene* red = pageOf("red.png", kRed);
    eng::Scene* blue = pageOf("blue.png", kBlue);
    draw(red);
    // The next screen's picture, decoded ahead, goes up on the next tick; that one is busy too.
    eng::TextureCache::instance().lookAhead({eng::TextureCache::instance().find("blue.png")});
    eng::DecodeWorker::instance().waitUntilIdle();
    // Decoded and not taken from the worker yet, it is still work for the host to tick for.
    EXPECT_TRUE(renderer_->hasUploadsAhead());
    renderer_->uploadAhead();
    EXPECT_GT(renderer_->lastFrameStats().uploads, 0);
    EXPECT_FALSE(renderer_->hasUploadsAhead());
    EXPECT_FALSE(renderer_->turnPrepared());
    // The next idle tick makes the turn ready and draws the new picture once, unseen.
    renderer_->uploadAhead();
    EXPECT_TRUE(renderer_->turnPrepared());
    EXPECT_TRUE(renderer_->lastFrameStats().turnPrepared);
    EXPECT_EQ(renderer_->lastFrameStats().targetsMade, 2);
    EXPECT_EQ(renderer_->lastFrameStats().picturesPrepared, 1);
    renderer_->uploadAhead();
    EXPECT_FALSE(renderer_->lastFrameStats().turnPrepared) << "once is enough";
    EXPECT_EQ(renderer_->lastFrameStats().picturesPrepared, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    auto turnFrame = [&] {
        eng::Transition turn{eng::TransitionRequest::pageTurn(1, false), red, blue, 0.01};
        Frame frame = draw(blue, &turn);
        EXPECT_EQ(renderer_->lastFrameStats().targetsMade, 0) << "the turn made its targets";
        return frame;
    };
    // The turn's first frame; its preparation drew nothing the reader sees.
    Frame start = turnFrame();
    EXPECT_GT(start.boxOf(kRed).count, kWidth * kHeight * 9 / 10);

    // A new surface size (a rotation) and a lost context each undo it; a drawn frame with nothing
    // to upload makes it ready again.
    renderer_->setViewport(0, 0, kWidth / 2, kHeight / 2);
    draw(red);
    EXPECT_TRUE(renderer_->turnPrepared());
    EXPECT_EQ(renderer_->lastFrameStats().targetsMade, 2);
    turnFrame();
    renderer_->invalidateState();
    renderer_->reloadShaders();
    renderer_->reinitPrimitives();
    renderer_->reloadTextures();
    renderer_->restoreDefaults();
    EXPECT_FALSE(renderer_->turnPrepared());
    draw(red);
    EXPECT_TRUE(renderer_->turnPrepared());
    turnFrame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A page that moves all along has every frame drawn and no idle tick: it stays in the texture its
// turn brought it into, so the next turn's first frame draws again only what moved since, not
// the whole page, and shows it where it is now.
TEST_F(TurnTargets, ATurnFromAPageThatMovedAllAlongRedrawsOnlyWhatMoved) {
    eng::Scene* red = pageOf("red.png", kRed);
    eng::Scene* blue = pageOf("blue.png", kBlue);
    eng::Sprite* dot = eng::Sprite::create(picture("dot.png", 4, 4, kRed));
    dot->setAnchorPoint({0, 0});
    blue->addChild(dot);
    draw(red);
    renderer_->uploadAhead();  // the turn made ready, as while the title waits
    ASSERT_TRUE(renderer_->turnPrepared());
    for (double progress : {0.3, 0.6, 0.9}) {
        eng::Transition turn{eng::TransitionRequest::pageTurn(1, false), red, blue, progress};
        draw(blue, &turn);
    }
    for (int x : {10, 20, 30, 40}) {
        dot->setPosition({static_cast<float>(x), 60});
        draw(blue);
    }
    eng::Transition next{eng::TransitionRequest::pageTurn(1, false), blue, red, 0.01};
    Frame start = draw(red, &next);
    EXPECT_LT(renderer_->lastFrameStats().targetPixels, kWidth * kHeight / 2)
        << "the page drawn whole again";
    Frame::Box moved = start.boxOf(kRed);
    EXPECT_EQ(moved.minX, 40);
    EXPECT_EQ(moved.maxX, 44);
    EXPECT_EQ(moved.count, 16) << "only the dot where it is now, not where it was";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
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
