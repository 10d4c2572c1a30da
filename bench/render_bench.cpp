// The renderer's figures on the book's busiest screens (the title, smoke pages 1 and 6, the
// fireworks of page 27), headless on this machine's GL:
//   frame      engine CPU (director update + batching into the draw list) and GL time (drawing
//              the list, to glFinish), with draw calls and texture changes per frame
//   peer       the same frame's quads through SDL_Renderer's OpenGL ES 2 backend (SDL's offscreen
//              video driver), to glFinish
//   build      page build time, cold (empty texture cache) and warm; the look ahead that follows a
//              screen (its neighbours built unseen); start to the first title frame
//   turn       every page reached by its arrow (page 1 by the title) on a first visit in a fresh
//              book, every frame drawn: the turn's worst and median frame (tap to the frame that
//              ends the turn, update + GL to glFinish), their ratio, and the share of the turn
//              textures' pixels its frames drew again (a turn's pages drawn whole each frame: 1)
//   memory     peak resident memory of a `talvorinda-run --pages` run over every screen
//   animated   the first 10 s of an animated page as a host that presents only changes runs it
//              (talvorinda_frame, to glFinish), against SDL_Renderer redrawing every one of the
//              same frames in full, the two taking turns in blocks of half a second; with the
//              share of the screen's pixels really redrawn, and the share of 32-pixel tiles that
//              hold a pixel changed since the frame before (read back: the least a redraw needs)
// A summary table follows Google Benchmark's own output.
#include <GLES2/gl2.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/screen_registry.h"
#include "app/talvorinda.h"
#include "engine/image/texture_cache.h"
#include "engine/scene/director.h"
#include "hosts/desktop/render/headless_screen.h"
#include "hosts/desktop/script/session.h"

namespace {

using Clock = std::chrono::steady_clock;
using talvorinda::runner::HeadlessScreen;
using talvorinda::runner::Session;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

constexpr int kSizes[][2] = {{2560, 1600}, {1280, 800}};
constexpr int kScreens[] = {0, 1, 6, 27};
constexpr int kReopenEvery = 600;  // frames; the busy part of a screen is its first seconds

// One running book per window size, kept between benchmarks.
struct Book {
    int width = 0, height = 0;
    std::unique_ptr<Session> session;
    std::unique_ptr<HeadlessScreen> screen;
};

Book& theBook() {
    static Book b;
    return b;
}

// Lets go of the running book, as the end of its process would.
void releaseBook() {
    Book& b = theBook();
    b.screen.reset();
    b.session.reset();
    b.width = b.height = 0;
}

Book& book(int width, int height) {
    Book& b = theBook();
    if (b.width != width || b.height != height) {
        releaseBook();
        talvorinda::runner::SessionOptions options;
        options.width = width;
        options.height = height;
        options.storeFile =
            (std::filesystem::temp_directory_path() / "talvorinda-bench-store.json").string();
        b.session = std::make_unique<Session>(options);
        b.screen = HeadlessScreen::open(width, height);
        b.width = width;
        b.height = height;
    }
    // The library makes its renderer on the first picture drawn in the screen's context.
    b.screen->frame();
    b.screen->makeCurrent();
    return b;
}

// Screen n after three seconds, as the page renders show it, with its pictures on the GPU.
void showScreen(Book& b, int n, eng::DrawList& list) {
    // Time passes with no context current, so the library draws nothing meanwhile.
    b.screen->release();
    b.session->open(n);
    b.session->wait(3);
    b.screen->makeCurrent();
    eng::GlRenderer::collect(eng::Director::instance().runningScene(), list);
    b.screen->renderer()->drawToScreen(list);
    glFinish();
}

// A benchmark's window size and screen (its three arguments), that screen shown in the book of
// that size, and the quads of its frame.
struct Shown {
    explicit Shown(const benchmark::State& state)
        : w(static_cast<int>(state.range(0))),
          h(static_cast<int>(state.range(1))),
          n(static_cast<int>(state.range(2))),
          b(book(w, h)) {
        showScreen(b, n, list);
    }
    const int w, h, n;
    Book& b;
    eng::DrawList list;
};

struct FrameFigures {
    double cpuMs = 0, glMs = 0, peerMs = 0;
    int drawCalls = 0, textureChanges = 0;
    size_t quads = 0;
};
std::map<std::string, FrameFigures> figures;  // "WxH screen" → figures

std::string key(int w, int h, int n) {
    return std::to_string(w) + "x" + std::to_string(h) + " " +
           (n ? "page " + std::to_string(n) : std::string("title"));
}

void BM_Frame(benchmark::State& state) {
    Shown shown(state);
    auto& [w, h, n, b, list] = shown;
    eng::GlRenderer& renderer = *b.screen->renderer();
    eng::Director& director = eng::Director::instance();
    double cpu = 0, gl = 0;
    long frames = 0;
    for (auto _ : state) {
        if (++frames % kReopenEvery == 0) showScreen(b, n, list);
        auto t0 = Clock::now();
        director.mainLoop(1.0 / 60);
        eng::GlRenderer::collect(director.runningScene(), list);
        auto t1 = Clock::now();
        renderer.drawToScreen(list);
        glFinish();
        auto t2 = Clock::now();
        cpu += seconds(t0, t1);
        gl += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t2));
    }
    const eng::FrameStats& stats = renderer.lastFrameStats();
    FrameFigures& f = figures[key(w, h, n)];
    f.cpuMs = cpu / static_cast<double>(state.iterations()) * 1000;
    f.glMs = gl / static_cast<double>(state.iterations()) * 1000;
    f.drawCalls = stats.drawCalls;
    f.textureChanges = stats.textureChanges;
    f.quads = stats.quads;
    state.counters["cpu_ms"] = f.cpuMs;
    state.counters["gl_ms"] = f.glMs;
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["texture_changes"] = stats.textureChanges;
    state.counters["quads"] = static_cast<double>(stats.quads);
}

// SDL_Renderer with its GLES2 backend on the offscreen video driver, one window per size.
struct Peer {
    int width = 0, height = 0;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_GLContext context = nullptr;
    std::map<eng::Texture*, SDL_Texture*> textures;

    bool open(int w, int h) {
        if (renderer && width == w && height == h) return true;
        close();
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
        // The same filtering as ours (SDL's default is nearest).
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        }
        window = SDL_CreateWindow("peer", 0, 0, w, h, SDL_WINDOW_OPENGL);
        renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
        if (!renderer) return false;
        context = SDL_GL_GetCurrentContext();
        width = w;
        height = h;
        return true;
    }
    void close() {
        for (auto& [t, sdl] : textures) SDL_DestroyTexture(sdl);
        textures.clear();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        renderer = nullptr;
        window = nullptr;
    }
    // SDL keeps its own idea of the current context; another context was made current behind it.
    void makeCurrent() {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_MakeCurrent(window, context);
    }
    SDL_Texture* texture(eng::Texture* t) {
        auto it = textures.find(t);
        if (it != textures.end()) return it->second;
        const eng::Image& image = t->image();
        SDL_Texture* sdl =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                              std::max(1, image.width), std::max(1, image.height));
        const eng::Image rgba = eng::withAlpha(image);
        if (rgba.width > 0) SDL_UpdateTexture(sdl, nullptr, rgba.rgba.data(), rgba.width * 4);
        return textures[t] = sdl;
    }
};

Peer& peer() {
    static Peer p;
    return p;
}

void BM_Peer(benchmark::State& state) {
    // The frame's quads, from our own book.
    Shown shown(state);
    auto& [w, h, n, b, list] = shown;
    Peer& p = peer();
    if (!p.open(w, h)) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    p.makeCurrent();
    // The peer's own vertex format, made once as its user would build it (y down, straight SDL
    // types).
    const SDL_BlendMode premultiplied = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    const SDL_BlendMode additive = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
        SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    std::vector<SDL_Vertex> vertices;
    for (const eng::QuadVertex& v : list.vertices())
        vertices.push_back({{v.x, static_cast<float>(h) - v.y}, {v.r, v.g, v.b, v.a}, {v.u, v.v}});
    // Indices of one run, counted from the run's own first vertex.
    std::vector<int> indices;
    for (size_t q = 0; q < list.quadCount(); ++q) {
        int base = static_cast<int>(q * 4);
        indices.insert(indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
    }
    struct Run {
        SDL_Texture* texture;
        SDL_BlendMode blend;
        int first, count;
    };
    std::vector<Run> runs;
    for (const eng::DrawCommand& c : list.commands())
        runs.push_back({p.texture(c.texture),
                        c.blend == eng::BlendMode::Additive ? additive : premultiplied,
                        static_cast<int>(c.firstQuad), static_cast<int>(c.quadCount)});
    double total = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
        SDL_RenderClear(p.renderer);
        for (const Run& r : runs) {
            SDL_SetTextureBlendMode(r.texture, r.blend);
            SDL_RenderGeometry(p.renderer, r.texture,
                               vertices.data() + static_cast<size_t>(r.first) * 4, r.count * 4,
                               indices.data(), r.count * 6);
        }
        SDL_RenderFlush(p.renderer);
        glFinish();
        double spent = seconds(t0, Clock::now());
        total += spent;
        state.SetIterationTime(spent);
    }
    figures[key(w, h, n)].peerMs = total / static_cast<double>(state.iterations()) * 1000;
    state.counters["runs"] = static_cast<double>(runs.size());
    b.screen->makeCurrent();
}

// The animated pages: ours through the library's own frame entry, the peer redrawing each frame.
constexpr int kAnimatedPages[] = {1, 6, 7, 14, 27};
constexpr int kAnimatedFrames = 600;  // the first 10 s on the fixed clock
// Ours and the peer take turns on blocks this long, so load on a shared machine falls on both.
constexpr int kAnimatedBlock = 30;
constexpr int kTile = 32;  // pixels; the changed-tiles share counts squares this big

struct AnimatedFigures {
    double oursMs = 0, peerMs = 0, redrawn = 0, changedTiles = 0, changedPixels = 0;
};
std::map<std::pair<int, int>, std::map<int, AnimatedFigures>> animated;  // (w, h) → page → figures

// The pixels of the book's frame the last talvorinda_frame redrew, 0 when it drew nothing.
double redrawnShare(Book& b, bool drew) {
    if (!drew) return 0;
    const eng::FrameStats& stats = b.screen->renderer()->lastFrameStats();
    double all = static_cast<double>(b.width) * b.height;
    return all > 0 ? std::min(1.0, static_cast<double>(stats.redrawnPixels) / all) : 0;
}

// How much of the picture really changed from one frame to the next: the least any redraw could
// touch, counted in pixels and in whole tiles.
struct Change {
    double tiles = 0, pixels = 0;
};
Change changeBetween(const eng::Image& before, const eng::Image& after) {
    if (before.width != after.width || before.height != after.height || after.width <= 0) return {};
    const int columns = (after.width + kTile - 1) / kTile,
              rows = (after.height + kTile - 1) / kTile;
    std::vector<char> changed(static_cast<size_t>(columns) * rows, 0);
    long long pixels = 0;
    const auto* a = reinterpret_cast<const std::uint32_t*>(before.rgba.data());
    const auto* c = reinterpret_cast<const std::uint32_t*>(after.rgba.data());
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            size_t i = static_cast<size_t>(y) * after.width + x;
            if (a[i] == c[i]) continue;
            ++pixels;
            changed[static_cast<size_t>(y / kTile) * columns + x / kTile] = 1;
        }
    double tiles = static_cast<double>(std::count(changed.begin(), changed.end(), 1));
    return {tiles / static_cast<double>(changed.size()),
            static_cast<double>(pixels) / (static_cast<double>(after.width) * after.height)};
}

// The page opened afresh and advanced `frames` frames with no context current, so nothing is drawn.
void advanceUnseen(Book& b, int n, int frames) {
    b.screen->release();
    b.session->open(n);
    for (int f = 0; f < frames; ++f) talvorinda_frame(1.0 / 60);
}

void BM_Animated(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1)),
              n = static_cast<int>(state.range(2));
    Book& b = book(w, h);
    Peer& p = peer();
    if (!p.open(w, h)) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const SDL_BlendMode premultiplied = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    const SDL_BlendMode additive = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
        SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    double ours = 0, theirs = 0, redrawn = 0, tiles = 0, pixels = 0;
    long frames = 0;
    // Ours: the page brought to the block's first frame unseen, that frame drawn whole (untimed),
    // then the block's frames through the entry; each is read back (untimed) and compared with
    // the one before.
    auto oursBlock = [&](int first) {
        advanceUnseen(b, n, first);
        b.screen->makeCurrent();
        talvorinda_set_presents_only_changes(1);
        talvorinda_draw();
        glFinish();
        eng::GlRenderer& renderer = *b.screen->renderer();
        eng::Image before = renderer.readPixels();
        for (int f = 0; f < kAnimatedBlock; ++f) {
            auto t0 = Clock::now();
            bool drew = talvorinda_frame(1.0 / 60) != 0;
            glFinish();
            ours += seconds(t0, Clock::now());
            redrawn += redrawnShare(b, drew);
            if (!drew) continue;
            eng::Image after = renderer.readPixels();
            Change change = changeBetween(before, after);
            tiles += change.tiles;
            pixels += change.pixels;
            before = std::move(after);
        }
    };
    // The peer: the same frames, each advanced by the book with no context current (so the library
    // draws nothing) and then drawn whole by SDL_Renderer.
    eng::DrawList list;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    auto peerBlock = [&](int first) {
        advanceUnseen(b, n, first);
        for (int f = 0; f < kAnimatedBlock; ++f) {
            SDL_GL_MakeCurrent(p.window, nullptr);
            auto t0 = Clock::now();
            talvorinda_frame(1.0 / 60);
            eng::GlRenderer::collect(eng::Director::instance().runningScene(), list);
            vertices.clear();
            for (const eng::QuadVertex& v : list.vertices())
                vertices.push_back(
                    {{v.x, static_cast<float>(h) - v.y}, {v.r, v.g, v.b, v.a}, {v.u, v.v}});
            if (indices.size() < list.quadCount() * 6)
                for (size_t q = indices.size() / 6; q < list.quadCount(); ++q) {
                    int base = static_cast<int>(q * 4);
                    indices.insert(indices.end(),
                                   {base, base + 1, base + 2, base + 2, base + 1, base + 3});
                }
            auto t1 = Clock::now();
            p.makeCurrent();
            auto t2 = Clock::now();
            SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
            SDL_RenderClear(p.renderer);
            for (const eng::DrawCommand& c : list.commands()) {
                SDL_Texture* texture = p.texture(c.texture);
                SDL_SetTextureBlendMode(
                    texture, c.blend == eng::BlendMode::Additive ? additive : premultiplied);
                SDL_RenderGeometry(p.renderer, texture,
                                   vertices.data() + static_cast<size_t>(c.firstQuad) * 4,
                                   static_cast<int>(c.quadCount) * 4, indices.data(),
                                   static_cast<int>(c.quadCount) * 6);
            }
            SDL_RenderFlush(p.renderer);
            glFinish();
            theirs += seconds(t0, t1) + seconds(t2, Clock::now());
        }
        SDL_GL_MakeCurrent(p.window, nullptr);
    };
    for (auto _ : state) {
        const double oursBefore = ours;
        for (int first = 0, block = 0; first < kAnimatedFrames; first += kAnimatedBlock, ++block) {
            // Who goes first alternates, so neither always follows the other's caches.
            if (block % 2 == 0) {
                oursBlock(first);
                peerBlock(first);
            } else {
                peerBlock(first);
                oursBlock(first);
            }
        }
        frames += kAnimatedFrames;
        state.SetIterationTime(ours - oursBefore);
    }
    AnimatedFigures& a = animated[{w, h}][n];
    a.oursMs = ours / static_cast<double>(frames) * 1000;
    a.peerMs = theirs / static_cast<double>(frames) * 1000;
    a.redrawn = redrawn / static_cast<double>(frames);
    a.changedTiles = tiles / static_cast<double>(frames);
    a.changedPixels = pixels / static_cast<double>(frames);
    state.counters["ours_ms"] = a.oursMs;
    state.counters["peer_ms"] = a.peerMs;
    state.counters["redrawn"] = a.redrawn;
    state.counters["changed_tiles"] = a.changedTiles;
    state.counters["changed_pixels"] = a.changedPixels;
    b.screen->makeCurrent();
}

// What a frame drawn in part costs on this GL: a page's quads drawn into n scissored squares that
// together cover a share of the screen, against the same quads drawn whole. A least-squares line
// through every (n, pixels) gives the cost of one more pass and of one more pixel; their ratio is
// what a pass must save to pay for itself (DamageRegion::kPassPixels), and the share one pass may
// cover before the whole redraw is as cheap says where a region becomes the whole screen.
struct PassFigures {
    double wholeMs = 0, baseMs = 0, passMs = 0, megapixelMs = 0, passPixels = 0, wholeShare = 0;
};
std::map<std::string, PassFigures> passes;  // "WxH screen" → figures

std::vector<eng::PixelRect> squares(int w, int h, int count, double share) {
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(count * double(w) / h))));
    const int rows = (count + columns - 1) / columns;
    const int side = static_cast<int>(std::sqrt(share * w * h / count));
    std::vector<eng::PixelRect> rects;
    for (int i = 0; i < count; ++i) {
        const int cx = (i % columns) * w / columns + w / columns / 2;
        const int cy = (i / columns) * h / rows + h / rows / 2;
        rects.push_back(
            eng::PixelRect{cx - side / 2, cy - side / 2, side, side}.clipped({0, 0, w, h}));
    }
    return rects;
}

void BM_DamagePass(benchmark::State& state) {
    Shown shown(state);
    auto& [w, h, n, b, list] = shown;
    eng::GlRenderer& renderer = *b.screen->renderer();
    struct Trial {
        std::vector<eng::PixelRect> rects;  // empty: the whole frame
        double pixels = 0;
        std::vector<double> ms;
    };
    std::vector<Trial> trials(1);
    for (int count : {1, 2, 4, 8, 16, 32})
        for (double share : {0.02, 0.1, 0.3}) {
            Trial t;
            t.rects = squares(w, h, count, share);
            for (const auto& r : t.rects) t.pixels += static_cast<double>(r.area());
            trials.push_back(std::move(t));
        }
    for (auto _ : state) {
        // Round after round over every trial, so load on the machine falls on all alike.
        for (int round = 0; round < 15; ++round)
            for (Trial& t : trials) {
                auto t0 = Clock::now();
                if (t.rects.empty())
                    renderer.drawToScreen(list);
                else
                    renderer.drawToScreen(list, t.rects);
                glFinish();
                t.ms.push_back(seconds(t0, Clock::now()) * 1000);
            }
        state.SetIterationTime(1);
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    // ms = base + pass × n + perPixel × pixels, by least squares over the partial trials.
    double sums[3][4] = {};
    for (size_t i = 1; i < trials.size(); ++i) {
        const double x[3] = {1, static_cast<double>(trials[i].rects.size()), trials[i].pixels};
        const double y = median(trials[i].ms);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) sums[r][c] += x[r] * x[c];
            sums[r][3] += x[r] * y;
        }
    }
    for (int col = 0; col < 3; ++col)
        for (int r = 0; r < 3; ++r) {
            if (r == col) continue;
            const double f = sums[r][col] / sums[col][col];
            for (int c = 0; c < 4; ++c) sums[r][c] -= f * sums[col][c];
        }
    const double base = sums[0][3] / sums[0][0], pass = sums[1][3] / sums[1][1],
                 perPixel = sums[2][3] / sums[2][2];
    PassFigures& f = passes[key(w, h, n)];
    f.wholeMs = median(trials[0].ms);
    f.baseMs = base;
    f.passMs = pass;
    f.megapixelMs = perPixel * 1e6;
    f.passPixels = perPixel > 0 ? pass / perPixel : 0;
    f.wholeShare = perPixel > 0 ? (f.wholeMs - base - pass) / perPixel / (double(w) * h) : 0;
    state.counters["whole_ms"] = f.wholeMs;
    state.counters["pass_ms"] = f.passMs;
    state.counters["megapixel_ms"] = f.megapixelMs;
    state.counters["pass_pixels"] = f.passPixels;
    state.counters["whole_share"] = f.wholeShare;
}

struct BuildFigures {
    double coldMean = 0, coldMax = 0, warmMean = 0, warmMax = 0, firstTitleMs = 0,
           lookAheadMean = 0;
    long peakRssKb = 0;
    double pagesSeconds = 0;
} build;

// Every page built and put in place, first with an empty texture cache, then again with it full;
// the look ahead (the neighbours built unseen) is timed on its own.
void BM_PageBuild(benchmark::State& state) {
    Book& b = book(1280, 800);
    b.screen->release();  // builds only: no context, so the library draws nothing
    eng::Director& director = eng::Director::instance();
    for (auto _ : state) {
        double cold = 0, warm = 0, coldMax = 0, warmMax = 0, ahead = 0;
        for (int n = 1; n <= 28; ++n) {
            director.setNeighbourBuilder(nullptr);
            eng::TextureCache::instance().clear();
            auto t0 = Clock::now();
            b.session->open(n);
            auto t1 = Clock::now();
            b.session->open(n);
            auto t2 = Clock::now();
            director.setNeighbourBuilder(talvorinda::unseenNeighbourBuilds);
            b.session->open(n);
            auto t3 = Clock::now();
            cold += seconds(t0, t1);
            warm += seconds(t1, t2);
            ahead += seconds(t2, t3) - seconds(t1, t2);
            coldMax = std::max(coldMax, seconds(t0, t1));
            warmMax = std::max(warmMax, seconds(t1, t2));
        }
        build.coldMean = cold / 28 * 1000;
        build.warmMean = warm / 28 * 1000;
        build.coldMax = coldMax * 1000;
        build.warmMax = warmMax * 1000;
        build.lookAheadMean = ahead / 28 * 1000;
        state.SetIterationTime(cold + warm);
    }
    state.counters["cold_ms"] = build.coldMean;
    state.counters["warm_ms"] = build.warmMean;
    state.counters["look_ahead_ms"] = build.lookAheadMean;
}

struct TurnFigures {
    double worstMs = 0, medianMs = 0, targetShare = 0;
    int frames = 0;
};
std::map<int, TurnFigures> turns;  // page → its first visit's turn

// One drawn frame of the library, as a phone runs it (presenting every frame), to glFinish.
double drawnFrame() {
    auto t0 = Clock::now();
    talvorinda_frame(1.0 / 60);
    glFinish();
    return seconds(t0, Clock::now()) * 1000;
}

// A fresh book read from the title to page 28 by its arrows, every frame drawn, three seconds on
// each page as a reader would stay (the look ahead has that long).
void BM_Turns(benchmark::State& state) {
    for (auto _ : state) {
        releaseBook();
        Book& b = book(1280, 800);
        const float W = static_cast<float>(b.width), H = static_cast<float>(b.height);
        for (int i = 0; i < 180; ++i) drawnFrame();
        for (int page = 1; page <= 28; ++page) {
            // The title turns to page 1 from anywhere but its corner picture; a page by its right
            // arrow.
            auto t0 = Clock::now();
            if (page == 1)
                b.session->tap(W / 2, H / 2);
            else
                b.session->tap(W - 10, H / 2);
            std::vector<double> frames;
            frames.push_back(seconds(t0, Clock::now()) * 1000 + drawnFrame());
            double drawnAgain = 0;
            int turnFrames = 0;
            while (eng::Director::instance().isChangingScene() && frames.size() < 600) {
                frames.push_back(drawnFrame());
                // A frame between the turn's ends draws both pages into the turn's textures.
                const eng::Transition* turn = eng::Director::instance().transition();
                if (turn && turn->progress() > 0 && turn->progress() < 1) {
                    drawnAgain +=
                        static_cast<double>(b.screen->renderer()->lastFrameStats().targetPixels) /
                        (2.0 * b.width * b.height);
                    ++turnFrames;
                }
            }
            TurnFigures& t = turns[page];
            t.targetShare = turnFrames ? drawnAgain / turnFrames : 0;
            t.frames = static_cast<int>(frames.size());
            t.worstMs = *std::max_element(frames.begin(), frames.end());
            std::nth_element(frames.begin(), frames.begin() + static_cast<long>(frames.size() / 2),
                             frames.end());
            t.medianMs = frames[frames.size() / 2];
            for (int i = 0; i < 180; ++i) drawnFrame();
        }
        state.SetIterationTime(1);
    }
    double worstRatio = 0;
    for (const auto& [page, t] : turns) worstRatio = std::max(worstRatio, t.worstMs / t.medianMs);
    state.counters["worst_ratio"] = worstRatio;
    releaseBook();
}

// A fresh process's way to its first picture: the book booted, a GL context, the title drawn.
void BM_FirstTitleFrame(benchmark::State& state) {
    for (auto _ : state) {
        releaseBook();
        auto t0 = Clock::now();
        book(1280, 800);
        eng::Director::instance().drawFrame();
        glFinish();
        double spent = seconds(t0, Clock::now());
        build.firstTitleMs = spent * 1000;
        state.SetIterationTime(spent);
    }
}

// Peak resident memory of the runner rendering every screen at both sizes in both languages.
void BM_PagesPeakMemory(benchmark::State& state) {
    for (auto _ : state) {
        std::filesystem::path out = std::filesystem::temp_directory_path() /
                                    ("talvorinda-bench-pages-" + std::to_string(getpid()));
        auto t0 = Clock::now();
        pid_t child = fork();
        if (child == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            execl(TALVORINDA_RUNNER, TALVORINDA_RUNNER, "--pages", out.c_str(), "--sizes",
                  "1280x800,2560x1600", "--langs", "en,es", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) > 1) {
            state.SkipWithError("the --pages run failed");
            return;
        }
        build.pagesSeconds = seconds(t0, Clock::now());
        build.peakRssKb = usage.ru_maxrss;
        std::error_code ec;
        std::filesystem::remove_all(out, ec);
        state.SetIterationTime(build.pagesSeconds);
    }
    state.counters["peak_rss_mb"] = static_cast<double>(build.peakRssKb) / 1024;
}

void printSummary() {
    std::printf("\n%-22s %8s %8s %9s %8s %10s %6s %8s %6s\n", "screen", "cpu ms", "gl ms",
                "frame ms", "peer ms", "ours/peer", "draws", "changes", "quads");
    for (const auto& [name, f] : figures)
        std::printf("%-22s %8.3f %8.3f %9.3f %8.3f %10.2f %6d %8d %6zu\n", name.c_str(), f.cpuMs,
                    f.glMs, f.cpuMs + f.glMs, f.peerMs, f.peerMs > 0 ? f.glMs / f.peerMs : 0.0,
                    f.drawCalls, f.textureChanges, f.quads);
    std::printf("\n");
    for (const auto& [size, pages] : animated)
        for (const auto& [n, a] : pages)
            std::printf(
                "animated page %d %dx%d: ours %.3f peer %.3f ratio %.2f redrawn %.3f changed-tiles "
                "%.3f\n",
                n, size.first, size.second, a.oursMs, a.peerMs,
                a.peerMs > 0 ? a.oursMs / a.peerMs : 0.0, a.redrawn, a.changedTiles);
    std::printf("\n");
    for (const auto& [name, f] : passes)
        std::printf(
            "damage pass %s: whole %.3f ms; in part %.3f ms, per pass %.4f ms, per megapixel %.3f "
            "ms: a pass costs %.0f pixels, one pass over %.2f of the screen costs a whole redraw\n",
            name.c_str(), f.wholeMs, f.baseMs, f.passMs, f.megapixelMs, f.passPixels, f.wholeShare);
    std::printf(
        "\npage build (1280x800, pages 1-28): cold mean %.2f ms (max %.2f), warm mean %.2f ms (max "
        "%.2f)\n",
        build.coldMean, build.coldMax, build.warmMean, build.warmMax);
    std::printf("look ahead after a screen (its neighbours built unseen): mean %.2f ms\n",
                build.lookAheadMean);
    std::printf("start to first title frame: %.1f ms\n", build.firstTitleMs);
    std::printf(
        "\npage turns on a first visit (1280x800, every frame drawn): turn N worst_ms median_ms "
        "ratio targets SHARE (of the turn textures' pixels drawn again a frame)\n");
    for (const auto& [page, t] : turns)
        std::printf("turn %d %.2f %.2f %.2f targets %.3f\n", page, t.worstMs, t.medianMs,
                    t.medianMs > 0 ? t.worstMs / t.medianMs : 0.0, t.targetShare);
    std::printf(
        "--pages, 29 screens x 2 sizes x 2 languages: %.1f s, peak resident memory %.1f MB\n",
        build.pagesSeconds, static_cast<double>(build.peakRssKb) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!eng::HeadlessGl::available()) {
        std::fprintf(stderr, "render_bench: no headless GL context here\n");
        return 1;
    }
    for (const auto& size : kSizes)
        for (int n : kScreens) {
            std::string name = key(size[0], size[1], n);
            benchmark::RegisterBenchmark(("frame " + name).c_str(), BM_Frame)
                ->Args({size[0], size[1], n})
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
            benchmark::RegisterBenchmark(("peer " + name).c_str(), BM_Peer)
                ->Args({size[0], size[1], n})
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
        }
    for (const auto& size : {std::pair{1280, 800}, std::pair{2560, 1600}})
        for (int n : kAnimatedPages)
            benchmark::RegisterBenchmark(
                ("animated page " + std::to_string(n) + " " + std::to_string(size.first) + "x" +
                 std::to_string(size.second))
                    .c_str(),
                BM_Animated)
                ->Args({size.first, size.second, n})
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    for (const auto& size : kSizes)
        for (int n : {1, 27})
            benchmark::RegisterBenchmark(("damage pass " + key(size[0], size[1], n)).c_str(),
                                         BM_DamagePass)
                ->Args({size[0], size[1], n})
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    // Runs that measure themselves once, each on its own clock.
    auto once = [](const char* name, void (*run)(benchmark::State&), benchmark::TimeUnit unit) {
        benchmark::RegisterBenchmark(name, run)->Iterations(1)->UseManualTime()->Unit(unit);
    };
    once("page build", BM_PageBuild, benchmark::kMillisecond);
    once("page turns", BM_Turns, benchmark::kSecond);
    once("first title frame", BM_FirstTitleFrame, benchmark::kMillisecond);
    once("pages peak memory", BM_PagesPeakMemory, benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    peer().close();
    releaseBook();
    benchmark::Shutdown();
    return 0;
}
