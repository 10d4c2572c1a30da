// Read-along and pages that turn by themselves, through the real library on the book's narration:
// the lit word against the manifest's word times and the music channel's position, what switches
// it off, a bad manifest, the automatic turn's timing and what stops it, the options' entries, and
// the caption's size on wide windows.
#include <algorithm>
#include <cmath>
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
using talvorinda::StoryPage;

struct Word {
    double start, end;
    int first, last;
};

// The manifest's words for a file, read here rather than through the library.
std::vector<Word> manifestWords(const std::string& file) {
    std::ifstream in(fs::path(BOOK_ASSETS) / "mfx" / "manifest.json");
    nlohmann::json manifest = nlohmann::json::parse(in);
    std::vector<Word> words;
    for (const auto& w : manifest["files"][file]["words"])
        words.push_back({w[0].get<double>(), w[1].get<double>(), w[2].get<int>(), w[3].get<int>()});
    return words;
}

eng::AudioEngine& audio() { return eng::AudioEngine::instance(); }
double position() { return audio().musicPosition(); }

// The caption's lit range in the scene dump: [first, last] or null.
nlohmann::json dumpedLit(const Session& s) {
    const nlohmann::json dump = s.dump();
    const nlohmann::json* label = findNode(dump["root"], "captionLabel");
    return label ? label->value("lit", nlohmann::json("absent")) : nlohmann::json("absent");
}

std::optional<eng::CharRange> lit() { return page()->captionLabel->lit(); }

// Frames until the music has reached `seconds`; then one more, whose update sees that position.
// Returns the position the lit word follows.
double playTo(Session& s, double seconds) {
    for (int guard = 0; position() < seconds && guard < 60 * 60; ++guard) s.frames(1);
    const double heard = position();
    s.frames(1);
    return heard;
}

std::optional<eng::CharRange> expectedAt(const std::vector<Word>& words, double at) {
    for (const Word& w : words)
        if (w.start <= at && at < w.end) return eng::CharRange{w.first, w.last};
    return std::nullopt;
}

std::unique_ptr<Session> bootIn(int language, const std::string& assets = BOOK_ASSETS) {
    auto s = boot(1280, 800, assets);
    _IDIOMA = language;
    talvorinda_set_read_along(1);
    return s;
}

struct ReadCase {
    int page;
    int language;
};

class ReadAlong : public testing::TestWithParam<ReadCase> {};

// Inside every third word (and the last) the word is lit; between lines nothing is.
TEST_P(ReadAlong, LightsTheWordWhoseIntervalHoldsThePlayPosition) {
    const auto [number, language] = GetParam();
    auto s = bootIn(language);
    ASSERT_TRUE(s->open(number));
    const std::vector<Word> words = manifestWords(talvorinda::narrationFile(number, language));
    ASSERT_GT(words.size(), 5u);
    EXPECT_EQ(lit(), std::nullopt);  // before the first word
    const std::string& caption = page()->captionLabel->text();
    std::vector<size_t> chosen;
    for (size_t i = 0; i + 1 < words.size(); i += 3) chosen.push_back(i);
    chosen.push_back(words.size() - 1);
    for (size_t i : chosen) {
        const Word& w = words[i];
        const double heard = playTo(*s, (w.start + w.end) / 2);
        ASSERT_LT(heard, w.end) << "word " << i;
        EXPECT_EQ(lit(), expectedAt(words, heard))
            << "word " << i << " at " << heard << " s in " << caption;
        EXPECT_EQ(dumpedLit(*s), (nlohmann::json{w.first, w.last}));
        EXPECT_EQ(s->dump()["options"]["readAlong"], true);
    }
    // Once the narration ended, nothing is lit.
    for (int guard = 0; audio().musicState() == eng::MusicState::Playing && guard < 60 * 30;
         ++guard)
        s->frames(1);
    s->frames(1);
    EXPECT_EQ(lit(), std::nullopt);
    EXPECT_TRUE(dumpedLit(*s).is_null());
}

INSTANTIATE_TEST_SUITE_P(Pages, ReadAlong,
                         testing::Values(ReadCase{1, 0}, ReadCase{1, 1}, ReadCase{9, 0},
                                         ReadCase{9, 1}),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                             return "Page" + std::to_string(info.param.page) +
                                    (info.param.language ? "Es" : "En");
                         });

TEST(ReadAlong, PausesAndTheBackgroundKeepItInStep) {
    auto s = bootIn(0);
    ASSERT_TRUE(s->open(1));
    const std::vector<Word> words = manifestWords("mfx/en/1.mp3");
    playTo(*s, (words[2].start + words[2].end) / 2);

    // In the background the page does not change; back in front it lights what the music has
    // reached.
    s->background();
    const auto before = lit();
    s->wait(1);
    EXPECT_EQ(lit(), before);
    s->foreground();
    const double heard = position();
    s->frames(1);
    EXPECT_EQ(lit(), expectedAt(words, heard));

    // Narration switched off: nothing lit, though the music is only paused.
    tapOn(*s, page()->soundButton);
    s->frames(2);
    EXPECT_EQ(audio().musicState(), eng::MusicState::Paused);
    EXPECT_EQ(lit(), std::nullopt);
    // Back on, it plays from the beginning: nothing until the first word, then the first word.
    tapOn(*s, page()->soundButton);
    s->frames(1);
    EXPECT_EQ(lit(), std::nullopt);
    playTo(*s, (words[0].start + words[0].end) / 2);
    EXPECT_EQ(lit(), (eng::CharRange{words[0].first, words[0].last}));

    // Captions switched off show nothing; back on, the word that is spoken.
    tapOn(*s, page()->textButton);
    s->frames(1);
    EXPECT_EQ(lit(), std::nullopt);
    tapOn(*s, page()->textButton);
    const double now = playTo(*s, words[1].start + 0.01);
    EXPECT_EQ(lit(), expectedAt(words, now));
    EXPECT_NE(lit(), std::nullopt);

    // Switched off by the host: nothing.
    talvorinda_set_read_along(0);
    s->frames(1);
    EXPECT_EQ(lit(), std::nullopt);
}

// A host that pulls sound faster than the frames come (or stops pulling): the lit word keeps to
// the book's clock only while that stays within a quarter second of what was pulled, then to the
// pulls.
TEST(ReadAlong, StaysWithTheSoundTheHostPulled) {
    auto s = bootIn(0);
    ASSERT_TRUE(s->open(1));
    const std::vector<Word> words = manifestWords("mfx/en/1.mp3");
    std::vector<std::int16_t> buffer(2 * 1470);
    int checked = 0;
    for (int frame = 0; frame < 150; ++frame) {
        // Two frames' worth of sound per frame, and none at all for a while in the middle.
        if (frame < 60 || frame > 90) talvorinda_audio_render(buffer.data(), 1470, 44100);
        s->frames(1);
        const double pulled = position();
        if (!lit()) continue;
        ++checked;
        auto w = std::find_if(words.begin(), words.end(),
                              [&](const Word& w) { return w.first == lit()->first; });
        ASSERT_NE(w, words.end());
        EXPECT_LE(w->start, pulled + 0.25 + 1e-6) << frame << ": " << pulled << " s";
        EXPECT_GE(w->end, pulled - 0.25 - 1e-6) << frame << ": " << pulled << " s";
    }
    EXPECT_GT(position(), 3.9);  // 119 pulls of 1/30 s, well ahead of the 2.5 s the clock has run
    EXPECT_GT(checked, 60);
}

// A device pulls in chunks, ahead of what it plays: the word is lit on the book's clock, in the
// first frame at or after its start, never a chunk early.
TEST(ReadAlong, ADevicesChunksLightEachWordInTheFirstFrameAfterItsStart) {
    auto s = bootIn(0);
    ASSERT_TRUE(s->open(20));
    const std::vector<Word> words = manifestWords("mfx/en/20.mp3");
    s->clearEvents();
    std::vector<std::int16_t> buffer(2 * 2048);
    const double start = eng::Director::instance().time();
    for (int frame = 0; frame < 60 * 11; ++frame) {
        // Like a device with a buffer of 2048 frames: it pulls a chunk as soon as it has played
        // what it pulled.
        if (position() <= eng::Director::instance().time() - start)
            talvorinda_audio_render(buffer.data(), 2048, 44100);
        s->frames(1);
    }
    const auto lits = s->eventsOf("caption.lit");
    for (const Word& w : words) {
        auto hit = std::find_if(lits.begin(), lits.end(),
                                [&](const nlohmann::json& e) { return e["first"] == w.first; });
        ASSERT_NE(hit, lits.end()) << w.start;
        EXPECT_EQ((*hit)["last"], w.last);
        const double late = (*hit)["time"].get<double>() - start - w.start;
        EXPECT_GE(late, -1e-9) << w.start;
        EXPECT_LT(late, 1.0 / 60 + 1e-9) << w.start;
    }
}

TEST(ReadAlong, ATurnMidWordLightsNothingOnTheNewPageUntilItsNarrationSpeaks) {
    auto s = bootIn(0);
    ASSERT_TRUE(s->open(1));
    const std::vector<Word> first = manifestWords("mfx/en/1.mp3"),
                            next = manifestWords("mfx/en/2.mp3");
    playTo(*s, (first[4].start + first[4].end) / 2);
    ASSERT_NE(lit(), std::nullopt);
    tapOn(*s, page()->nextArrow);
    s->frames(1);
    ASSERT_EQ(s->dump()["scene"], "Scene2");
    while (position() < next[0].start - 0.02) {
        EXPECT_EQ(lit(), std::nullopt) << position();
        s->frames(1);
    }
    playTo(*s, (next[0].start + next[0].end) / 2);
    EXPECT_EQ(lit(), (eng::CharRange{next[0].first, next[0].last}));
}

TEST(ReadAlong, AnIdlePageIsDrawnAgainWhenTheLitWordChanges) {
    auto s = bootIn(0);
    ASSERT_TRUE(s->open(21));  // the frame alone: once the arrows' hint is over, nothing moves
    s->wait(11);
    tapOn(*s, page()->soundButton);
    tapOn(*s, page()->soundButton);  // the narration again, from its beginning, on a still page
    int changes = 0, drawn = 0;
    for (int i = 0; i < 60 * 6; ++i) {
        const auto before = lit();
        s->frames(1);
        drawn += eng::Director::instance().lastFrameChanged() ? 1 : 0;  // what a host presents
        if (lit() != before) ++changes;
    }
    EXPECT_GT(changes, 4);
    EXPECT_EQ(drawn, changes + 1);  // and once for the taps
}

TEST(ReadAlong, IsOffByDefault) {
    auto s = boot(1280, 800);
    ASSERT_TRUE(s->open(1));
    s->wait(2);
    EXPECT_EQ(lit(), std::nullopt);
    EXPECT_EQ(s->dump()["options"], (nlohmann::json{{"readAlong", false}, {"autoTurn", 0}}));
}

// An asset folder that is the book's own except for its narration manifest.
class ManifestRoot {
  public:
    explicit ManifestRoot(const std::string& manifest) : dir_(scratch("manifest") / "assets") {
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "mfx");
        for (const auto& entry : fs::directory_iterator(BOOK_ASSETS))
            if (entry.path().filename() != "mfx")
                fs::create_symlink(entry.path(), dir_ / entry.path().filename());
        for (const char* lang : {"en", "es", "idiomes"})
            fs::create_directory_symlink(fs::path(BOOK_ASSETS) / "mfx" / lang, dir_ / "mfx" / lang);
        if (!manifest.empty()) std::ofstream(dir_ / "mfx" / "manifest.json") << manifest;
    }
    std::string path() const { return dir_.string(); }

  private:
    fs::path dir_;
};

// The book's manifest with page 1's English entry changed by `edit`.
std::string editedManifest(const std::function<void(nlohmann::json&)>& edit) {
    std::ifstream in(fs::path(BOOK_ASSETS) / "mfx" / "manifest.json");
    nlohmann::json manifest = nlohmann::json::parse(in);
    edit(manifest["files"]["mfx/en/1.mp3"]);
    return manifest.dump();
}

struct BadManifest {
    const char* name;
    std::string manifest;
    const char* logged;  // a part of the one line logged
};

TEST(ReadAlong, ABadManifestLogsOneLineAndLightsNothing) {
    const std::vector<BadManifest> cases = {
        {"missing", "", "cannot open"},
        {"not JSON", "{\"files\": [", "not a narration manifest"},
        {"another caption",
         editedManifest([](nlohmann::json& e) { e["text"] = "Another caption."; }),
         "another caption"},
        {"no words", editedManifest([](nlohmann::json& e) { e.erase("words"); }), "no word times"},
        {"past the end", editedManifest([](nlohmann::json& e) { e["words"].back()[1] = 30.0; }),
         "outside the file"},
        {"outside the caption",
         editedManifest([](nlohmann::json& e) { e["words"].back()[3] = 500; }),
         "outside the caption"},
        {"wrapping into the caption",
         editedManifest([](nlohmann::json& e) { e["words"].back()[3] = 4294967296LL + 114; }),
         "outside the caption"},
        {"overlapping",
         editedManifest([](nlohmann::json& e) { e["words"][1][0] = e["words"][0][0]; }), "overlap"},
        {"not a word", editedManifest([](nlohmann::json& e) { e["words"][2] = "once"; }),
         "not [start"},
    };
    for (const BadManifest& c : cases) {
        SCOPED_TRACE(c.name);
        ManifestRoot root(c.manifest);
        std::vector<std::string> lines;
        eng::LogSink previous = eng::setLogSink([&](eng::LogLevel, const std::string& line) {
            if (line.find("manifest") != std::string::npos) lines.push_back(line);
        });
        {
            auto s = bootIn(0, root.path());
            ASSERT_TRUE(s->open(1));
            for (int i = 0; i < 4 * 60; ++i) {
                s->frames(1);
                ASSERT_EQ(lit(), std::nullopt) << i;
            }
            // Page 2's entry is sound: a bad entry spoils only its own page.
            if (c.logged != std::string("cannot open") &&
                c.logged != std::string("not a narration manifest")) {
                tapOn(*s, page()->nextArrow);
                s->wait(1.5);
                EXPECT_NE(lit(), std::nullopt);
            }
            ASSERT_TRUE(s->open(1));
            s->wait(2);
        }
        eng::setLogSink(previous);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    }
}

// --- Turning by itself -------------------------------------------------------------------------

// Frames until the narration has ended; the director's time then.
double playToEnd(Session& s) {
    for (int guard = 0; audio().musicState() != eng::MusicState::Ended && guard < 60 * 60; ++guard)
        s.frames(1);
    EXPECT_EQ(audio().musicState(), eng::MusicState::Ended);
    return s.dump()["time"].get<double>();
}

TEST(AutoTurn, TurnsExactlyTheSetTimeAfterTheNarrationEndedAsTheNextArrowDoes) {
    for (double after : {0.5, 3.0}) {
        SCOPED_TRACE(after);
        auto s = boot(1280, 800);
        talvorinda_set_auto_turn(after);
        ASSERT_TRUE(s->open(2));
        const double ended = playToEnd(*s);
        s->clearEvents();
        while (s->eventsOf("scene.replace").empty() &&
               s->dump()["time"].get<double>() < ended + after + 1)
            s->frames(1);
        const auto replaces = s->eventsOf("scene.replace");
        ASSERT_EQ(replaces.size(), 1u);
        EXPECT_NEAR(replaces[0]["time"].get<double>(), ended + after, 1e-9);
        EXPECT_EQ(replaces[0]["to"], "Scene3");
        EXPECT_EQ(replaces[0]["transition"], "pageTurn");
        EXPECT_EQ(replaces[0]["duration"], 1.0);
        EXPECT_EQ(replaces[0]["backwards"], false);
    }
}

// What the reader sees and hears from a turn on, without the frame numbers and times.
std::vector<nlohmann::json> afterTurn(Session& s) {
    s.wait(3);
    std::vector<nlohmann::json> out;
    for (nlohmann::json e : visible(s.events())) {
        e.erase("frame");
        e.erase("time");
        out.push_back(e);
    }
    return out;
}

TEST(AutoTurn, DoesWhatTheNextArrowDoes) {
    // The same scene change, narration and host calls follow either turn.
    std::vector<nlohmann::json> byArrow, byItself;
    for (bool arrow : {true, false}) {
        auto s = boot(1280, 800);
        talvorinda_set_auto_turn(arrow ? 0 : 1);
        ASSERT_TRUE(s->open(12));
        playToEnd(*s);
        if (arrow) {
            s->wait(1);
            s->clearEvents();
            tapOn(*s, page()->nextArrow);
        } else {
            s->wait(0.5);
            s->clearEvents();
        }
        (arrow ? byArrow : byItself) = afterTurn(*s);
    }
    ASSERT_FALSE(byArrow.empty());
    EXPECT_EQ(byItself, byArrow);
}

TEST(AutoTurn, ATouchDuringTheWaitCancelsIt) {
    auto s = boot(1280, 800);
    talvorinda_set_auto_turn(1);
    ASSERT_TRUE(s->open(2));
    playToEnd(*s);
    s->wait(0.5);
    s->clearEvents();
    // On the caption strip, where no button is.
    s->tap(10, 10);
    s->wait(3);
    EXPECT_TRUE(s->eventsOf("scene.replace").empty());
    EXPECT_EQ(s->dump()["scene"], "Scene2");
}

TEST(AutoTurn, NeverOnTheLastPageTheTitleOrWithNarrationOff) {
    {
        auto s = boot(1280, 800);
        talvorinda_set_auto_turn(1);
        s->wait(5);  // the title screen
        ASSERT_TRUE(s->open(28));
        s->wait(15);
        EXPECT_TRUE(s->eventsOf("scene.replace").size() == 1u);  // only the open
    }
    {
        auto s = boot(1280, 800);
        talvorinda_set_auto_turn(1);
        ASSERT_TRUE(s->open(27));
        playToEnd(*s);
        s->wait(1.5);
        EXPECT_EQ(s->dump()["scene"], "Scene28");  // page 27 itself turns, to the closing page
        s->wait(20);
        EXPECT_EQ(s->dump()["scene"], "Scene28");
    }
    {
        auto s = boot(1280, 800);
        talvorinda_set_auto_turn(1);
        ASSERT_TRUE(s->open(2));
        tapOn(*s, page()->soundButton);  // narration off
        s->wait(10);
        EXPECT_EQ(s->dump()["scene"], "Scene2");
    }
    {
        auto s = boot(1280, 800);  // off by default
        ASSERT_TRUE(s->open(2));
        s->wait(15);
        EXPECT_EQ(s->dump()["scene"], "Scene2");
    }
}

TEST(ReadingOptions, TheEntriesClampWhatTheyAreGiven) {
    auto s = boot(1280, 800);
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    for (auto [given, kept] : std::vector<std::pair<double, double>>{{5, 5},
                                                                     {0, 0},
                                                                     {-3, 0},
                                                                     {600, 600},
                                                                     {601, 600},
                                                                     {1e300, 600},
                                                                     {inf, 600},
                                                                     {-inf, 0},
                                                                     {nan, 0}}) {
        talvorinda_set_auto_turn(given);
        EXPECT_EQ(s->dump()["options"]["autoTurn"].get<double>(), kept) << given;
    }
    talvorinda_set_read_along(7);
    EXPECT_EQ(s->dump()["options"]["readAlong"], true);
    talvorinda_set_read_along(0);
    EXPECT_EQ(s->dump()["options"]["readAlong"], false);
}

// --- The caption's size
// ---------------------------------------------------------------------------

TEST(CaptionSize, WideWindowsKeepTheCaptionsShareOfThePage) {
    struct Case {
        int width, height;
        float fontSize;
    };
    const std::vector<Case> cases = {
        {1280, 800, 1280.0f / 22},  {1024, 768, 1024.0f / 22},   {800, 600, 800.0f / 22},
        {2560, 1600, 2560.0f / 22}, {2340, 1080, 1080 / 13.75f}, {2400, 1080, 1080 / 13.75f},
    };
    double share1610 = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto s = boot(c.width, c.height);
        ASSERT_TRUE(s->open(1));
        EXPECT_EQ(page()->captionLabel->fontSize(), c.fontSize);
        const double share = page()->captionLabel->boundingBox().size.height / c.height;
        if (c.width == 1280) share1610 = share;
        if (c.width * 10 > c.height * 16) {
            EXPECT_NEAR(share, share1610, 0.01);
        }
    }
}

}  // namespace
