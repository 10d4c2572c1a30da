// The closing page: its reduced frame, the order in which its three boxes are tested (the logo,
// the rate picture, the back arrow), its narration rules per language, and its two ways out; with
// the book's own pictures, the back arrow stays clear of the rate picture at every landscape shape.
#include "book/flags.h"
#include "engine/audio/audio_engine.h"
#include "engine/image/image.h"
#include "screens/pages/Scene28.h"
#include "tests/book/book_harness.h"

namespace {

using namespace booktest;
using talvorinda::Scene28;

// The rate picture wider than the logo but flatter than the arrow, so that it reaches over the
// back arrow and still leaves some of the arrow uncovered.
std::string closingPictures() {
    // Static, so the pictures are set up on the first call and shared by the later tests. The
    // sizes matter: the tests' expected scales are worked out from the logo's width of 200 and the
    // arrow's height of 120, and the overlaps from the rate picture's 300 by 40.
    static const PictureRoot root("closing", {
                                                 {"menu/fondo28.png", 64, 48},
                                                 {"menu/tovimeko.png", 200, 100},
                                                 {"menu/rate.png", 300, 40},
                                                 {"menu/next_i.png", 80, 120},
                                                 {"menu/config1.png", 50, 50},
                                                 {"menu/config2.png", 50, 50},
                                                 {"menu/base_label.png", 16, 8},
                                             });
    return root.path();
}

// The pointer belongs to the page now showing, so callers fetch it again each time they open the
// page. The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
Scene28* openClosing(Session& s) {
    EXPECT_TRUE(s.open(28));
    return screen<Scene28>();
}

// Keeps the order of the calls and leaves out other host calls, such as the interstitial's. The
// arguments are the language first, then 2 for the logo or 1 for the rate picture, so {1, 2} is
// the logo tapped in Spanish.
std::vector<std::vector<int>> linkCalls(const Session& s) {
    std::vector<std::vector<int>> out;
    for (const auto& e : s.eventsOf("host.call"))
        if (e["method"] == "openUrlJNI") out.push_back(e["args"].get<std::vector<int>>());
    return out;
}

TEST(ClosingPage, LayoutOfTheReducedFrame) {
    auto s = boot(1280, 800, closingPictures());
    _TEXT_ON = 0;  // this page shows its words whatever the caption toggle says
    Scene28* p = openClosing(*s);
    ASSERT_NE(p, nullptr);
    const float W = 1280, H = 800;
    const eng::Node* background = named(p, "background");
    EXPECT_FLOAT_EQ(background->opacity(), 220);
    EXPECT_EQ(worldBox(background), eng::Rect(0, 0, W, H));
    EXPECT_TRUE(p->captionLabel->isVisible());
    EXPECT_EQ(p->captionLabel->text(), " The end ");
    EXPECT_FLOAT_EQ(named(p, "configItem")->opacity(), 100);

    // 1280 / 2.1 is about 610, so the 200-wide logo is enlarged about 3.05 times.
    const float logoScale = W / 2.1f / 200;
    EXPECT_FLOAT_EQ(p->makerLogo->scale(), logoScale);
    // At that factor the 300-wide picture becomes about 914 wide. Fitted to the same width as the
    // logo it would have a factor of about 2.03.
    EXPECT_FLOAT_EQ(p->rateButton->scale(), logoScale);  // the logo's factor, not its own
    // The logo begins and the rate picture ends on the centre line, x = 640. With 914 units to its
    // left, the rate picture runs past the window's left edge and so over the arrow.
    EXPECT_FLOAT_EQ(p->makerLogo->boundingBox().minX(), W / 2);
    EXPECT_FLOAT_EQ(p->rateButton->boundingBox().maxX(), W / 2);
    // The arrow follows the window's height instead: a third of 800 is about 267, a factor of
    // about 2.22 for a picture 120 high.
    EXPECT_FLOAT_EQ(p->prevArrow->scale(), H / 3 / 120);
    EXPECT_FLOAT_EQ(p->prevArrow->opacity(), 50);
    // The arrow brightens with time: from 50 to 100 in the first 7.5 seconds, then to 150 in the
    // next 5.
    s->wait(7.5);
    EXPECT_NEAR(p->prevArrow->opacity(), 100, 0.5);
    s->wait(5);
    EXPECT_NEAR(p->prevArrow->opacity(), 150, 0.5);

    // No toolbar and no right arrow.
    for (const char* absent :
         {"soundButton", "textButton", "repeatButton", "nextArrow", "soundOffMark"})
        EXPECT_EQ(named(p, absent), nullptr) << absent;

    // The language is changed before the page is opened again, and p is taken anew because the
    // earlier page has been replaced.
    _IDIOMA = 1;
    p = openClosing(*s);
    EXPECT_EQ(p->captionLabel->text(), " Fin ");
}

// The point is a function of the page, worked out on the page just opened, since it depends on the
// boxes laid out there. A null turnsTo means the touch must not change the page.
struct ClosingTouch {
    const char* what;
    eng::Vec2 (*where)(const Scene28&);
    std::vector<std::vector<int>> links;  // openUrlJNI calls, English
    const char* turnsTo;
};

// Heights count from the bottom of the window: winSize.height - 1 is the top edge, and y = 2 lies
// in the caption.
const std::vector<ClosingTouch> kClosingTouches = {
    // On the centre line both pictures hold the touch; the logo is tested first.
    {"centre line",
     [](const Scene28& p) { return eng::Vec2(p.winSize.width / 2, p.winSize.height / 2); },
     {{0, 2}},
     nullptr},
    {"logo",
     [](const Scene28& p) { return centreOf(p.makerLogo->boundingBox()); },
     {{0, 2}},
     nullptr},
    {"rate",
     [](const Scene28& p) { return centreOf(p.rateButton->boundingBox()); },
     {{0, 1}},
     nullptr},
    {"rate over the arrow",
     [](const Scene28& p) { return eng::Vec2(5, p.winSize.height / 2); },
     {{0, 1}},
     nullptr},
    {"arrow outside the rate picture",
     [](const Scene28& p) { return eng::Vec2(5, p.prevArrow->boundingBox().minY() + 1); },
     {},
     "Scene27"},
    {"top centre",
     [](const Scene28& p) { return eng::Vec2(p.winSize.width / 2, p.winSize.height - 1); },
     {},
     nullptr},
    {"right edge",
     [](const Scene28& p) { return eng::Vec2(p.winSize.width - 1, p.winSize.height / 2); },
     {},
     nullptr},
    {"caption", [](const Scene28& p) { return eng::Vec2(p.winSize.width / 2, 2); }, {}, nullptr},
};

TEST(ClosingPage, BoxesAreTestedLogoFirstThenRateThenArrow) {
    auto s = boot(1280, 800, closingPictures());
    Scene28* first = openClosing(*s);
    ASSERT_NE(first, nullptr);
    // The cases only test the order where the boxes really meet.
    ASSERT_TRUE(first->rateButton->boundingBox().contains({5, 400}));
    // The point (5, 400) lies in both the rate picture and the arrow, so the link expected there
    // proves that the rate picture is tested before the arrow.
    ASSERT_TRUE(first->prevArrow->boundingBox().contains({5, 400}));
    // Edges count as inside, so x = 640, where the logo starts and the rate picture ends, belongs
    // to both.
    ASSERT_TRUE(first->makerLogo->boundingBox().contains({640, 400}));
    ASSERT_TRUE(first->rateButton->boundingBox().contains({640, 400}));
    // One unit above the arrow's lower edge the flatter rate picture is already out of reach,
    // about 122 high against the arrow's 267, so only the arrow can answer.
    ASSERT_FALSE(
        first->rateButton->boundingBox().contains({5, first->prevArrow->boundingBox().minY() + 1}));
    for (const ClosingTouch& c : kClosingTouches) {
        SCOPED_TRACE(c.what);
        Scene28* p = openClosing(*s);
        // Opening the page records events of its own. Clearing them here leaves only what the tap
        // causes.
        s->clearEvents();
        const eng::Vec2 at = c.where(*p);
        s->tap(at.x, at.y);
        EXPECT_EQ(linkCalls(*s), c.links);
        const auto replaces = s->eventsOf("scene.replace");
        if (!c.turnsTo) {
            EXPECT_TRUE(replaces.empty());
            continue;
        }
        ASSERT_EQ(replaces.size(), 1u);
        EXPECT_EQ(replaces[0]["to"], c.turnsTo);
        EXPECT_EQ(replaces[0]["transition"], "pageTurn");
        EXPECT_EQ(replaces[0]["backwards"], true);
        // A fresh page 27: its narration starts again.
        EXPECT_EQ(musicPlays(*s), std::vector<std::string>{"mfx/en/27.mp3"});
    }
}

// Where a child sees the back arrow, as a fraction of its picture from the upper left: the centre
// of the picture's ink.
eng::Vec2 visibleCentreOfTheArrow() {
    eng::Image arrow;
    const eng::ImageResult read =
        eng::decodePng(std::string(BOOK_ASSETS) + "/menu/next_i.png", arrow);
    EXPECT_EQ(read.error, eng::ImageError::None) << read.reason;
    // The box starts inside out, so a picture with no visible pixel leaves minX above maxX and
    // fails the check below.
    int minX = arrow.width, minY = arrow.height, maxX = 0, maxY = 0;
    for (int y = 0; y < arrow.height; ++y)
        for (int x = 0; x < arrow.width; ++x)
            if (arrow.rgba[(static_cast<size_t>(y) * arrow.width + x) * 4 + 3] > 0) {
                // The maxima are one past the last inked pixel: ink in columns 10 to 29 gives 10
                // and 30, and a centre of 20.
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x + 1);
                maxY = std::max(maxY, y + 1);
            }
    EXPECT_LT(minX, maxX) << "the arrow has ink";
    return {(minX + maxX) / 2.0f / static_cast<float>(arrow.width),
            (minY + maxY) / 2.0f / static_cast<float>(arrow.height)};
}

TEST(ClosingPage, WithTheBooksPicturesTheBackArrowIsClearOfTheRatePictureAtEveryShape) {
    const eng::Vec2 ink = visibleCentreOfTheArrow();
    struct Shape {
        const char* name;
        int width, height;
    };
    const std::vector<Shape> shapes = {
        {"4:3", 1024, 768},  {"4:3", 2048, 1536},  {"16:10", 1280, 800},  {"16:10", 1920, 1200},
        {"16:9", 1280, 720}, {"16:9", 1920, 1080}, {"19.5:9", 1560, 720}, {"19.5:9", 2340, 1080},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(shape.width) + "x" +
                     std::to_string(shape.height));
        // No picture folder is passed, unlike in the other tests, so the page is laid out with the
        // book's pictures, the same arrow that was measured above.
        auto s = boot(shape.width, shape.height);
        ASSERT_NE(openClosing(*s), nullptr);
        // rate and arrow point into this object, so it has to be kept for as long as they are
        // used.
        const nlohmann::json dump = s->dump();
        const nlohmann::json* rate = findNode(dump["root"], "rateButton");
        const nlohmann::json* arrow = findNode(dump["root"], "prevArrow");
        ASSERT_TRUE(rate && arrow);
        // A box is x, y, width, height, so a[0] + a[2] is the arrow's right edge.
        const std::vector<float> r = rate->at("worldBox"), a = arrow->at("worldBox");
        // Edges count as inside, so the boxes must not even meet.
        EXPECT_GT(r[0], a[0] + a[2]) << "the rate picture reaches the arrow";

        s->clearEvents();
        // ink.y is measured from the top of the picture but the window's y grows upwards, hence 1
        // - ink.y: at 0.25 from the top, an arrow at y 100 with height 200 is tapped at 250.
        s->tap(a[0] + ink.x * a[2], a[1] + (1 - ink.y) * a[3]);
        EXPECT_EQ(linkCalls(*s), std::vector<std::vector<int>>{});
        const auto replaces = s->eventsOf("scene.replace");
        ASSERT_EQ(replaces.size(), 1u);
        EXPECT_EQ(replaces[0]["to"], "Scene27");
    }
}

TEST(ClosingPage, LinksCarryTheLanguage) {
    auto s = boot(1280, 800, closingPictures());
    _IDIOMA = 1;
    Scene28* p = openClosing(*s);
    s->clearEvents();
    // The centre line belongs to the logo, as in the touch cases, so this first tap must give {1,
    // 2}. Following a link leaves the page open, and the second tap uses the same p.
    s->tap(p->winSize.width / 2, p->winSize.height / 2);
    const eng::Vec2 rate = centreOf(p->rateButton->boundingBox());
    s->tap(rate.x, rate.y);
    EXPECT_EQ(linkCalls(*s), (std::vector<std::vector<int>>{{1, 2}, {1, 1}}));
}

TEST(ClosingPage, NarrationOnlyInEnglishWithNarrationOn) {
    struct Case {
        int language, soundOn;
        std::vector<std::string> plays;
    };
    // All four combinations of language and sound; only English with sound on may start a
    // narration.
    for (const Case& c :
         {Case{0, 1, {"mfx/en/28.mp3"}}, Case{0, 0, {}}, Case{1, 1, {}}, Case{1, 0, {}}}) {
        SCOPED_TRACE("language " + std::to_string(c.language) + ", sound " +
                     std::to_string(c.soundOn));
        auto s = boot(1280, 800, closingPictures());
        ASSERT_TRUE(s->open(27));  // a page's narration is on the music channel
        // Page 27 is opened before the flags change, so the channel already holds a file. Where
        // the closing page has nothing to play, that file must still be there afterwards, neither
        // replaced nor paused.
        const std::string before = eng::AudioEngine::instance().musicFile();
        _IDIOMA = c.language;
        _SOUND_ON = static_cast<unsigned char>(c.soundOn);
        s->clearEvents();
        openClosing(*s);
        EXPECT_EQ(musicPlays(*s), c.plays);
        EXPECT_TRUE(s->eventsOf("music.pause").empty());
        if (c.plays.empty()) {
            EXPECT_EQ(eng::AudioEngine::instance().musicFile(), before);
        }
    }
}

TEST(ClosingPage, HomeCallsTheInterstitialThenTurnsBackToTheTitle) {
    auto s = boot(1280, 800, closingPictures());
    Scene28* p = openClosing(*s);
    s->clearEvents();
    const eng::Vec2 home = centreOf(named(p, "configItem")->boundingBox());
    s->tap(home.x, home.y);
    const auto calls = s->eventsOf("host.call");
    // Guards calls[0] below. Only the first call is fixed; further host calls may follow it.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0]["method"], "displayInterstitialCloseJNI");
    const auto replaces = s->eventsOf("scene.replace");
    ASSERT_EQ(replaces.size(), 1u);
    EXPECT_EQ(replaces[0]["to"], "MenuScene");
    EXPECT_EQ(replaces[0]["backwards"], true);
    // The home picture must not count as a touch on the logo or the rate picture.
    EXPECT_TRUE(linkCalls(*s).empty());
}

}  // namespace
