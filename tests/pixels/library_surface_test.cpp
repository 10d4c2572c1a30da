// The library on a host's surface, through its entries only: it draws while the host's context is
// current and never otherwise, a host that presents only changes gets no frame when nothing
// changed and a full one when it asks, and a surface of another shape letterboxes the book, with
// touches mapped back (a touch on a bar reaches nothing); the first page turn finds what it draws
// with made while the title waited.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/talvorinda.h"
#include "engine/image/decode_worker.h"
#include "engine/render/headless_gl.h"
#include "engine/render/host_view.h"
#include "engine/scene/director.h"
#include "hosts/desktop/render/headless_screen.h"
#include "hosts/desktop/script/session.h"

namespace {

namespace fs = std::filesystem;
using talvorinda::runner::Session;
using talvorinda::runner::SessionOptions;

constexpr int kW = 320, kH = 200;

struct Pixel {
    int r, g, b;
    bool operator==(const Pixel&) const = default;
};

Pixel at(const eng::Image& image, int x, int yFromTop) {
    const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(yFromTop) * image.width + x) * 4];
    return {p[0], p[1], p[2]};
}

void paintMagenta() {
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}
constexpr Pixel kMagenta{255, 0, 255};

class LibrarySurface : public ::testing::Test {
  protected:
    void SetUp() override {
        store_ =
            fs::temp_directory_path() / ("library_surface_" + std::to_string(::getpid()) + ".json");
        fs::remove(store_);
        gl_ = eng::HeadlessGl::create(kW, kH);
        ASSERT_TRUE(gl_) << "no headless GL context here";
        // As a phone does: the context is current when the library hears of its first surface.
        SessionOptions options;
        options.width = kW;
        options.height = kH;
        options.storeFile = store_.string();
        session_ = std::make_unique<Session>(options);
    }
    void TearDown() override {
        session_.reset();
        gl_.reset();
        fs::remove(store_);
    }
    fs::path store_;
    std::unique_ptr<eng::HeadlessGl> gl_;
    std::unique_ptr<Session> session_;
};

TEST_F(LibrarySurface, DrawsWhileTheContextIsCurrentAndNeverOtherwise) {
    paintMagenta();
    talvorinda_frame(1.0 / 60);
    eng::Image drawn = gl_->readPixels();
    EXPECT_NE(at(drawn, kW / 2, kH / 2), kMagenta)
        << "a frame with the context current draws the book";

    paintMagenta();
    gl_->release();
    for (int i = 0; i < 5; ++i) talvorinda_frame(1.0 / 60);
    gl_->makeCurrent();
    EXPECT_EQ(at(gl_->readPixels(), kW / 2, kH / 2), kMagenta)
        << "no context current: nothing drawn";
    talvorinda_draw();
    EXPECT_NE(at(gl_->readPixels(), kW / 2, kH / 2), kMagenta);
}

TEST_F(LibrarySurface, AHostThatPresentsOnlyChangesGetsNoFrameWhenNothingChanged) {
    talvorinda_set_presents_only_changes(1);
    EXPECT_EQ(talvorinda_frame(1.0 / 60), 1);  // the first picture
    // In the background the book stands still: nothing changes, nothing is drawn.
    talvorinda_pause();
    talvorinda_frame(1.0 / 60);
    paintMagenta();
    EXPECT_EQ(talvorinda_frame(1.0 / 60), 0);
    EXPECT_EQ(at(gl_->readPixels(), kW / 2, kH / 2), kMagenta);
    // Asked for, the same picture comes back in full.
    talvorinda_draw();
    EXPECT_NE(at(gl_->readPixels(), kW / 2, kH / 2), kMagenta);
    // Coming back is a change: the host gets a frame to present.
    talvorinda_resume();
    paintMagenta();
    EXPECT_EQ(talvorinda_frame(1.0 / 60), 1);
    EXPECT_NE(at(gl_->readPixels(), kW / 2, kH / 2), kMagenta);

    // A host that presents every frame always gets a complete one.
    talvorinda_set_presents_only_changes(0);
    talvorinda_pause();
    talvorinda_frame(1.0 / 60);
    paintMagenta();
    EXPECT_EQ(talvorinda_frame(1.0 / 60), 0);
    EXPECT_NE(at(gl_->readPixels(), kW / 2, kH / 2), kMagenta);
}

TEST_F(LibrarySurface, AWiderSurfaceLetterboxesTheBookAndMapsTouchesBack) {
    talvorinda_frame(1.0 / 60);
    eng::Image book = gl_->readPixels();
    ASSERT_TRUE(gl_->resize(2 * kW, kH));
    talvorinda_surface_changed(2 * kW, kH);
    talvorinda_frame(1.0 / 60);
    eng::Image wide = gl_->readPixels();
    ASSERT_EQ(wide.width, 2 * kW);
    // Bars of kW / 2 on each side, the book unscaled between them.
    EXPECT_EQ(at(wide, 5, kH / 2), (Pixel{0, 0, 0}));
    EXPECT_EQ(at(wide, 2 * kW - 5, kH / 2), (Pixel{0, 0, 0}));
    EXPECT_EQ(at(wide, kW / 2 + 10, 10), at(book, 10, 10));

    // The title's config button hangs from the book's upper-left corner: a tap there, in surface
    // pixels, reaches it; the same tap on the bar reaches nothing.
    auto tap = [](float x, float y) {
        talvorinda_touch_began(0, x, y);
        talvorinda_touch_ended(0, x, y);
        talvorinda_frame(1.0 / 60);
    };
    session_->clearEvents();
    tap(kH / 40.0f, kH / 40.0f);
    EXPECT_TRUE(session_->eventsOf("host.call").empty());
    EXPECT_TRUE(session_->eventsOf("scene.replace").empty()) << "a tap on the bar opened a page";
    tap(kW / 2.0f + kH / 40.0f, kH / 40.0f);
    auto calls = session_->eventsOf("host.call");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["method"], "openUrlJNI");
}

// The first turn of a process would make its offscreen targets and run its shaders for the first
// time; the title's waiting frames (drawn, or idle for a host that presents only changes) do it.
class FirstTurn : public LibrarySurface, public ::testing::WithParamInterface<int> {};

TEST_P(FirstTurn, FindsItsTargetsMadeWhileTheTitleWaited) {
    talvorinda_set_presents_only_changes(GetParam());
    for (int i = 0; i < 120; ++i) talvorinda_frame(1.0 / 60);
    auto* view = dynamic_cast<eng::HostView*>(eng::Director::instance().renderer());
    eng::GlRenderer* renderer = view ? view->renderer() : nullptr;
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->turnPrepared()) << "before the reader asks for a turn";
    talvorinda_touch_began(0, kW / 2.0f, kH / 2.0f);
    talvorinda_touch_ended(0, kW / 2.0f, kH / 2.0f);
    int made = 0, turning = 0;
    for (int i = 0; i < 20; ++i) {
        talvorinda_frame(1.0 / 60);
        made += renderer->lastFrameStats().targetsMade;
        turning += eng::Director::instance().transition() != nullptr;
    }
    EXPECT_GT(turning, 10) << "the title turned to page 1";
    EXPECT_EQ(made, 0);
}

// While the title waits, page 1 is rehearsed unseen (built, entered, drawn offscreen, advanced,
// drawn again): nothing of it is heard, logged or shown, and the reader's first turn then shows
// the same frames as in a process that rehearses nothing.
TEST_P(FirstTurn, IsRehearsedWhileTheTitleWaitsWithNothingHeardLoggedOrShown) {
    std::vector<nlohmann::json> events[2];
    std::vector<std::vector<std::uint8_t>> frames[2];
    int drawnUnseen[2] = {-1, -1};
    for (int rehearses : {0, 1}) {
        SCOPED_TRACE(rehearses ? "rehearsing" : "not rehearsing");
        if (rehearses) {
            const SessionOptions options = session_->options();
            session_.reset();
            session_ = std::make_unique<Session>(options);
        }
        eng::Director& director = eng::Director::instance();
        director.setRehearses(rehearses != 0);
        talvorinda_set_presents_only_changes(GetParam());
        auto* view = dynamic_cast<eng::HostView*>(director.renderer());
        // The look ahead builds a screen a frame; then its pictures are decoded and go up.
        for (int i = 0; i < 10; ++i) talvorinda_frame(1.0 / 60);
        eng::DecodeWorker::instance().waitUntilIdle();
        eng::GlRenderer* renderer = view ? view->renderer() : nullptr;
        for (int i = 0; i < 600 && renderer && !renderer->readyForUnseen(director.runningScene());
             ++i)
            talvorinda_frame(1.0 / 60);
        ASSERT_NE(renderer, nullptr);
        talvorinda_frame(1.0 / 60);
        drawnUnseen[rehearses] = renderer->unseenDrawn();
        talvorinda_touch_began(0, kW / 2.0f, kH / 2.0f);
        talvorinda_touch_ended(0, kW / 2.0f, kH / 2.0f);
        for (int i = 0; i < 30; ++i) {
            talvorinda_frame(1.0 / 60);
            frames[rehearses].push_back(gl_->readPixels().rgba);
        }
        ASSERT_EQ(director.runningScene()->screenName(), "Scene1");
        // The wait took as many frames as the decoding needed: the clock is left out.
        for (nlohmann::json event : session_->events()) {
            event.erase("frame");
            event.erase("time");
            events[rehearses].push_back(std::move(event));
        }
    }
    EXPECT_EQ(drawnUnseen[0], 0);
    EXPECT_EQ(drawnUnseen[1], 2) << "page 1 drawn unseen twice while the title waited";
    EXPECT_EQ(events[1], events[0]) << "the title, the turn and its narration as without it";
    EXPECT_FALSE(session_->eventsOf("music.play").empty()) << "page 1's narration starts";
    ASSERT_EQ(frames[1].size(), frames[0].size());
    for (std::size_t i = 0; i < frames[0].size(); ++i)
        EXPECT_TRUE(frames[1][i] == frames[0][i]) << "turn frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Hosts, FirstTurn, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? std::string("PresentingOnlyChanges")
                                               : std::string("PresentingEveryFrame");
                         });

}  // namespace
