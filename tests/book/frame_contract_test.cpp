// The frame contract through the library's entries: how long the picture stands still (a host
// that sleeps exactly that long sees every word lit and every turn made on time), the answer
// before the first surface, in the background and after a reset, and how far one frame moves
// the book when the host passes a long, huge or meaningless time.
#include <fstream>
#include <limits>

#include "app/talvorinda.h"
#include "book/flags.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "screens/frame/story_page.h"
#include "tests/book/book_harness.h"

namespace {

using namespace booktest;

double bookTime() { return eng::Director::instance().time(); }

nlohmann::json manifestEntry(const std::string& file) {
    std::ifstream in(fs::path(BOOK_ASSETS) / "mfx" / "manifest.json");
    return nlohmann::json::parse(in)["files"][file];
}

// A host that draws only when told: a frame of 1/60 s while something moves, otherwise it sleeps
// exactly the wait it was given. Stops when nothing will change until a touch; returns the frames.
int sleepingHost(double until) {
    int frames = 0;
    while (bookTime() < until) {
        const double due = talvorinda_seconds_to_next_frame();
        if (due < 0) break;
        talvorinda_frame(due == 0 ? 1.0 / 60 : due);
        if (++frames > 5000) break;
    }
    return frames;
}

class SleepingHost : public testing::TestWithParam<int> {};

TEST_P(SleepingHost, SeesEveryWordLitAtItsStartAndTheArrowsBrightenThenSleepsUntilATouch) {
    const int language = GetParam();
    auto s = boot(1280, 800);
    _IDIOMA = language;
    talvorinda_set_read_along(1);
    ASSERT_TRUE(s->open(21));  // the frame alone: only the words and the arrows' hint change
    const double start = bookTime();
    const int frames = sleepingHost(start + 60);
    EXPECT_LT(talvorinda_seconds_to_next_frame(), 0);
    EXPECT_GT(bookTime(), start + 10);  // the hint has run to its end
    EXPECT_EQ(page()->nextArrow->opacity(), 150);
    EXPECT_EQ(page()->captionLabel->lit(), std::nullopt);
    // Five seconds of fading at 60 frames a second, a frame or two (the sound moves in whole
    // samples) for each word's start and end, and hardly any other.
    const nlohmann::json words = manifestEntry(talvorinda::narrationFile(21, language))["words"];
    EXPECT_LT(frames, 300 + 4 * static_cast<int>(words.size()) + 10);
    const auto lits = s->eventsOf("caption.lit");
    for (const nlohmann::json& w : words) {
        auto hit = std::find_if(lits.begin(), lits.end(),
                                [&](const nlohmann::json& e) { return e["first"] == w[2]; });
        ASSERT_NE(hit, lits.end()) << w;
        EXPECT_EQ((*hit)["last"], w[3]);
        const double late = (*hit)["time"].get<double>() - start - w[0].get<double>();
        EXPECT_GE(late, -1e-9) << w;
        // While the arrows fade the host draws every frame; before, it came back at the start.
        EXPECT_LT(late, w[0].get<double>() < 5 ? 1e-4 : 1.0 / 60 + 1e-4) << w;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SleepingHost, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param ? std::string("Spanish") : std::string("English");
                         });

// A host with a device that pulls, whose clock counts seconds since the machine started (a day
// here, as a performance counter's): it steps each frame from one wake to the next on that clock,
// which rounds the wait it was given, and the lit word follows the book's clock. The word due at a
// wake is lit there, and no wait is shorter than the clock can step (the host would spin on it).
TEST(SleepingHostClock, LightsEachWordAtTheWakeForItsStart) {
    auto s = boot(1280, 800);
    talvorinda_set_read_along(1);
    ASSERT_TRUE(s->open(21));
    const double start = bookTime();
    std::vector<std::int16_t> chunk(2 * 1024);
    double clock = 86400.1;
    for (int frames = 0; frames < 5000 && bookTime() < start + 5; ++frames) {
        const double due = talvorinda_seconds_to_next_frame();
        const double wake = clock + (due > 0 ? due : 1.0 / 60);
        ASSERT_GT(wake, clock) << "a wait of " << due << " s, " << bookTime() - start << " s in";
        // The device has pulled what is heard up to the wake.
        const eng::AudioEngine& audio = eng::AudioEngine::instance();
        for (int pulls = 0; pulls < 64 && audio.musicState() == eng::MusicState::Playing &&
                            audio.musicPosition() < bookTime() - start + (wake - clock);
             ++pulls)
            talvorinda_audio_render(chunk.data(), 1024, 44100);
        talvorinda_frame(wake - clock);
        clock = wake;
    }
    const auto lits = s->eventsOf("caption.lit");
    const nlohmann::json words = manifestEntry("mfx/en/21.mp3")["words"];
    for (const nlohmann::json& w : words) {
        auto hit = std::find_if(lits.begin(), lits.end(),
                                [&](const nlohmann::json& e) { return e["first"] == w[2]; });
        ASSERT_NE(hit, lits.end()) << w;
        const double late = (*hit)["time"].get<double>() - start - w[0].get<double>();
        EXPECT_GE(late, -1e-5) << w;
        EXPECT_LT(late, 1e-5) << w;
    }
}

TEST(SleepingHostTurns, ThePageTurnsByItselfOnTimeAfterAFewWakes) {
    auto s = boot(1280, 800);
    talvorinda_set_auto_turn(8);
    ASSERT_TRUE(s->open(21));
    const double start = bookTime();
    const double length = eng::AudioEngine::duration("mfx/en/21.mp3").value();
    ASSERT_LT(length, 3.5);
    s->wait(10.5);  // the narration and the hint's fade are over
    s->clearEvents();
    const int frames = sleepingHost(start + length + 8.1);
    const auto replaces = s->eventsOf("scene.replace");
    ASSERT_EQ(replaces.size(), 1u);
    EXPECT_EQ(replaces[0]["to"], "Scene22");
    EXPECT_NEAR(replaces[0]["time"].get<double>(), start + length + 8, 0.03);
    // A wake or two for the wait's 0.65 s (60 frames a second would be 39), then the turn's
    // first frames.
    EXPECT_LT(frames, 10);
}

TEST(NextFrame, NotUntilATouchBeforeTheFirstSurfaceInTheBackgroundAndAfterAReset) {
    talvorinda::resetProcess();
    EXPECT_EQ(talvorinda_seconds_to_next_frame(), TALVORINDA_UNTIL_TOUCH);
    EXPECT_EQ(talvorinda_frame(1.0 / 60), 0);
    {
        auto s = boot(1280, 800);
        EXPECT_EQ(talvorinda_seconds_to_next_frame(), 0);  // the title is not shown yet
        s->frames(1);
        EXPECT_EQ(talvorinda_seconds_to_next_frame(), 0);  // page 1 is built unseen next
        s->frames(1);
        EXPECT_EQ(talvorinda_seconds_to_next_frame(), TALVORINDA_UNTIL_TOUCH);  // it stands still
        ASSERT_TRUE(s->open(1));
        s->frames(1);
        EXPECT_EQ(talvorinda_seconds_to_next_frame(), 0);  // the heroine moves
        s->background();
        EXPECT_EQ(talvorinda_seconds_to_next_frame(), TALVORINDA_UNTIL_TOUCH);
        s->foreground();
        EXPECT_EQ(talvorinda_seconds_to_next_frame(), 0);
    }
    EXPECT_EQ(talvorinda_seconds_to_next_frame(), TALVORINDA_UNTIL_TOUCH);
}

TEST(FrameStep, ALongStepMovesTheBookAQuarterSecondAndAWaitingTurnWaitsOn) {
    auto s = boot(1280, 800);
    talvorinda_set_auto_turn(1);
    ASSERT_TRUE(s->open(2));
    while (eng::AudioEngine::instance().musicState() != eng::MusicState::Ended && bookTime() < 30)
        s->frames(1);
    s->wait(0.5);  // half a second before the turn
    s->clearEvents();
    // Back from the background after a day, as a phone's host measures it.
    s->background();
    s->foreground();
    double before = bookTime();
    talvorinda_frame(1e5);
    EXPECT_NEAR(bookTime() - before, 0.25, 1e-9);
    EXPECT_TRUE(s->eventsOf("scene.replace").empty());
    // Huge, absurd and milliseconds-for-seconds times: a quarter second each.
    for (double seconds : {1e6, 1e300, 16.0}) {
        before = bookTime();
        talvorinda_frame(seconds);
        EXPECT_NEAR(bookTime() - before, 0.25, 1e-9) << seconds;
    }
    EXPECT_EQ(s->dump()["scene"], "Scene3");  // the turn came in its time, 0.25 s into the steps
}

TEST(FrameStep, AHostThatSleptThroughAnAnnouncedWaitMovesOnByIt) {
    auto s = boot(1280, 800);
    ASSERT_TRUE(s->open(21));
    s->frames(1);
    const double wait = talvorinda_seconds_to_next_frame();
    ASSERT_GT(wait, 1);  // the arrows' hint
    const double before = bookTime();
    talvorinda_frame(wait + 10);
    EXPECT_NEAR(bookTime() - before, wait + 0.25, 1e-9);
    // Asked once, the wait is spent by one frame.
    talvorinda_frame(10);
    EXPECT_NEAR(bookTime() - before, wait + 0.5, 1e-9);
}

TEST(FrameStep, TimesThatAreNotOneMoveNothingAndAreLoggedOnce) {
    std::vector<std::string> lines;
    eng::LogSink previous = eng::setLogSink([&](eng::LogLevel, const std::string& line) {
        if (line.find("not a frame time") != std::string::npos) lines.push_back(line);
    });
    {
        auto s = boot(1280, 800);
        ASSERT_TRUE(s->open(1));
        s->frames(3);
        const double before = bookTime();
        const double nan = std::numeric_limits<double>::quiet_NaN(),
                     inf = std::numeric_limits<double>::infinity();
        for (double seconds : {nan, inf, -inf, -1.0, -1e-9})
            for (int i = 0; i < 10; ++i) talvorinda_frame(seconds);
        EXPECT_EQ(bookTime(), before);
        s->frames(1);
        EXPECT_NEAR(bookTime(), before + 1.0 / 60, 1e-12);
    }
    eng::setLogSink(previous);
    EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
