// The page frame through the real library: every page's row (background view, narration, where the
// arrows lead), the frame's layout against its rules, the touch handler's boxes and order, the
// toggles, the home button, the arrow hint, and what happens while a transition runs.
#include <cmath>

#include "app/screen_registry.h"
#include "book/flags.h"
#include "engine/audio/audio_engine.h"
#include "screens/frame/story_page.h"
#include "tests/book/book_harness.h"

namespace {

using namespace booktest;
using talvorinda::BackgroundPlacement;
using talvorinda::StoryPage;

// The part of the background picture the window shows, as fractions of the picture's width and
// height (u from the left, v from the bottom).
struct ShownPart {
    // Taken from the background's box in window points: the window's left edge gives u0, its right
    // edge u1, its bottom v0 and its top v1. A span of 1 is the whole picture; at zoom z the span
    // is 1/z.
    double u0, u1, v0, v1;
};

constexpr ShownPart kFull{0, 1, 0, 1};
// At zoom 2 the window covers half of the picture, and centring leaves a quarter over on each
// side: 0.25 to 0.75.
constexpr ShownPart kZoom2Centred{0.25, 0.75, 0.25, 0.75};
// At zoom 1.5 the window covers 2/3 of the picture, so 1/6 is cut off at each side.
constexpr ShownPart kZoom15Centred{1.0 / 6, 5.0 / 6, 1.0 / 6, 5.0 / 6};
// The picture's middle lies on the window's left edge, so its right half fills the width;
// vertically it stays centred.
constexpr ShownPart kZoom2Left{0.5, 1, 0.25, 0.75};
// The picture is 2W wide with its middle at 0.3W. The window's left edge is then 0.3W before the
// middle, which is 0.5 - 0.3/2 = 0.35, and its right edge 0.7W after it, 0.5 + 0.7/2 = 0.85.
constexpr ShownPart kZoom2At03{0.35, 0.85, 0.25, 0.75};
// The picture's middle lies on the window's lower left corner, which leaves the upper right
// quarter in view.
constexpr ShownPart kZoom2TopRight{0.5, 1, 0.5, 1};

// One row of the expected book. `previous` and `next` are scene names as the event log writes them
// in the "to" of a scene.replace event.
struct PageCase {
    int page;
    const char* background;
    ShownPart view;
    const char* previous;
    const char* next;
};

// The book's page table, written out again here rather than read from the pages.
const std::vector<PageCase> kPages = {
    {1, "menu/fondo1.png", kFull, "MenuScene", "Scene2"},
    {2, "menu/fondo1.png", kFull, "Scene1", "Scene3"},
    {3, "menu/fondo3.png", kFull, "Scene2", "Scene4"},
    {4, "menu/fondo3.png", kFull, "Scene3", "Scene5"},
    {5, "menu/fondo5.png", kFull, "Scene4", "Scene6"},
    {6, "menu/fondo1.png", kFull, "Scene5", "Scene7"},
    {7, "menu/fondo1.png", kFull, "Scene6", "Scene8"},
    {8, "menu/fondo1.png", kZoom2Centred, "Scene7", "Scene9"},
    {9, "menu/fondo1.png", kZoom15Centred, "Scene8", "Scene10"},
    {10, "menu/fondo1.png", kFull, "Scene9", "Scene11"},
    {11, "menu/fondo1.png", kZoom2Centred, "Scene10", "Scene12"},
    {12, "menu/fondo1.png", kZoom15Centred, "Scene11", "Scene13"},
    {13, "menu/fondo1.png", kZoom2Left, "Scene12", "Scene14"},
    {14, "menu/fondo1.png", kFull, "Scene13", "Scene15"},
    {15, "menu/fondo1.png", kZoom15Centred, "Scene14", "Scene16"},
    {16, "menu/fondo1.png", kFull, "Scene15", "Scene17"},
    {17, "menu/fondo1.png", kFull, "Scene16", "Scene18"},
    {18, "menu/fondo1.png", kZoom2Centred, "Scene17", "Scene19"},
    {19, "menu/fondo1.png", kZoom15Centred, "Scene18", "Scene20"},
    {20, "menu/fondo20.png", kFull, "Scene19", "Scene21"},
    {21, "menu/fondo21.png", kFull, "Scene20", "Scene22"},
    {22, "menu/fondo22.png", kFull, "Scene21", "Scene23"},
    {23, "menu/fondo23.png", kFull, "Scene22", "Scene24"},
    {24, "menu/fondo23.png", kFull, "Scene23", "Scene25"},
    {25, "menu/fondo23.png", kZoom2At03, "Scene24", "Scene26"},
    {26, "menu/fondo23.png", kFull, "Scene25", "Scene27"},
    {27, "menu/fondo23.png", kZoom2TopRight, "Scene26", "Scene28"},
};

struct WindowSize {
    int width, height;
};

// GoogleTest accepts just letters, digits and underscores in a parameter's name, hence "1280x800"
// with a plain letter x.
std::string sizeName(const testing::TestParamInfo<WindowSize>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// The one scene change the events show, checked for its target and transition.
void expectReplace(const std::vector<nlohmann::json>& replaces, const std::string& to,
                   const char* transition, double duration, bool backwards) {
    // An ASSERT leaves this helper but not the test that called it. It has to stand before the
    // lines that index replaces[0], which would be out of range if the tap changed nothing.
    ASSERT_EQ(replaces.size(), 1u);
    EXPECT_EQ(replaces[0]["to"], to);
    EXPECT_EQ(replaces[0]["transition"], transition);
    EXPECT_DOUBLE_EQ(replaces[0]["duration"].get<double>(), duration);
    EXPECT_EQ(replaces[0]["backwards"], backwards);
}

// The parameterised tests register as Sizes/PageTable, so the plain TEST of the same suite name
// further down does not use this class and picks its window widths itself.
class PageTable : public testing::TestWithParam<WindowSize> {};

// One session walks the whole table and opens each page twice: in English to check the picture and
// the next arrow, then in Spanish for the other recording and the previous arrow.
TEST_P(PageTable, EveryPageShowsItsBackgroundPlaysItsNarrationAndTurnsToItsNeighbours) {
    const auto [width, height] = GetParam();
    auto s = boot(width, height);
    for (const PageCase& c : kPages) {
        SCOPED_TRACE("page " + std::to_string(c.page));
        // Set before the page opens, because the narration's file is chosen while the page is
        // being built: 0 gives mfx/en, 1 gives mfx/es. The round before left it at 1.
        _IDIOMA = 0;
        s->clearEvents();
        ASSERT_TRUE(s->open(c.page));
        StoryPage* p = page();
        ASSERT_NE(p, nullptr);
        // The whole list is compared, so a second start of the same narration fails as surely as a
        // missing one.
        EXPECT_EQ(musicPlays(*s),
                  std::vector<std::string>{"mfx/en/" + std::to_string(c.page) + ".mp3"});

        // The cast is unchecked and relies on the node of this name being a sprite. A null result
        // from the search stays null through it, so the next line still catches a missing
        // background.
        auto* background = static_cast<eng::Sprite*>(named(p, "background"));
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->picturePath(), c.background);
        EXPECT_EQ(background->zOrder(), 0);
        const eng::Rect box = worldBox(background);
        // Turns the window's edges into fractions of the picture. For zoom 2 centred at 1280 wide
        // the box starts at -640 and is 2560 wide, so the edges give 640/2560 = 0.25 and 1920/2560
        // = 0.75.
        EXPECT_NEAR((0 - box.minX()) / box.size.width, c.view.u0, 1e-5);
        EXPECT_NEAR((width - box.minX()) / box.size.width, c.view.u1, 1e-5);
        EXPECT_NEAR((0 - box.minY()) / box.size.height, c.view.v0, 1e-5);
        EXPECT_NEAR((height - box.minY()) / box.size.height, c.view.v1, 1e-5);

        // Drops what opening the page logged, so that the changes counted next come from the tap
        // alone.
        s->clearEvents();
        tapOn(*s, p->nextArrow);
        expectReplace(s->eventsOf("scene.replace"), c.next, "pageTurn", 1, false);

        _IDIOMA = 1;
        s->clearEvents();
        // The tap above has already started a page turn, so the page is opened anew. From here on
        // page() is asked again, since `p` belongs to the first opening.
        ASSERT_TRUE(s->open(c.page));
        EXPECT_EQ(musicPlays(*s),
                  std::vector<std::string>{"mfx/es/" + std::to_string(c.page) + ".mp3"});
        s->clearEvents();
        tapOn(*s, page()->prevArrow);
        expectReplace(s->eventsOf("scene.replace"), c.previous, "pageTurn", 1, true);
        // Only the home button calls the interstitial, page 1's left arrow included.
        for (const auto& call : s->eventsOf("host.call"))
            EXPECT_NE(call["method"], "displayInterstitialCloseJNI");
    }
    // The language is a global that outlives the session, so it goes back to English for tests
    // that run later in the same process.
    _IDIOMA = 0;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PageTable,
                         testing::Values(WindowSize{1280, 800}, WindowSize{1024, 768}), sizeName);

// "Zoom 2, at 0.3" takes 0.3 × W in double precision; at these widths the float product differs.
TEST(PageTable, ZoomAtPointThreeTakesTheProductInDouble) {
    for (int width : {800, 1366, 1440}) {
        SCOPED_TRACE(width);
        auto s = boot(width, 600);
        ASSERT_TRUE(s->open(25));
        const eng::Node* background = named(page(), "background");
        // The product is rounded to float once, at the end. At 800 this gives exactly 240, while
        // 0.3f is slightly above 0.3 and its float product lands one step higher, at about
        // 240.000015.
        EXPECT_EQ(background->position().x, static_cast<float>(0.3 * static_cast<double>(width)));
        // Guards the choice of widths: where both products round to the same float, the line above
        // proves nothing. At 1280, for example, both come to 384, so that width would not do here.
        EXPECT_NE(background->position().x, 0.3f * static_cast<float>(width));
    }
}

class FrameLayout : public testing::TestWithParam<WindowSize> {};

TEST_P(FrameLayout, FrameNodesFollowTheirRules) {
    const auto [width, height] = GetParam();
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    auto s = boot(width, height);
    ASSERT_TRUE(s->open(20));
    StoryPage* p = page();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->winSize, eng::Size(W, H));

    // Shared check for one node. The null test comes first because the trace already reads the
    // node's name; when it fails, just this lambda returns and the remaining nodes are still
    // checked.
    auto expectNode = [](const eng::Node* n, eng::Vec2 anchor, eng::Vec2 position, float sx,
                         float sy, int z, float opacity) {
        ASSERT_NE(n, nullptr);
        SCOPED_TRACE(n->name());
        EXPECT_EQ(n->anchorPoint(), anchor);
        EXPECT_NEAR(n->position().x, position.x, 1e-3);
        EXPECT_NEAR(n->position().y, position.y, 1e-3);
        EXPECT_FLOAT_EQ(n->scaleX(), sx);
        EXPECT_FLOAT_EQ(n->scaleY(), sy);
        EXPECT_EQ(n->zOrder(), z);
        EXPECT_FLOAT_EQ(n->opacity(), opacity);
    };

    const eng::Node* menu = named(p, "menu");
    expectNode(menu, {0, 0}, {0, 0}, 1, 1, 5, 255);
    const eng::Node* home = named(p, "configItem");
    ASSERT_NE(home, nullptr);
    // The button's position and z-order count within the menu. The menu sits at the origin at
    // scale 1, so the button's coordinates are window coordinates as well.
    EXPECT_EQ(home->parent(), menu);
    EXPECT_EQ(home->tag(), 0);
    // Scales the picture to a ninth of the window's height, about 88.9 points at 800, whatever
    // size the picture file has.
    const float homeScale = H / 9 / pictureSize("menu/config1.png").height;
    expectNode(home, {0, 1}, {2, H - 2}, homeScale, homeScale, 0, 100);

    const eng::Label* caption = p->captionLabel;
    ASSERT_NE(caption, nullptr);
    EXPECT_FLOAT_EQ(caption->fontSize(), W / 22);
    EXPECT_EQ(caption->fontPath(), "fonts/Little School.ttf");
    EXPECT_EQ(caption->text(), talvorinda::captionsOf(20).english);
    EXPECT_EQ(caption->color().r + caption->color().g + caption->color().b, 0);
    // The height depends on the font and the text, so it is read from the label and then used for
    // both the caption's position and the strip's scale.
    const float captionHeight = caption->contentSize().height;
    // With a height of zero the caption and strip checks below would hold for an empty label too.
    ASSERT_GT(captionHeight, 0);
    expectNode(caption, {0.5f, 0.5f}, {W / 2, captionHeight / 2}, 1, 1, 11, 255);
    EXPECT_NEAR(caption->boundingBox().minY(), 0, 1e-3);

    const eng::Size strip = pictureSize("menu/base_label.png");
    // The strip is stretched separately in each direction: across the full window width, and up to
    // exactly the caption's height.
    expectNode(named(p, "captionBase"), {0, 0}, {0, 0}, W / strip.width,
               captionHeight / strip.height, 10, 200);

    const eng::Size sound = pictureSize("menu/sound_on.png");
    const float t = H / 9 / sound.height;
    // Buttons stand one scaled width apart around the middle, so the edges of neighbours of equal
    // width meet. With a square picture at 1280x800 the width is 88.9 and the centres are 551.1,
    // 640 and 728.9.
    const float buttonWidth = sound.width * t;
    expectNode(p->soundButton, {0.5f, 1}, {W / 2 - buttonWidth, H}, t, t, 10, 255);
    expectNode(p->textButton, {0.5f, 1}, {W / 2, H}, t, t, 10, 255);
    expectNode(p->repeatButton, {0.5f, 1}, {W / 2 + buttonWidth, H}, t, t, 10, 255);
    // The marks share their button's place and scale but lie one z-order higher, so they draw over
    // it.
    expectNode(p->soundOffMark, {0.5f, 1}, {W / 2 - buttonWidth, H}, t, t, 11, 255);
    expectNode(p->textOffMark, {0.5f, 1}, {W / 2, H}, t, t, 11, 255);

    // Both arrows take their scale from the next arrow's picture: a third of the window's height.
    const float a = H / 3 / pictureSize("menu/next_d.png").height;
    expectNode(p->nextArrow, {1, 0.5f}, {W, H / 2}, a, a, 11, 50);
    expectNode(p->prevArrow, {0, 0.5f}, {0, H / 2}, a, a, 11, 50);

    // With both flags on: the marks hidden, the caption shown.
    EXPECT_FALSE(p->soundOffMark->isVisible());
    EXPECT_FALSE(p->textOffMark->isVisible());
    EXPECT_TRUE(caption->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameLayout,
                         testing::Values(WindowSize{1280, 800}, WindowSize{1024, 768}), sizeName);

TEST(FrameLayout, PagesTwentyToTwentyTwoHoldTheFrameAloneAndOnlyTheArrowsMove) {
    auto s = boot(1280, 800);
    for (int n : {20, 21, 22}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(s->open(n));
        s->wait(1);
        StoryPage* p = page();
        EXPECT_EQ(p->captionLabel->text(), talvorinda::captionsOf(n).english);
        // Drawing order: z-order bands, then the order of building; nothing between the strip and
        // the toolbar.
        std::vector<std::string> order;
        for (const eng::Node* child : p->children()) {
            order.push_back(child->name());
            const bool arrow = child == p->nextArrow || child == p->prevArrow;
            // After one second the arrows are still in the waiting part of their hint, so each has
            // one action running.
            EXPECT_EQ(child->numberOfRunningActions(), arrow ? 1 : 0) << child->name();
            // The menu is left out because the home button is its child.
            if (child->name() != "menu") {
                EXPECT_TRUE(child->children().empty()) << child->name();
            }
        }
        // The bands here are 0 for the background, 5 for the menu, 10 for strip and buttons, and
        // 11 for the rest. The caption exists before the toolbar is built, yet it comes after the
        // buttons because its band is higher.
        EXPECT_EQ(order, (std::vector<std::string>{"background", "menu", "captionBase",
                                                   "soundButton", "textButton", "repeatButton",
                                                   "captionLabel", "soundOffMark", "textOffMark",
                                                   "nextArrow", "prevArrow"}));
    }
}

// A page of the frame with a row that leads nowhere, and content that notes when it was built.
class ProbePage final : public talvorinda::PageOf<ProbePage, StoryPage> {
  public:
    static const talvorinda::PageRow kRow;
    static const talvorinda::Captions kCaptions;
    ProbePage() : PageOf(kRow, kCaptions) {}
    // Static, because the page is created inside scene() and the tests have no pointer to it while
    // it is being built; the results are read from the class afterwards.
    static inline bool contentBuilt = false;
    static inline bool captionBefore = false, toolbarAfter = false, touchesAfter = false;

  protected:
    // Overrides the hook in which a page builds its own content, and records how far the frame has
    // got at that moment. Moving the call within the frame's build changes these flags.
    void cargarMorvika() override {
        contentBuilt = true;
        captionBefore = captionLabel != nullptr && named(this, "captionBase") != nullptr;
        // The toolbar's pointers still being null is what shows that it has not been built yet.
        toolbarAfter = soundButton == nullptr && nextArrow == nullptr;
        touchesAfter = !isTouchEnabled();
    }
};
// The arrows point to 98 and 100 and the repeat button to 99 itself, numbers outside the book, so
// all three ask for a screen that cannot be built.
const talvorinda::PageRow ProbePage::kRow = {99, "menu/fondo1.png", BackgroundPlacement::Full, 98,
                                             100};
const talvorinda::Captions ProbePage::kCaptions = {"probe", "sonda"};

// The probe has no place in the book's numbering, so it goes straight to the director instead of
// through the session's open. The frame call follows so that page() finds the probe as the running
// screen.
void showProbe() {
    eng::Director::instance().replaceScene(ProbePage::scene());
    talvorinda_frame(0);
}

TEST(FrameBuild, ContentComesAfterTheStripAndBeforeTouchesAndToolbar) {
    auto s = boot(1280, 800);
    showProbe();
    EXPECT_TRUE(ProbePage::contentBuilt);
    EXPECT_TRUE(ProbePage::captionBefore);
    EXPECT_TRUE(ProbePage::toolbarAfter);
    EXPECT_TRUE(ProbePage::touchesAfter);
}

TEST(FrameTouches, ATargetThatCannotBeBuiltLeavesThePageAsItIs) {
    auto s = boot(1280, 800);
    showProbe();
    StoryPage* p = page();
    ASSERT_NE(p, nullptr);
    s->clearEvents();
    for (const eng::Node* box :
         std::vector<const eng::Node*>{p->repeatButton, p->nextArrow, p->prevArrow})
        tapOn(*s, box);
    // Asset reports are ignored, but a sound or a scene change would show up here.
    EXPECT_TRUE(visible(s->events()).empty());
    // Two more frames would bring out a change that was merely put off; the same pointer
    // afterwards means the page was not rebuilt either.
    s->frames(2);
    EXPECT_EQ(page(), p);
}

// One tap on a fresh page 20, early (faint arrows) or late (bright arrows).
struct TouchCase {
    // More than a label for failure messages: the test compares it with "repeat" and "prev" to
    // choose the expected transition and direction, so renaming those two cases alters what is
    // checked.
    const char* what;
    // A function rather than a point, because the boxes are known only once the page has been laid
    // out. It returns window points.
    eng::Vec2 (*where)(const StoryPage&);
    std::vector<std::string> events;  // kinds, asset reports left out
    // The flags expected after the tap, with both starting at 1.
    int soundOn, textOn;
    const char* replacedBy;  // the scene change's target, or null
};

// The bounding box is in the parent's coordinates, which match the window for the frame nodes used
// here.
eng::Vec2 centre(const eng::Node* n) { return centreOf(n->boundingBox()); }

// Where a tap changes the page, music.play stands before scene.replace: the new page is built, and
// starts its narration, before the change is logged. The text toggle logs nothing, so its cases
// can be told just by the flag.
const std::vector<TouchCase> kTouchCases = {
    {"sound",
     [](const StoryPage& p) { return centre(p.soundButton); },
     {"music.pause"},
     0,
     1,
     nullptr},
    // Where two boxes meet, the first in the order decides.
    {"sound|text edge",
     [](const StoryPage& p) {
         // The text button's left edge is also the sound button's right edge, and one point below
         // the window's top is inside both. A paused narration with the text still on shows that
         // sound is asked first.
         return eng::Vec2(p.textButton->boundingBox().minX(), p.winSize.height - 1);
     },
     {"music.pause"},
     0,
     1,
     nullptr},
    {"text", [](const StoryPage& p) { return centre(p.textButton); }, {}, 1, 0, nullptr},
    {"text|repeat edge",
     [](const StoryPage& p) {
         // The same on the next seam: the caption goes off and no scene changes, so text is asked
         // before repeat.
         return eng::Vec2(p.repeatButton->boundingBox().minX(), p.winSize.height - 1);
     },
     {},
     1,
     0,
     nullptr},
    {"repeat",
     [](const StoryPage& p) { return centre(p.repeatButton); },
     {"music.play", "scene.replace"},
     1,
     1,
     "Scene20"},
    {"next",
     [](const StoryPage& p) { return centre(p.nextArrow); },
     {"music.play", "scene.replace"},
     1,
     1,
     "Scene21"},
    {"prev",
     [](const StoryPage& p) { return centre(p.prevArrow); },
     {"music.play", "scene.replace"},
     1,
     1,
     "Scene19"},
    {"middle",
     [](const StoryPage& p) { return eng::Vec2(p.winSize.width / 2, p.winSize.height / 2); },
     {},
     1,
     1,
     nullptr},
    {"caption",
     [](const StoryPage& p) { return eng::Vec2(p.winSize.width / 2, 2); },
     {},
     1,
     1,
     nullptr},
    {"left of the toolbar",
     [](const StoryPage& p) {
         // One point outside the sound button at toolbar height, which pins the left end of the
         // row: a box grown to the left would react here.
         return eng::Vec2(p.soundButton->boundingBox().minX() - 1, p.winSize.height - 1);
     },
     {},
     1,
     1,
     nullptr},
};

// The parameter is the number of seconds to wait on the page before tapping.
class FrameTouches : public testing::TestWithParam<double> {};

TEST_P(FrameTouches, TheFirstBoxThatHoldsTheTouchDecides) {
    auto s = boot(1280, 800);
    for (const TouchCase& c : kTouchCases) {
        SCOPED_TRACE(c.what);
        // Comes before the open because a page takes its marks and caption from the flags, and the
        // case before may have switched one off.
        talvorinda::resetFlags();
        ASSERT_TRUE(s->open(20));
        s->wait(GetParam());
        StoryPage* p = page();
        const eng::Vec2 at = c.where(*p);
        s->clearEvents();
        tapAt(*s, at);
        EXPECT_EQ(kinds(visible(s->events())), c.events);
        EXPECT_EQ(_SOUND_ON, c.soundOn);
        EXPECT_EQ(_TEXT_ON, c.textOn);
        // `p` is the page that was tapped, also when the tap starts a change: the transition takes
        // half a second or more, so the outgoing page is still there to be read.
        EXPECT_EQ(p->soundOffMark->isVisible(), c.soundOn == 0);
        EXPECT_EQ(p->textOffMark->isVisible(), c.textOn == 0);
        EXPECT_EQ(p->captionLabel->isVisible(), c.textOn == 1);
        auto replaces = s->eventsOf("scene.replace");
        if (c.replacedBy) {
            ASSERT_EQ(replaces.size(), 1u);
            EXPECT_EQ(replaces[0]["to"], c.replacedBy);
            const bool replay = std::string(c.what) == "repeat";
            EXPECT_EQ(replaces[0]["transition"], replay ? "crossFade" : "pageTurn");
            EXPECT_DOUBLE_EQ(replaces[0]["duration"].get<double>(), replay ? 0.5 : 1.0);
            EXPECT_EQ(replaces[0]["backwards"], std::string(c.what) == "prev");
        }
    }
}

// Boxes work whatever the arrows' opacity: faint at first, bright after the hint.
INSTANTIATE_TEST_SUITE_P(ArrowOpacity, FrameTouches, testing::Values(0.0, 11.0),
                         [](const testing::TestParamInfo<double>& i) {
                             // The values themselves contain a point, which test names do not
                             // allow, so words stand in. Eleven seconds is one past the end of the
                             // arrows' brightening.
                             return i.param == 0 ? "faint" : "bright";
                         });

TEST(FrameTouches, SharedEdgesAreInsideBothBoxes) {
    // The edge cases above only test the order if the neighbouring boxes really meet.
    auto s = boot(1280, 800);
    ASSERT_TRUE(s->open(20));
    StoryPage* p = page();
    const float y = p->winSize.height - 1;
    EXPECT_TRUE(p->soundButton->boundingBox().contains({p->textButton->boundingBox().minX(), y}));
    EXPECT_TRUE(p->textButton->boundingBox().contains({p->repeatButton->boundingBox().minX(), y}));
}

// Both switches are turned off on page 3 and must hold on page 4, then each is turned on again
// there.
TEST(FrameToggles, ChoicesCarryOverAndTheStripKeepsTheCaptionsHeight) {
    auto s = boot(1280, 800);
    ASSERT_TRUE(s->open(3));
    tapOn(*s, page()->soundButton);
    tapOn(*s, page()->textButton);
    s->clearEvents();
    tapOn(*s, page()->nextArrow);
    // A turn lasts one second, so after 1.1 page 4 stands alone and takes touches again.
    s->wait(1.1);
    StoryPage* p = page();
    ASSERT_EQ(p->row().number, 4);
    EXPECT_TRUE(s->eventsOf("music.play").empty());
    EXPECT_TRUE(s->eventsOf("music.pause").empty());
    EXPECT_TRUE(p->soundOffMark->isVisible());
    EXPECT_TRUE(p->textOffMark->isVisible());
    EXPECT_FALSE(p->captionLabel->isVisible());
    const eng::Node* strip = named(p, "captionBase");
    ASSERT_TRUE(strip->isVisible());
    // A hidden caption keeps its size, so the strip can still be measured against it. The line
    // after rules out two heights of zero agreeing.
    EXPECT_FLOAT_EQ(strip->boundingBox().size.height, p->captionLabel->boundingBox().size.height);
    EXPECT_GT(strip->boundingBox().size.height, 0);

    tapOn(*s, p->textButton);
    EXPECT_TRUE(p->captionLabel->isVisible());
    EXPECT_FALSE(p->textOffMark->isVisible());
    EXPECT_EQ(_TEXT_ON, 1);
    s->clearEvents();
    tapOn(*s, p->soundButton);
    EXPECT_EQ(musicPlays(*s), std::vector<std::string>{"mfx/en/4.mp3"});
    EXPECT_FALSE(p->soundOffMark->isVisible());
    EXPECT_EQ(_SOUND_ON, 1);
}

TEST(FrameNarration, SwitchingBackOnPlaysFromTheBeginning) {
    // A real recording in a scratch asset folder, so the music channel's position can be read.
    PictureRoot root("narration");
    fs::create_directories(fs::path(root.path()) / "mfx" / "en");
    // The tone is stored under the name of page 20's English narration, so opening that page plays
    // it.
    fs::copy_file(BOOK_TONE, fs::path(root.path()) / "mfx" / "en" / "20.mp3");
    auto s = boot(1280, 800, root.path());
    eng::AudioEngine& audio = eng::AudioEngine::instance();
    ASSERT_TRUE(s->open(20));
    s->wait(1);
    ASSERT_EQ(audio.musicState(), eng::MusicState::Playing);
    EXPECT_NEAR(audio.musicPosition(), 1.0, 0.1);
    s->clearEvents();
    tapOn(*s, page()->soundButton);
    EXPECT_EQ(audio.musicState(), eng::MusicState::Paused);
    s->wait(0.5);
    tapOn(*s, page()->soundButton);
    EXPECT_EQ(kinds(visible(s->events())), (std::vector<std::string>{"music.pause", "music.play"}));
    EXPECT_EQ(audio.musicState(), eng::MusicState::Playing);
    // The narration had reached about 1.0 second before the pause. Resuming would carry on from
    // there, so a position under 0.1 shows a new start.
    EXPECT_LT(audio.musicPosition(), 0.1);
}

TEST(FrameNarration, WithNarrationOffAPageLeavesTheMusicChannelAlone) {
    auto s = boot(1280, 800);
    // Set before the page opens, since a page decides about its narration while it is built.
    _SOUND_ON = 0;
    s->clearEvents();
    ASSERT_TRUE(s->open(21));
    for (const std::string& kind : kinds(s->events()))
        EXPECT_NE(kind.rfind("music.", 0), 0u) << kind;
    EXPECT_TRUE(page()->soundOffMark->isVisible());
}

TEST(FrameNarration, TurningQuicklyLeavesOnlyTheLastPagePlaying) {
    auto s = boot(1280, 800);
    ASSERT_TRUE(s->open(1));
    s->clearEvents();
    // Each round lasts exactly one turn: the first tap starts it, the second falls halfway
    // through. Six rounds lead from page 1 to page 7; had the second taps counted, the list of
    // recordings below would be different.
    for (int turn = 0; turn < 6; ++turn) {
        tapOn(*s, page()->nextArrow);
        s->wait(0.5);
        tapOn(*s, page()->nextArrow);  // mid-turn: ignored
        s->wait(0.5);
    }
    EXPECT_EQ(musicPlays(*s),
              (std::vector<std::string>{"mfx/en/2.mp3", "mfx/en/3.mp3", "mfx/en/4.mp3",
                                        "mfx/en/5.mp3", "mfx/en/6.mp3", "mfx/en/7.mp3"}));
    EXPECT_EQ(eng::AudioEngine::instance().musicFile(), "mfx/en/7.mp3");
    EXPECT_EQ(page()->row().number, 7);
}

TEST(FrameHome, HomeCallsTheInterstitialOnceThenTurnsBackToTheTitle) {
    auto s = boot(1280, 800);
    ASSERT_TRUE(s->open(12));
    s->clearEvents();
    tapOn(*s, named(page(), "configItem"));
    const auto events = visible(s->events());
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0]["kind"], "host.call");
    EXPECT_EQ(events[0]["method"], "displayInterstitialCloseJNI");
    // Other host calls may be logged too, so this one is counted by its method name.
    int interstitials = 0;
    for (const auto& e : s->eventsOf("host.call"))
        interstitials += e["method"] == "displayInterstitialCloseJNI";
    EXPECT_EQ(interstitials, 1);
    expectReplace(s->eventsOf("scene.replace"), "MenuScene", "pageTurn", 1, true);
    // The title screen, built at once, silences the narration.
    EXPECT_EQ(events.back()["kind"], "scene.replace");
    // The pause belongs to building the title, which is why it is logged before the scene.replace
    // that ends the list.
    EXPECT_EQ(s->eventsOf("music.pause").size(), 1u);
}

TEST(FrameTransitions, NoTouchReachesAnythingWhileATurnOrACrossFadeRuns) {
    auto s = boot(1280, 800);
    for (const char* start : {"next", "repeat"}) {
        SCOPED_TRACE(start);
        talvorinda::resetFlags();
        ASSERT_TRUE(s->open(20));
        StoryPage* p = page();
        const bool replay = std::string(start) == "repeat";
        tapOn(*s, replay ? p->repeatButton : p->nextArrow);
        // Halfway through either change: the cross-fade lasts 0.5 seconds and the page turn 1.
        s->wait(replay ? 0.25 : 0.5);
        StoryPage* incoming = page();
        s->clearEvents();
        for (const eng::Node* n :
             std::vector<const eng::Node*>{incoming->nextArrow, incoming->soundButton,
                                           incoming->textButton, named(incoming, "configItem")})
            tapOn(*s, n);
        EXPECT_TRUE(visible(s->events()).empty());
        // The flags need their own check, because switching the text leaves no event behind.
        EXPECT_EQ(_SOUND_ON, 1);
        EXPECT_EQ(_TEXT_ON, 1);
        // Together with the wait above this makes 0.85 seconds for the cross-fade and 1.1 for the
        // turn, both past their end.
        s->wait(0.6);  // the change is over: touches work again
        tapOn(*s, page()->nextArrow);
        EXPECT_EQ(s->eventsOf("scene.replace").size(), 1u);
    }
}

TEST(FrameArrowHint, ArrowsStayFaintFiveSecondsThenBrighten) {
    auto s = boot(1280, 800);
    ASSERT_TRUE(s->open(22));
    StoryPage* p = page();
    struct Sample {
        double at;
        float opacity;
    };
    double now = 0;
    // From 5 to 10 seconds the opacity climbs from 50 to 150, 20 a second, so 7.5 seconds gives 50
    // + 2.5 * 20 = 100. The samples at 12 and 60 show that it then stays.
    for (Sample sample : {Sample{0, 50}, Sample{5, 50}, Sample{7.5, 100}, Sample{10, 150},
                          Sample{12, 150}, Sample{60, 150}}) {
        // The samples count from the opening of the page while wait() adds to the time already
        // passed, so just the difference is waited.
        s->wait(sample.at - now);
        now = sample.at;
        SCOPED_TRACE(now);
        EXPECT_NEAR(p->nextArrow->opacity(), sample.opacity, 0.5);
        EXPECT_NEAR(p->prevArrow->opacity(), sample.opacity, 0.5);
    }
}

}  // namespace
