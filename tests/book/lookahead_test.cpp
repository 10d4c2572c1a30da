// Looking ahead through the real book: when a screen is shown, the pictures held ahead are exactly
// those of the screens one arrow or one button away (as their own dumps show them), and building
// those screens unseen changes nothing a reader or a host could notice: the same events, the same
// flags, as without looking ahead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/screen_registry.h"
#include "book/flags.h"
#include "engine/image/decode_worker.h"
#include "engine/image/texture_cache.h"
#include "engine/scene/director.h"
#include "hosts/desktop/script/session.h"

namespace talvorinda {
namespace {

using runner::Session;
using runner::SessionOptions;

SessionOptions options() {
    SessionOptions o;
    o.storeFile = (std::filesystem::temp_directory_path() /
                   ("talvorinda-lookahead-" + std::to_string(::getpid()) + ".json"))
                      .string();
    std::filesystem::remove(o.storeFile);
    return o;
}

void picturesOf(const nlohmann::json& node, std::set<std::string>& out,
                std::vector<const char*> keys = {"picture", "pressedPicture"}) {
    for (const char* key : keys)
        if (node.contains(key)) out.insert(node[key].get<std::string>());
    for (const auto& child : node["children"]) picturesOf(child, out, keys);
}

// What screen n shows, from its own dump.
std::set<std::string> picturesShownBy(int n) {
    Session s(options());
    s.open(n);
    std::set<std::string> pictures;
    picturesOf(s.dump()["root"], pictures);
    return pictures;
}

TEST(LookAhead, HoldsThePicturesOfTheScreensOneStepAway) {
    struct Case {
        int screen;
        std::vector<int> neighbours;  // written out from the book: arrows and the home button
    };
    for (const Case& c : {Case{0, {1}}, Case{1, {0, 2}}, Case{5, {4, 6, 0}}, Case{27, {26, 28, 0}},
                          Case{28, {27, 0}}}) {
        SCOPED_TRACE(c.screen);
        std::set<std::string> expected;
        for (int n : c.neighbours) expected.merge(picturesShownBy(n));
        Session s(options());
        s.open(c.screen);
        // And its own buttons' pressed pictures, first drawn at the touch that may turn the page.
        picturesOf(s.dump()["root"], expected, {"pressedPicture"});
        std::set<std::string> held;
        int texts = 0;  // pictures made in memory: the labels' texts
        for (const auto& t : eng::TextureCache::instance().ahead()) {
            if (t->path().empty())
                ++texts;
            else
                held.insert(t->path());
        }
        EXPECT_EQ(held, expected);
        EXPECT_GT(texts, 0) << "the captions of the screens one step away";
    }
}

// Without a decode thread (the browser build) the pictures held ahead are decoded on the drawing
// thread, a few rows at the end of each frame within a budget, and none while a page turns: no
// frame takes them all, and once the screen is still they are all ready after a while.
TEST(LookAhead, WithoutADecodeThreadFramesDecodeThePicturesHeldAheadInSlicesOutsideATurn) {
    eng::DecodeWorker& worker = eng::DecodeWorker::instance();
    worker.waitUntilIdle();
    worker.setOwnThread(false);
    struct Restore {
        ~Restore() { eng::DecodeWorker::instance().setOwnThread(true); }
    } restore;
    Session s(options());
    s.open(1);
    // The reader turns on at once: the pictures of the title and page 2 are still queued.
    const std::size_t queued = worker.pending();
    ASSERT_GT(queued, 0u);
    s.tap(1270, 400);  // the next arrow
    for (;;) {
        s.frames(1);
        if (!eng::Director::instance().isChangingScene()) break;
        ASSERT_EQ(worker.pending(), queued) << "nothing decoded while the page turns";
    }
    while (eng::Director::instance().isLookingAhead()) {
        ASSERT_EQ(worker.pending(), queued) << "nothing decoded while the screens ahead are built";
        s.frames(1);
    }
    // Page 2 shown: what it holds ahead comes over many frames, never all in one.
    std::size_t left = worker.pending();
    ASSERT_GT(left, 1u);
    int frames = 0;
    while (left > 0 && frames < 5000) {
        s.frames(1);
        ++frames;
        const std::size_t now = worker.pending();
        EXPECT_LE(now, left);
        if (frames == 1) EXPECT_GT(now, 0u) << "a whole page's pictures in one frame";
        left = now;
    }
    EXPECT_EQ(left, 0u);
}

TEST(LookAhead, BuildingTheNeighboursUnseenChangesNothingAReaderOrAHostCouldNotice) {
    for (int screen = 0; screen <= kLastPage; ++screen)
        for (int sound : {1, 0}) {
            SCOPED_TRACE("screen " + std::to_string(screen) + ", sound " + std::to_string(sound));
            std::vector<nlohmann::json> seen[2];
            int language[2] = {0, 0};
            for (int ahead : {0, 1}) {
                Session s(options());
                if (!ahead) eng::Director::instance().setNeighbourBuilder(nullptr);
                _SOUND_ON = static_cast<unsigned char>(sound);
                _IDIOMA = 1;  // the reader's choice, while the store still says English
                s.clearEvents();
                s.open(screen);
                s.frames(3);
                seen[ahead] = s.events();
                language[ahead] = _IDIOMA;
                EXPECT_EQ(_SOUND_ON, sound);
            }
            EXPECT_EQ(seen[1], seen[0]);
            EXPECT_EQ(language[1], language[0]);
        }
}

}  // namespace
}  // namespace talvorinda
