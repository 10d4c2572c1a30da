// The OpenGL ES 2.0 renderer: draws the director's frame, the same code on phones and desktops.
// Every node's quads arrive in one DrawList; they go to the GPU in one vertex buffer per frame and
// a draw call per 16 quads of each run of the same texture and blend. Pictures are uploaded when
// first drawn (and again only when their pixels change), opaque ones as RGB; the pictures of the
// next screens go up ahead, a few rows a frame, once the decode worker has them. Page turns and
// cross-fades draw both scenes into textures first. Make it with a current GLES2 context, hand it
// to Director::setRenderer, and after the context was lost call the reload hooks in the order
// FrameRenderer lists them. A frame can also be drawn in part: planFrame finds what changed since
// the frame the screen's buffer holds (see DamageTracker), drawPlanned redraws only that,
// scissored, with the draw calls whose pictures show in it. Transitions, a new surface or size, and
// unknown buffers are drawn whole. Each frame starts by setting the GL state it relies on, so a
// host may draw its own things between frames; a tick with nothing to upload makes the page turn's
// targets and shaders, and the pictures uploaded ahead, ready before they are first needed.
// Its files: gl_renderer.cpp (GL objects, state, reload hooks), texture_upload.cpp,
// batch_drawing.cpp, transition_drawing.cpp, damage_pass.cpp (a frame drawn in part) and
// prefix_cache.cpp (what the frame's still leading calls leave, kept for frames drawn in part).
// A page turn's textures are drawn in part too, each against what was last drawn into it, and
// only where the frame shows them: the page coming in is drawn as it comes into view. A page that
// stands still is drawn into the outgoing page's texture in an idle tick, so that a turn's first
// frame draws neither page whole.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/image/image.h"
#include "engine/render/damage.h"
#include "engine/render/page_curl.h"
#include "engine/render/still_prefix.h"
#include "engine/scene/director.h"
#include "engine/scene/draw_list.h"

namespace eng {

struct GlLife;
struct GlTexture;

// Figures of the last frame (or tick that drew nothing), for tests and benchmarks.
struct FrameStats {
    std::size_t quads = 0;  // sent to GL (a frame drawn in part counts each pass's)
    int drawCalls = 0;      // every draw call, scene batches and transition passes
    int sceneBatches = 0;   // draw calls that drew scene quads
    int textureChanges =
        0;            // how often the texture changes along the drawing order (the first counts)
    int uploads = 0;  // textures that became complete on the GPU
    std::size_t uploadedBytes = 0;  // pixel bytes sent, pictures needed now and ahead
    long long redrawnPixels = 0;    // pixels of the window's frame drawn again
    int damageRects = 0;            // scissored rectangles drawn, on the screen or a turn's targets
    long long targetPixels = 0;     // pixels of the page-turn targets drawn again (both whole: 2×)
    int targetsMade = 0;            // page-turn targets made or made again at a new size
    bool turnPrepared = false;      // this tick made ready what a page turn draws with
    int picturesPrepared = 0;       // pictures uploaded ahead that this tick drew once, unseen
    int prefixCalls = 0;            // leading draw calls copied from the prefix cache, not drawn
    bool prefixKept = false;        // this frame kept its leading calls' pixels in the prefix cache
};

class GlRenderer : public FrameRenderer {
  public:
    // Needs a current GLES2 context; makes its shaders and buffers at once.
    GlRenderer();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // The drawing surface in pixels; the window's picture fills it unless a viewport is set.
    void setSurfaceSize(int width, int height);
    // Where in the surface the window's picture goes (a letterbox), in pixels from the lower left.
    void setViewport(int x, int y, int width, int height);
    // The framebuffer that stands for the screen: 0 for a window or pbuffer.
    void setScreenFramebuffer(unsigned framebuffer) { screenFramebuffer_ = framebuffer; }
    void setClearColor(float r, float g, float b) {
        clear_[0] = r;
        clear_[1] = g;
        clear_[2] = b;
    }

    // A whole frame, as planFrame with an unknown buffer and drawPlanned.
    void renderFrame(Scene* running, const Transition* transition) override;

    // What the next frame changes (`changes`, empty when nothing did) and what it redraws
    // (`redraw`) into a buffer that holds the frame drawn `bufferAge` frames ago (0: unknown).
    struct FramePlan {
        DamageRegion changes, redraw;
        bool transition = false;
    };
    const FramePlan& planFrame(Scene* running, const Transition* transition, int bufferAge);
    // Draws the planned frame into the screen framebuffer; ages count from this frame on.
    void drawPlanned();
    // Frames drawn so far (buffer ages are counted in them).
    long long framesDrawn() const { return damage_.framesDrawn(); }
    // The next frame is drawn whole (the screen's contents are not the last frame).
    void forgetScreen() { damage_.forget(); }
    // The next page-turn frame draws both its scenes anew into the targets, as far as it shows
    // them (a whole redraw to compare with, a benchmark's figure).
    void forgetTurnTargets() {
        for (Target& t : targets_) t.damage.forget();
        pageFresh_ = false;
    }
    // The batching half of a frame without any GL: the running scene's quads in drawing order.
    static void collect(const Node* root, DrawList& list);
    // A run goes to GL in draw calls of at most this many quads, whole frames and frames drawn in
    // part alike: a scissored pass sends only the calls that reach into it (a cloud of particles
    // spreads over the screen), and each call is the same in both, which the software rasteriser
    // needs to give the same pixels. Calls of 4, 8 and 16 quads timed page 27 at 1280x800
    // alike; 16 keeps a whole frame's calls few.
    static constexpr std::uint32_t kQuadsPerCall = 16;
    // A frame drawn in part keeps, in a texture of the screen's size, the screen as the frame's
    // leading calls leave it once they have stood still (StillPrefix), when those calls draw at
    // least this many screens of pixels: its rectangles are then copied from there, and only the
    // calls after those are drawn. A prefix of the background alone (pages 1 to 14) costs what
    // the copy costs; page 27's background, figure and mouse draw about 2.5 by their boxes, and
    // copied instead they take its frames at 1280x800 from 0.79 of the peer's time to 0.60.
    static constexpr double kPrefixScreens = 1.5;
    // How many leading draw calls the prefix cache holds (0: none), for tests.
    std::size_t prefixCacheCalls() const { return prefix_.calls; }
    // The GL half: clears the screen and draws `list` (a frame of its own in the figures).
    void drawToScreen(const DrawList& list);
    // The same, inside `rects` alone (screen pixels), scissored: the rest of the screen is kept.
    void drawToScreen(const DrawList& list, const std::vector<PixelRect>& rects);

    // After the context was lost: forget every GL name (nothing to delete, the context is gone).
    void invalidateState() override;
    void reloadShaders() override;
    void reinitPrimitives() override;
    // Uploads again every cached picture that had been on the GPU.
    void reloadTextures() override;
    void restoreDefaults() override;

    // The last frame's pixels inside the viewport, top row first, premultiplied RGBA.
    Image readPixels() const;
    const FrameStats& lastFrameStats() const { return stats_; }

    // Makes sure `texture` is on the GPU in its current version; the name is valid until the next
    // invalidateState. Public for hosts that draw a texture themselves.
    unsigned textureName(Texture& texture);

    // Pictures of the next screens that the decode worker has finished go up at most this many
    // bytes a frame (together with what the frame itself needed), in bands of rows.
    static constexpr std::size_t kDefaultUploadBudget = 2u << 20;
    void setUploadBudget(std::size_t bytes) { uploadBudget_ = bytes; }
    // For a tick that draws nothing (an idle page): uploads ahead within the budget alone, and
    // with nothing left to upload or prepare, draws `shown` (the page on the screen, standing
    // still; null while a transition runs) into the texture a turn from it starts with.
    // Needs the context current, as every call here.
    void uploadAhead(const Scene* shown = nullptr);
    // Whether pictures of the next screens are in memory, waiting to go up in later ticks.
    bool hasUploadsAhead() const;

    // Whether a page turn at the current size finds its targets made and its shaders run once.
    // A tick without a transition that uploads nothing makes them ready, and draws once, unseen,
    // each picture uploaded ahead that no frame has drawn: the first turn of a process, and the
    // first frame of a screen, cost no more than later ones.
    bool turnPrepared() const;
    // Whether the idle ticks have nothing left to make ready for a turn from `shown`: the turn
    // prepared, and `shown` in its texture since the last frame drawn (or no texture to draw in).
    bool turnReadyFor(const Scene* shown) const;
    // The rehearsal of a screen nobody sees (see Director): ready when the idle ticks have nothing
    // left to make ready for `shown` (the turn, the pictures ahead, their decoding); each call
    // draws `scene` into the spare target as a turn's frames draw their incoming page, the strip
    // it shows first, then more of it and what moved. Forgotten after: no turn finds it there.
    bool readyForUnseen(const Scene* shown) const override;
    void drawUnseen(const Scene& scene) override;
    void forgetUnseen() override;
    int unseenDrawn() const { return unseenDrawn_; }
    // Test seam: the page-turn targets get no storage, so GL refuses them as incomplete.
    void refuseTargetsForTest(bool refuse) { refuseTargets_ = refuse; }

  private:
    struct Program {
        unsigned name = 0;
        int projection = -1, sampler = -1;
    };
    struct Target {
        unsigned framebuffer = 0, texture = 0;
        int width = 0, height = 0;
        bool complete = false;  // GL accepted it at this size (a refused one is not tried again)
        // What was last drawn into it, so later frames of a turn draw only what changed there.
        DamageTracker damage;
        const Scene* scene = nullptr;  // only compared: a scene new to the target is drawn anew
        PixelRect valid;               // where it holds that scene as its tracker last saw it
    };
    struct Rectangle {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // Where a frame drawn in part goes: the framebuffer, the area its viewport covers, and the
    // tracker whose mapping puts the quads in its pixels.
    struct Destination {
        unsigned framebuffer;
        Rectangle area;
        const DamageTracker& damage;
    };
    void ensureReady();
    // Sets the GL state the drawing relies on, whatever a host left between frames.
    void claimState();
    void prepareAhead(const Scene* shown);
    // Moves the page `shown` into the page target (targets_[0]) when a turn left it in the other.
    void keepInPageTarget(const Scene* shown);
    void prepareTurnPage(const Scene* shown);
    void deleteObjects();
    // Deletes the names of textures let go since the last frame (the context is current now).
    void deleteDoomed();
    // The texture's GPU copy when it is this context's, of its current life; null otherwise.
    GlTexture* ourCopy(const Texture& texture) const;
    // That copy when it is also whole and of the picture's current version.
    GlTexture* upToDateCopy(const Texture& texture) const;
    GlTexture& gpuCopy(Texture& texture);
    // Sends the next rows of the picture, whole rows up to `budget` bytes; true once it is
    // complete.
    bool sendRows(Texture& texture, std::size_t budget);
    void uploadAheadWithin(std::size_t budget);
    Size windowSize() const;
    void bindTarget(unsigned framebuffer, const Rectangle& area);
    void beginScreen();
    void updateMapping();
    // `list` inside `rects` alone, scissored, within the frame's figures as they stand.
    // The first `cachedCalls` draw calls are not drawn: the rectangles are copied from the
    // prefix cache instead.
    void drawDamaged(const DrawList& list, const std::vector<PixelRect>& rects,
                     const Destination& into, std::size_t cachedCalls = 0);
    // Whether this context and its screen can keep a prefix exactly (learns the screen's alpha).
    bool prefixCacheWorks();
    // Whether the cache holds what the list's leading commands draw now, on this screen.
    bool prefixHeld(const DrawList& list) const;
    // How many leading commands a frame drawn whole should keep in the cache: those standing
    // still, when they pay and the cache does not hold them yet; 0 otherwise.
    std::size_t prefixToKeep(const DrawList& list);
    // The draw calls a frame drawn in part can copy from the cache (0: none).
    std::size_t prefixCalls(const DrawList& list);
    // The list drawn whole, keeping what its first `keep` commands leave in the cache.
    void drawWhole(const DrawList& list, std::size_t keep);
    // Copies the screen's viewport into the cache's texture.
    bool keepPrefix();
    // Copies the rectangles from the cache into the bound framebuffer, whose viewport is `area`.
    void restorePrefix(const std::vector<PixelRect>& rects, const Rectangle& area);
    void dropPrefix();
    // Draws the list's runs, or only the calls marked in `only` (one flag for every
    // kQuadsPerCall quads of each run, in drawing order); `upload` false: its vertices are in
    // the buffer already.
    // Whether the run is drawn with blending off: an opaque picture, untinted by transparency.
    bool drawnOpaque(const DrawList& list, const DrawCommand& c) const;
    void drawList(const DrawList& list, const std::vector<std::uint8_t>* only = nullptr,
                  bool upload = true);
    // The scene into the target, as far as `needed` (target pixels) and what the target holds
    // of it reach.
    void drawScene(const Scene* scene, Target& target, const PixelRect& needed);
    // Where a frame shows the turning page's picture, and the page beneath (target pixels).
    PixelRect shownOfCurl(const Target& target) const;
    PixelRect shownBeneathCurl(const Target& target) const;
    bool ensureTarget(Target& target);
    bool targetsSized() const;
    void drawTransition(const Transition& transition);
    void drawFullPage(unsigned texture, float fade);
    // A few quads of one texture outside the scene's batch (full pages, the curl's shadow).
    void drawQuads(unsigned texture, const QuadVertex* quads, std::size_t quadCount);
    // The curl as curlMesh_ was last built.
    void drawCurl(unsigned texture);
    void useProgram(const Program& program);
    void setBlend(BlendMode mode, bool opaque = false);

    std::shared_ptr<GlLife> life_;
    Program sprite_, curl_;
    unsigned quadVertices_ = 0, quadIndices_ = 0, curlVertices_ = 0, curlIndices_ = 0;
    unsigned white_ = 0;  // a single white texel, for untextured quads
    Target targets_[2];
    Rectangle surface_, viewport_;
    bool viewportSet_ = false;
    unsigned screenFramebuffer_ = 0;
    float clear_[3] = {0, 0, 0};
    DrawList list_;
    PageCurl curlMesh_;
    FrameStats stats_;
    std::vector<unsigned> names_;  // the GL texture of each run, reused between frames
    static constexpr int kOpaque = 2;
    int blend_ = -1;            // a BlendMode, kOpaque (blending off), or -1 unknown
    int vertexAttributes_ = 0;  // GL_MAX_VERTEX_ATTRIBS
    bool turnShadersRun_ = false;
    bool pageFresh_ = false;  // targets_[0] holds its scene as it is: no frame drawn since
    bool refuseTargets_ = false;
    int unseenDrawn_ = 0;  // screens drawn by drawUnseen, for tests
    std::size_t uploadBudget_ = kDefaultUploadBudget;
    std::size_t tickBytes_ = 0;  // uploaded since the frame began
    DamageTracker damage_;
    FramePlan plan_;
    // For a frame drawn in part: the boxes where each quad shows anything (those of draw call
    // c's quads are from callBoxStart_[c] to callBoxStart_[c + 1]), the box around each call's
    // (most calls miss most rectangles: one test each), and the calls that reach into one
    // damaged rectangle.
    std::vector<PixelRect> quadBoxes_;
    std::vector<std::size_t> callBoxStart_;
    std::vector<PixelRect> callBounds_;
    std::vector<std::uint8_t> reaching_;
    std::vector<PixelRect> opaqueCover_;  // what quads drawn opaque surely cover
    // The screen as the list's first `commands` commands (`calls` draw calls) left it in a frame
    // drawn whole; what it was drawn from, to tell whether a frame can use it.
    struct PrefixCache {
        unsigned texture = 0;
        int width = 0, height = 0;
        bool alpha = false;  // the screen it was taken from has an alpha channel
        DrawnPrefix drawn;
        std::size_t calls = 0;
        float clear[3] = {0, 0, 0};
        Size window;
        int works = -1;  // whether this context can copy exactly (-1 not asked yet)
    };
    PrefixCache prefix_;
    StillPrefix still_;
    bool screenAlpha_ = false;
    std::vector<QuadVertex> copyQuads_;
    Scene* planned_ = nullptr;
    const Transition* plannedTransition_ = nullptr;
};

}  // namespace eng
