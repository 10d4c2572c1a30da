// The title screen through the runner's library: touches, the stored language, page 1's turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "book/flags.h"
#include "engine/scene/action_manager.h"
#include "tests/book/book_harness.h"

namespace talvorinda {
namespace {

using namespace booktest;

// Runs whole sessions of the book and compares two things with what the title screen should give:
// the JSON scene dump and the recorded events. A test opens a Session on a store file, taps or
// steps frames, then takes a new dump, since an earlier one is a snapshot that later taps don't
// change. Tap points on named nodes come from their worldBox in the dump, so they follow the
// layout. clearEvents separates what starting up recorded from what the step under test records.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Reads to the end of the stream. A file that can't be opened gives an empty string, which the
// store test relies on when it expects no file to have been created.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Size {
    int w, h;
};

// Takes the window size from the test parameter, so the same touches and layout rules run at every
// listed size.
class TitleScreen : public ::testing::TestWithParam<Size> {
  protected:
    SessionOptions options(const std::string& store) {
        SessionOptions o;
        o.width = GetParam().w;
        o.height = GetParam().h;
        o.storeFile = store;
        return o;
    }
};

// Looks up a node that must exist. A miss is recorded as a failure with the name, and a static
// null value is returned because the caller needs a reference that outlives the call. A found node
// is a reference into `dump`, so the dump must live as long as the result is used.
const nlohmann::json& node(const nlohmann::json& dump, const std::string& name) {
    const nlohmann::json* n = findNode(dump["root"], name);
    EXPECT_NE(n, nullptr) << name;
    static const nlohmann::json none;
    return n ? *n : none;
}

TEST_P(TitleScreen, TouchesReachTheRightThing) {
    struct Case {
        const char* what;
        std::function<Point(const nlohmann::json&, float W, float H)> where;
        std::vector<std::string> events;  // kinds, in order
        std::function<void(const Session&, const nlohmann::json& after)> check;
    };
    // Builds a locator that searches for the name when it is called with a dump, not when the
    // table is built. It keeps the bare pointer, so the name has to be a string literal or live as
    // long.
    auto on = [](const char* name) {
        return [name](const nlohmann::json& d, float, float) { return centreOf(node(d, name)); };
    };
    // The event lists are compared whole, so a missing, extra or reordered event fails the case. A
    // null check means that the event list alone decides.
    const std::vector<Case> cases = {
        {"Spanish flag",
         on("spanishFlag"),
         {"store.set", "store.flush", "effects.stopAll", "effect.play"},
         [](const Session& s, const nlohmann::json& d) {
             EXPECT_EQ(d["flags"]["_IDIOMA"], 1);
             EXPECT_EQ(s.eventsOf("effect.play")[0]["file"], "mfx/idiomes/1.mp3");
             EXPECT_EQ(s.eventsOf("store.set")[0]["value"], 1);
             // One trailing blank: a language change sets the text this way, while a screen
             // freshly built in Spanish has two.
             EXPECT_EQ(node(d, "titleLabel")["text"], " Quessandria ");
             EXPECT_EQ(node(d, "subtitleLabel")["text"], " Yelmorita ");
             // The flag not in use is dimmed to 150, and the chosen one is fully opaque.
             EXPECT_EQ(node(d, "englishFlag")["opacity"], 150);
             EXPECT_EQ(node(d, "spanishFlag")["opacity"], 255);
             EXPECT_EQ(node(d, "languageMarker")["position"], node(d, "spanishFlag")["position"]);
         }},
        {"English flag, already selected",
         on("englishFlag"),
         {"store.set", "store.flush", "effects.stopAll", "effect.play"},
         [](const Session& s, const nlohmann::json& d) {
             // Pressing the current language isn't skipped: it stores, flushes and plays its sound
             // like a real change.
             EXPECT_EQ(s.eventsOf("effect.play")[0]["file"], "mfx/idiomes/0.mp3");
             EXPECT_EQ(node(d, "titleLabel")["text"], " Quessandry ");  // one blank after a change
         }},
        {"sound item",
         on("soundItem"),
         {},
         [](const Session&, const nlohmann::json& d) {
             // The flag flips without a store event, as the empty list shows.
             EXPECT_EQ(d["flags"]["_SOUND_ON"], 0);
             EXPECT_TRUE(node(d, "soundOffPicture")["visible"]);
         }},
        {"config button",
         on("configItem"),
         {"host.call"},
         [](const Session& s, const nlohmann::json&) {
             auto call = s.eventsOf("host.call")[0];
             EXPECT_EQ(call["method"], "openUrlJNI");
             EXPECT_EQ(call["args"], nlohmann::json({0, 0}));
         }},
        {"corner picture",
         on("kidsPicture"),
         {"host.call"},
         [](const Session& s, const nlohmann::json& d) {
             // The same host method family as the config button, told apart here by the second
             // argument, 3 instead of 0.
             EXPECT_EQ(s.eventsOf("host.call")[0]["args"], nlohmann::json({0, 3}));
             EXPECT_EQ(d["transition"], nullptr);
         }},
        {"title label", on("titleLabel"), {"scene.replace"}, nullptr},
        {"subtitle label", on("subtitleLabel"), {"scene.replace"}, nullptr},
        {"rim of the marker below the flag",
         [](const nlohmann::json& d, float, float) {
             // The marker (H/8) is taller than the flag (H/9) and sits at the same position. A y
             // halfway between their lower edges is therefore under the flag but still on the
             // marker, and the page turn shows that the marker doesn't hold the touch back.
             const auto& marker = node(d, "languageMarker")["worldBox"];
             const auto& flag = node(d, "englishFlag")["worldBox"];
             float x = flag[0].get<float>() + flag[2].get<float>() / 2;
             float y =
                 (marker[1].get<float>() + flag[1].get<float>()) / 2;  // between the two bottoms
             return Point{x, y};
         },
         {"scene.replace"},
         nullptr},
        {"empty background",
         [](const nlohmann::json&, float W, float H) {
             // At 1280 by 800 this is the point (1024, 240).
             return Point{W * 0.8f, H * 0.3f};
         },
         {"scene.replace"},
         [](const Session& s, const nlohmann::json& d) {
             auto turn = s.eventsOf("scene.replace")[0];
             EXPECT_EQ(turn["to"], "Scene1");
             EXPECT_EQ(turn["transition"], "pageTurn");
             EXPECT_EQ(turn["duration"], 1);
             EXPECT_EQ(turn["backwards"], false);
             EXPECT_EQ(d["scene"], "Scene1");
             // One frame after the tap the new scene is already current while the turn is still
             // running.
             EXPECT_EQ(d["transition"]["kind"], "pageTurn");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new session on a fresh store for each case, so no language or sound change leaks into
        // the next one.
        Session s(options(freshStore("touch.json")));
        s.frames(1);
        nlohmann::json before = s.dump();
        Point p = c.where(before, GetParam().w, GetParam().h);
        // Drops the start-up events; the lists in the table hold only what follows the tap.
        s.clearEvents();
        s.tap(p.x, p.y);
        s.frames(1);
        std::vector<std::string> seen = kinds(s.events());
        // Building page 1 starts its narration: that belongs to the page, not to this touch.
        std::erase(seen, std::string("music.play"));
        // Asset events are removed by prefix, so the table needn't name what gets loaded.
        std::erase_if(seen, [](const std::string& k) { return k.starts_with("asset."); });
        EXPECT_EQ(seen, c.events);
        if (c.check) c.check(s, s.dump());
    }
}

TEST_P(TitleScreen, LayoutFollowsThePictureSizes) {
    Session s(options(freshStore("layout.json")));
    nlohmann::json d = s.dump();
    const float W = GetParam().w, H = GetParam().h;
    const auto& english = node(d, "englishFlag");
    const auto& spanish = node(d, "spanishFlag");
    // The English flag's top edge touches the top of the window; the Spanish one stands one flag
    // width to its right, the sound item two more.
    EXPECT_NEAR(english["worldBox"][1].get<float>() + english["worldBox"][3].get<float>(), H, 0.01);
    // 88.89 points at a height of 800, 85.33 at 768.
    EXPECT_NEAR(english["worldBox"][3].get<float>(), H / 9, 0.01);
    EXPECT_NEAR(english["position"][0].get<float>(), W / 3, 0.01);
    // Taken from the dump because the width follows from the picture's own proportions, which the
    // test doesn't know.
    float flagWidth = english["worldBox"][2];
    EXPECT_NEAR(spanish["position"][0].get<float>(), W / 3 + flagWidth, 0.01);
    EXPECT_NEAR(node(d, "soundItem")["position"][0].get<float>(), W / 3 + 3 * flagWidth, 0.01);
    EXPECT_NEAR(node(d, "languageMarker")["worldBox"][3].get<float>(), H / 8, 0.01);
    EXPECT_NEAR(node(d, "kidsPicture")["worldBox"][3].get<float>(), H / 7, 0.01);
    EXPECT_EQ(node(d, "titleLabel")["text"], " Quessandry  ");
    EXPECT_NEAR(node(d, "titleLabel")["fontSize"].get<float>(), H / 7, 0.01);
    const auto& title = node(d, "titleLabel");
    // The subtitle's height depends on the measured title box: at H = 800 it is 560 plus half the
    // title's height.
    EXPECT_NEAR(node(d, "subtitleLabel")["position"][1].get<float>(),
                0.7f * H + title["bbox"][3].get<float>() / 2, 0.01);
    EXPECT_FALSE(node(d, "soundOffPicture")["visible"]);
    EXPECT_EQ(d["music"], nullptr);
}

// Two different proportions, 1.6 and 1.33, so a rule tied to W can't pass for one tied to H.
INSTANTIATE_TEST_SUITE_P(Sizes, TitleScreen, ::testing::Values(Size{1280, 800}, Size{1024, 768}));

// Values other than 0 and 1 fall back to 0 and not to the nearest language: a stored 2 shows 0,
// not 1. Text that isn't JSON gives 0 as well.
TEST(TitleStore, StoredLanguageIsClampedAndKept) {
    struct Case {
        const char* stored;  // file content, or nullptr for no file
        int shown;
    };
    const Case cases[] = {{nullptr, 0},
                          {R"({"_IDIOMA": 1})", 1},
                          {R"({"_IDIOMA": 2})", 0},
                          {R"({"_IDIOMA": -1})", 0},
                          {"{not json", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(no file)");
        std::string store = freshStore("lang.json");
        if (c.stored) writeFile(store, c.stored);
        SessionOptions o;
        o.storeFile = store;
        Session s(o);
        nlohmann::json d = s.dump();
        EXPECT_EQ(d["flags"]["_IDIOMA"], c.shown);
        EXPECT_EQ(findNode(d["root"], "languageMarker")->at("position"),
                  findNode(d["root"], c.shown ? "spanishFlag" : "englishFlag")->at("position"));
        // Building the screen never rewrites the store.
        EXPECT_EQ(readFile(store), c.stored ? c.stored : "");
        // Together with the file comparison this shows that a bad value is ignored in memory but
        // left as it was on disk.
        EXPECT_TRUE(s.eventsOf("store.set").empty());
    }
}

TEST(TitleStore, FlagPressIsStoredForTheNextProcess) {
    std::string store = freshStore("persist.json");
    SessionOptions o;
    o.storeFile = store;
    {
        // The inner scope ends this session before `next` opens the same file, which stands in for
        // the end of a process.
        Session s(o);
        // The dump is a temporary. centreOf copies the numbers into the Point within this
        // statement, so no pointer into the dump survives it.
        Point p = centreOf(*findNode(s.dump()["root"], "spanishFlag"));
        s.tap(p.x, p.y);
        // Sound off does not survive the process; the language does.
        Point q = centreOf(*findNode(s.dump()["root"], "soundItem"));
        s.tap(q.x, q.y);
        EXPECT_EQ(_SOUND_ON, 0);
    }
    Session next(o);
    nlohmann::json d = next.dump();
    EXPECT_EQ(d["flags"]["_IDIOMA"], 1);
    EXPECT_EQ(d["flags"]["_SOUND_ON"], 1);
    EXPECT_EQ(d["flags"]["_TEXT_ON"], 1);
    // Two trailing blanks, because the screen was built in Spanish and not switched to it.
    EXPECT_EQ(findNode(d["root"], "titleLabel")->at("text"), " Quessandria  ");
}

TEST(TitleLifecycle, SecondTapDuringThePageTurnStartsNothing) {
    SessionOptions o;
    o.storeFile = freshStore("turn.json");
    Session s(o);
    // A spot on the background, where a tap turns the page.
    s.tap(1000, 300);
    s.tap(1000, 300);  // same frame
    s.frames(30);
    s.tap(1000, 300);  // mid-turn
    // Counts from the start of the session, so all three taps together gave one scene change.
    EXPECT_EQ(s.eventsOf("scene.replace").size(), 1u);
    // 61 frames in all, enough to carry the one-second turn past its end.
    s.frames(31);
    EXPECT_EQ(s.dump()["transition"], nullptr);
    EXPECT_EQ(s.dump()["scene"], "Scene1");
}

TEST(TitleLifecycle, SecondSurfaceKeepsTheScreenAndBackgroundStopsTheClock) {
    SessionOptions o;
    o.storeFile = freshStore("surface.json");
    Session s(o);
    s.frames(10);
    nlohmann::json before = s.dump();
    s.clearEvents();
    s.surface(1280, 800);
    s.frames(1);
    nlohmann::json after = s.dump();
    EXPECT_EQ(after["scene"], "MenuScene");
    // Compares the whole node tree, so a rebuilt or moved node would show up here.
    EXPECT_EQ(after["root"], before["root"]);
    EXPECT_TRUE(s.eventsOf("scene.run").empty());
    EXPECT_TRUE(
        s.eventsOf("host.call").empty());  // no second title screen, no second full-screen call

    s.clearEvents();
    s.background();
    // Sixty frames are asked for below, yet the time must stay exactly at this value while in the
    // background.
    double t = s.dump()["time"];
    s.frames(60);
    EXPECT_EQ(s.dump()["time"], t);
    EXPECT_TRUE(s.events().empty());
    s.foreground();
    s.frames(1);
    EXPECT_GT(s.dump()["time"].get<double>(), t);
    EXPECT_TRUE(s.events().empty());
}

TEST(TitleLifecycle, SecondSurfaceLeavesARunningPageAndItsActionsAsTheyWere) {
    SessionOptions o;
    o.storeFile = freshStore("surface-page.json");
    Session s(o);
    // An assertion that stops the test, since nothing below means anything without the page.
    ASSERT_TRUE(s.open(1));
    s.wait(2);
    nlohmann::json before = s.dump();
    s.surface(1280, 800);
    // No frame runs between the two dumps, so moving nodes must match exactly.
    nlohmann::json after = s.dump();
    EXPECT_EQ(after["root"], before["root"]);  // same nodes, same places, same running actions
    EXPECT_EQ(after["music"], before["music"]);
    s.wait(1);
    EXPECT_EQ(s.dump()["scene"], "Scene1");
    EXPECT_NE(s.dump()["root"], before["root"]) << "the page goes on moving";
}

}  // namespace
}  // namespace talvorinda
