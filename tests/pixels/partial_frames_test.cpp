// Frames drawn in part must be the frames drawn whole, pixel for pixel: on every page of the book
// over its first 12 s, at a whole and a fractional scale, across a page turn, a cross-fade, a new
// surface and a resized window, with buffers one, two and three frames old, and on every frame of
// turns between moving pages (whose pages are drawn in part into the turn's textures). The book
// runs through its entries as a host drives it, on a headless surface that may play a swap chain;
// every tenth frame the screen's buffer is compared with a whole redraw of the same moment into a
// buffer of the test's own.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/talvorinda.h"
#include "engine/render/headless_gl.h"
#include "engine/render/host_view.h"
#include "engine/scene/director.h"
#include "hosts/desktop/script/session.h"

namespace {

using talvorinda::runner::Session;

// The test's host: a headless surface (perhaps a ring of buffers) and a buffer for whole redraws.
class Host : public talvorinda::runner::SessionSurface {
  public:
    Host(int width, int height, int buffers) : buffers_(buffers) { open(width, height); }
    ~Host() override { dropReference(); }

    eng::HeadlessGl& gl() { return *gl_; }

    void recreate(int width, int height) override {
        dropReference();
        gl_->recreate(width, height);
        makeReference();
    }
    void release() override { gl_->release(); }
    void makeCurrent() { gl_->makeCurrent(); }

    void resize(int width, int height) {
        dropReference();
        gl_->resize(width, height);
        makeReference();
        talvorinda_surface_changed(width, height);
    }

    // The book's current moment drawn whole into the reference buffer, read back. A pbuffer's
    // pixels may round differently from a texture's, so there the whole frame is drawn over the
    // partial one (the library's own redraw, as for a screenshot) once that has been read.
    eng::Image wholeFrame() {
        auto* view = dynamic_cast<eng::HostView*>(eng::Director::instance().renderer());
        eng::GlRenderer* renderer = view ? view->renderer() : nullptr;
        if (!renderer) return {};
        // A turn's pages too are drawn whole into their textures.
        renderer->forgetTurnTargets();
        if (gl_->usesPbuffer() && gl_->bufferCount() == 1) {
            talvorinda_draw();
            return screen(true);
        }
        eng::Director& director = eng::Director::instance();
        renderer->setScreenFramebuffer(referenceFramebuffer_);
        if (director.transition()) {
            renderer->renderFrame(director.runningScene(), director.transition());
        } else {
            eng::DrawList list;
            eng::GlRenderer::collect(director.runningScene(), list);
            renderer->drawToScreen(list);
        }
        eng::Image image;
        image.width = gl_->width();
        image.height = gl_->height();
        image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, referenceFramebuffer_);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
        glBindFramebuffer(GL_FRAMEBUFFER, gl_->framebuffer());
        return image;
    }
    // What the screen shows now: the buffer just drawn, or the one presented before.
    eng::Image screen(bool drawnNow) {
        eng::Image image = drawnNow ? gl_->readPixels() : gl_->readFront();
        // readPixels gives the top row first; the reference came straight from GL, bottom first.
        // Whole rows at a time: byte by byte, the sanitizer build spent most of the sweep here.
        const std::size_t row = static_cast<std::size_t>(image.width) * 4;
        std::vector<std::uint8_t> flipped(image.rgba.size());
        for (int y = 0; y < image.height; ++y)
            std::memcpy(&flipped[static_cast<std::size_t>(y) * row],
                        &image.rgba[static_cast<std::size_t>(image.height - 1 - y) * row], row);
        image.rgba.swap(flipped);
        return image;
    }

  private:
    void open(int width, int height) {
        gl_ = eng::HeadlessGl::create(width, height);
        if (!gl_) return;
        gl_->setBufferCount(buffers_);
        makeReference();
    }
    void makeReference() {
        gl_->makeCurrent();
        glGenTextures(1, &referenceTexture_);
        glBindTexture(GL_TEXTURE_2D, referenceTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, gl_->width(), gl_->height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &referenceFramebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, referenceFramebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               referenceTexture_, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, gl_->framebuffer());
    }
    void dropReference() {
        if (!gl_ || !referenceFramebuffer_) return;
        gl_->makeCurrent();
        glDeleteFramebuffers(1, &referenceFramebuffer_);
        glDeleteTextures(1, &referenceTexture_);
        referenceFramebuffer_ = referenceTexture_ = 0;
    }

    int buffers_;
    std::unique_ptr<eng::HeadlessGl> gl_;
    unsigned referenceFramebuffer_ = 0, referenceTexture_ = 0;
};

// Where two pictures differ, for a message a person can act on.
std::string difference(const eng::Image& a, const eng::Image& b) {
    if (a.width != b.width || a.height != b.height) return "sizes differ";
    int count = 0, minX = a.width, minY = a.height, maxX = -1, maxY = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4;
            if (std::equal(&a.rgba[i], &a.rgba[i] + 4, &b.rgba[i])) continue;
            ++count;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    std::ostringstream out;
    out << count << " pixels differ, within x " << minX << ".." << maxX << ", y " << minY << ".."
        << maxY << " (from the bottom)";
    return out.str();
}

class Book {
  public:
    // A host that presents only changed frames (the window player), on a surface of `buffers`
    // buffers.
    Book(int width, int height, int buffers) {
        talvorinda::runner::SessionOptions options;
        options.width = width;
        options.height = height;
        options.storeFile = (std::filesystem::temp_directory_path() /
                             ("partial-frames-" + std::to_string(getpid()) + ".json"))
                                .string();
        host_ = std::make_unique<Host>(width, height, buffers);
        host_->release();
        session_ = std::make_unique<Session>(options);
        session_->setSurface(host_.get());
        talvorinda_set_presents_only_changes(1);
    }
    ~Book() {
        std::string store = session_->options().storeFile;
        session_.reset();
        std::error_code ignored;
        std::filesystem::remove(store, ignored);
    }
    Session& session() { return *session_; }
    Host& host() { return *host_; }

    // Builds a screen with no context current (so that nothing is drawn), as the runner does.
    void open(int screen) {
        host_->release();
        session_->open(screen);
        host_->makeCurrent();
    }
    // Runs frames as the host would, comparing the screen with a whole redraw every `every` frames.
    void run(int frames, int every, const std::string& what) {
        for (int f = 1; f <= frames; ++f) {
            bool drawn = talvorinda_frame(1.0 / 60) != 0;
            if (f % every == 0) {
                eng::Image shown = host_->screen(drawn), whole = host_->wholeFrame();
                ASSERT_TRUE(shown.rgba == whole.rgba)
                    << what << ", frame " << f << ": " << difference(shown, whole);
            }
            if (drawn) host_->gl().swapBuffers();
        }
    }
    // A tap on the middle of a node of the running page, found by its name in the scene dump.
    void tap(const std::string& name) {
        nlohmann::json box = find(session_->dump()["root"], name);
        ASSERT_TRUE(box.is_array()) << "no " << name << " on the page";
        session_->tap(box[0].get<float>() + box[2].get<float>() / 2,
                      box[1].get<float>() + box[3].get<float>() / 2);
    }

  private:
    static nlohmann::json find(const nlohmann::json& node, const std::string& name) {
        if (node.value("name", "") == name) return node["worldBox"];
        for (const auto& child : node.value("children", nlohmann::json::array()))
            if (auto box = find(child, name); !box.is_null()) return box;
        return nullptr;
    }
    std::unique_ptr<Host> host_;
    std::unique_ptr<Session> session_;
};

// Under an emulator (the arm64 build runs under qemu) every frame costs many times more.
bool emulated() {
#if defined(__aarch64__)
    return true;
#else
    return false;
#endif
}

bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

struct Sweep {
    int width, height;
    int buffers;
    int pageStep;  // every page (1), or every n-th, starting at a page of its own
};

class EveryPage : public ::testing::TestWithParam<Sweep> {};

// Every page's first 12 s, compared every tenth frame. Both sizes see every page, with a buffer
// that keeps its contents and with a ring of three; a ring of two sees every third page. Under the
// sanitizers, which run the same code many times slower, each sweep takes every seventh page, a
// different one each, to stay inside the CI's time; under the arm64 emulator one sweep takes
// every fourteenth page over its first 4 s, and the scene changes are left to the native builds.
TEST_P(EveryPage, PartialFramesEqualWholeRedraws) {
    if (!eng::HeadlessGl::available()) GTEST_SKIP() << "no headless GL context on this machine";
    const Sweep sweep = GetParam();
    if (emulated() && sweep.buffers != 1)
        GTEST_SKIP() << "too slow under the emulator; one sweep stands";
    Book book(sweep.width, sweep.height, sweep.buffers);
    const int step = emulated() ? 14 : sanitized() ? 7 : sweep.pageStep;
    const int seconds = emulated() ? 4 : 12;
    for (int page = 1 + sweep.buffers % step; page <= 28; page += step) {
        book.open(page);
        book.run(seconds * 60, 10, "page " + std::to_string(page));
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Book, EveryPage,
                         ::testing::Values(Sweep{1280, 800, 1, 1}, Sweep{1023, 767, 3, 1},
                                           Sweep{1280, 800, 2, 3}),
                         [](const auto& info) {
                             const Sweep& s = info.param;
                             return std::to_string(s.width) + "x" + std::to_string(s.height) + "_" +
                                    std::to_string(s.buffers) + "buffers";
                         });

class SceneChanges : public ::testing::TestWithParam<int> {};

// A page turn, a cross-fade (the replay button), a new surface and a resized window: after each,
// the frames drawn in part are still the whole picture.
TEST_P(SceneChanges, PartialFramesEqualWholeRedraws) {
    if (!eng::HeadlessGl::available()) GTEST_SKIP() << "no headless GL context on this machine";
    if (emulated()) GTEST_SKIP() << "too slow under the emulator; the page sweep stands for it";
    Book book(1280, 800, GetParam());
    book.open(3);
    book.run(120, 5, "page 3");
    book.tap("nextArrow");
    book.run(180, 5, "turning to page 4");
    book.tap("repeatButton");
    book.run(180, 5, "fading into page 4 again");
    book.session().surface(1280, 800);
    book.host().makeCurrent();
    book.run(120, 5, "after a new surface");
    book.host().resize(1000, 700);
    book.run(120, 5, "in a resized window");
    book.tap("nextArrow");
    book.run(180, 5, "turning to page 5 in the resized window");
}

// Every frame of page turns and cross-fades between pages whose figures move (the smoke of page 1,
// the sparks of page 27), forwards and back: each page drawn in part into its turn texture gives
// the frame drawn from whole ones. A frame compared redraws the textures whole, so each frame is
// checked against the one before it drawn right; frame by frame, that is the whole turn.
TEST(TurnFrames, PagesDrawnInPartEqualWholeOnes) {
    if (!eng::HeadlessGl::available()) GTEST_SKIP() << "no headless GL context on this machine";
    if (emulated()) GTEST_SKIP() << "too slow under the emulator; the page sweep stands for it";
    Book book(1280, 800, 1);
    struct Step {
        int page;  // opened first, or 0 to go on where the last step ended
        const char* button;
        const char* what;
    };
    for (const Step& step : {Step{1, "nextArrow", "turning from page 1 to 2"},
                             Step{0, "prevArrow", "turning back from page 2 to 1"},
                             Step{27, "repeatButton", "fading into page 27 again"},
                             Step{0, "nextArrow", "turning from page 27 to 28"},
                             Step{0, "prevArrow", "turning back from page 28 to 27"}}) {
        if (step.page) {
            book.open(step.page);
            // The smoke and the sparks under way.
            book.run(90, 90, "page " + std::to_string(step.page));
        }
        book.tap(step.button);
        book.run(80, 1, step.what);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Book, SceneChanges, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return std::to_string(info.param) + "buffers"; });

}  // namespace
