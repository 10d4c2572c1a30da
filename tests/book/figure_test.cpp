// The heroine figure through a page of the real frame: every part's place and size against the
// recipe, worked out here from the pictures' own sizes, for several settings; and the standard
// motions sampled at chosen times and back where they started after many cycles.
#include <cmath>
#include <functional>

#include "screens/frame/figure_motions.h"
#include "screens/frame/figure_page.h"
#include "tests/book/book_harness.h"

namespace {

using namespace booktest;
using talvorinda::FigureParts;
using talvorinda::FigureSettings;
using talvorinda::HeadArrangement;
using talvorinda::Heroine;

// A page whose content is the figure with the test's settings, then the test's motions.
class FigureProbe final : public talvorinda::PageOf<FigureProbe, talvorinda::FigurePage> {
  public:
    // Static, so that both exist before the base constructor receives them; ordinary members would
    // not be constructed yet at that moment.
    static const talvorinda::PageRow kRow;
    static const talvorinda::Captions kCaptions;
    FigureProbe() : PageOf(kRow, kCaptions) {}

    // scene() takes no argument, so a test hands over its choices through these statics. They
    // outlive the test that set them, so each test assigns all three before showProbe. This one is
    // called unchecked, and an empty std::function would throw; it takes the window size because
    // scales and positions are fractions of it.
    static inline std::function<FigureSettings(eng::Size)> settingsFor;
    // Passed on to buildFigure as it is; tests without a carried prop leave it null.
    static inline std::function<void(eng::Sprite*)> afterLeftFoot;
    // Runs once the figure is built and before showProbe returns. The motion test uses it to read
    // a value and start the motion at the same instant.
    static inline std::function<void(FigureProbe&)> content;

    Heroine heroine;
    // Opens the page's inherited parts() to the tests, which compare it with heroine.parts to see
    // that both name the same sprites.
    FigureParts kept() const { return parts(); }

  protected:
    // The heroine is stored before content runs, because the callbacks reach the parts and the
    // upper head through it.
    void cargarMorvika() override {
        heroine = buildFigure(settingsFor(winSize), afterLeftFoot);
        if (content) content(*this);
    }
};
const talvorinda::PageRow FigureProbe::kRow = {99, "menu/fondo1.png",
                                               talvorinda::BackgroundPlacement::Full, 98, 100};
const talvorinda::Captions FigureProbe::kCaptions = {"", ""};

// The frame of zero seconds lets the new scene come up without moving the book's time, so a
// motion's sample at 0 s is still its first moment. The result can be null, so callers assert on
// it before use.
FigureProbe* showProbe() {
    eng::Director::instance().replaceScene(FigureProbe::scene());
    talvorinda_frame(0);
    return screen<FigureProbe>();
}

// Pictures of distinct sizes, so that a factor applied to the wrong box shows.
std::string distinctPictures() {
    // Made on the first call and kept until the program ends, so the path stays good for every
    // test that boots with it. No two widths are equal and no two heights are, and the three heads
    // differ as well, so a swapped head moves the expected box.
    static const PictureRoot root("figure", {
                                                {"morvika/vestido_blanc.png", 400, 600},
                                                {"morvika/cola.png", 90, 60},
                                                {"morvika/lacito.png", 30, 22},
                                                {"morvika/cabeza.png", 160, 150},
                                                {"morvika/cabeza_no.png", 170, 140},
                                                {"morvika/cabeza_por.png", 150, 164},
                                                {"morvika/brazo_der_arriba.png", 50, 120},
                                                {"morvika/brazo_izq_arriba.png", 56, 110},
                                                {"morvika/vestido.png", 380, 420},
                                                {"morvika/pie_der.png", 70, 30},
                                                {"morvika/pie_izq.png", 62, 36},
                                                {"morvika/brazo_der.png", 40, 130},
                                                {"morvika/brazo_izq.png", 46, 124},
                                            });
    return root.path();
}

// The assembly recipe, written out again: part, picture, parent, anchor, factors, and whether the
// height comes from the right foot.
struct Step {
    // Used three ways: the key in the maps of expectedFigure, the name the built node is looked up
    // by, and the way a later row refers to its parent.
    const char* name;
    const char* picture;
    const char* parent;
    // A fraction of the part's own box, not of the parent's: {1, 0} puts the part's lower-right
    // corner on its position.
    eng::Vec2 anchor;
    // Multiples of the part's own size that give its position in the parent's space. The right
    // foot, 70 by 30, stands at 4.5 × 70 = 315 and 1.5 × 30 = 45.
    double fx, fy;
    bool rightFootHeight = false;
};
// The order of rows matters to expectedFigure: the tail comes before the bow that hangs on it, and
// the right foot before the left foot that borrows its height. A row placed too early would find a
// default map entry and give a wrong box without any error.
const std::vector<Step> kRecipe = {
    {"tail", "morvika/cola.png", "body", {1, 0}, 1.8, 1.0},
    {"bow", "morvika/lacito.png", "tail", {0.5f, 0.5f}, 0.1, 1.0},
    {"head", "morvika/cabeza.png", "body", {0.5f, 0}, 0.59, 0.315},
    {"rightArmUp", "morvika/brazo_der_arriba.png", "body", {0, 0.5f}, 3.4, 4.8},
    {"leftArmUp", "morvika/brazo_izq_arriba.png", "body", {1, 0.5f}, 2.4, 4.7},
    {"dress", "morvika/vestido.png", "body", {0.5f, 0.5f}, 0.95, 0.95},
    {"rightFoot", "morvika/pie_der.png", "body", {0, 0.5f}, 4.5, 1.5},
    {"leftFoot", "morvika/pie_izq.png", "body", {0, 0.5f}, 3.2, 1.5, true},
    {"rightArm", "morvika/brazo_der.png", "body", {0, 1}, 6.2, 2.5},
    {"leftArm", "morvika/brazo_izq.png", "body", {1, 1}, 4.5, 2.5},
};

// Two views of one part: the position checks the factor and the parent, the box also checks the
// anchor, the picture's size and the body's scale.
struct Expected {
    eng::Vec2 position;  // in the parent's space
    // In page points, with the body's scale applied.
    eng::Rect world;
};

// Where each part should be, from the pictures' sizes, the recipe and the body's placement.
std::map<std::string, Expected> expectedFigure(HeadArrangement head, float scale, eng::Vec2 at) {
    std::map<std::string, eng::Size> size;
    std::map<std::string, eng::Vec2> corner;  // lower-left corner in body units
    std::map<std::string, Expected> out;
    // Only HeadNo changes the lower picture: there the plain head becomes the upper one. With
    // FrightenedHeadPor the plain head stays below and the other picture goes on top.
    auto picture = [&](const Step& s) -> std::string {
        if (std::string(s.name) == "head" && head == HeadArrangement::HeadNo)
            return "morvika/cabeza_no.png";
        return s.picture;
    };
    const eng::Size body = pictureSize("morvika/vestido_blanc.png");
    // The body's own corner is the origin for all the others, so it has to be set before the first
    // part is placed.
    corner["body"] = {0, 0};
    // Needs the parent's corner already known, and leaves the part's size and corner behind for
    // later rows.
    auto place = [&](const std::string& name, const std::string& parent, eng::Size own,
                     eng::Vec2 anchor, eng::Vec2 position) {
        size[name] = own;
        // The anchor point lies on the position, so the lower-left corner is that share of the
        // size back from it. The tail, 90 by 60 at (162, 60) with anchor {1, 0}, starts at (72,
        // 60).
        const eng::Vec2 local(position.x - anchor.x * own.width,
                              position.y - anchor.y * own.height);
        // Corners add up along the chain of parents. The bow, 30 by 22, is centred at (3, 22) in
        // the tail's space, so its local corner is (-12, 11) and its corner in the body (60, 71).
        corner[name] = corner[parent] + local;
        const eng::Vec2 c = corner[name];
        // The body is anchored at its middle, so distances are taken from there before scaling.
        // With the 400 by 600 body at (320, 160) and scale 0.5, the tail's corner (72, 60) lands
        // at 320 + (72 - 200) × 0.5 = 256 and 160 + (60 - 300) × 0.5 = 40.
        out[name] = {position,
                     {at.x + (c.x - body.width / 2) * scale, at.y + (c.y - body.height / 2) * scale,
                      own.width * scale, own.height * scale}};
    };
    for (const Step& s : kRecipe) {
        const eng::Size own = pictureSize(picture(s));
        // For the left foot this gives a height of 1.5 × 30 = 45 with the distinct pictures; its
        // own 36 would give 54 and the feet would not stand level with each other's recipe.
        const double h = s.rightFootHeight ? size["rightFoot"].height : own.height;
        place(s.name, s.parent, own, s.anchor,
              {static_cast<float>(s.fx * own.width), static_cast<float>(s.fy * h)});
        // Done right after the head, whose position it reuses. What the two share is the anchor
        // point, not the box: with HeadNo both are at x = 0.59 × 170 = 100.3, but the lower one
        // spans 15.3 to 185.3 and the upper one, 160 wide, 20.3 to 180.3.
        if (std::string(s.name) == "head" && head != HeadArrangement::Plain) {
            // The upper head lies exactly where the lower one is, placed by the lower head's box.
            const std::string upper =
                head == HeadArrangement::HeadNo ? "morvika/cabeza.png" : "morvika/cabeza_por.png";
            place("upperHead", "body", pictureSize(upper), {0.5f, 0}, out["head"].position);
        }
    }
    // Added last because the body follows no recipe row; its position is in the page's space,
    // unlike the others.
    out["body"] = {at,
                   {at.x - body.width * scale / 2, at.y - body.height * scale / 2,
                    body.width * scale, body.height * scale}};
    return out;
}

// The scale is written out separately from the settings, so the formula in the lambda is checked
// against a plain number and not against itself.
struct FigureCase {
    const char* what;
    int width, height;
    std::function<FigureSettings(eng::Size)> settings;
    float scale;  // the body's expected scale at this size
};

// Between them the cases cover the three head arrangements, each arm lowered and raised, a hidden
// bow, and scales that follow the window's height or ignore it.
const std::vector<FigureCase> kFigureCases = {
    {"H/2500 at H=1000, lowered arms, no bow", 1600, 1000,
     [](eng::Size w) {
         // 1000 / 2500 = 0.4, with the body's middle at (960, 330).
         return FigureSettings{.scale = w.height / 2500,
                               .position = {0.6f * w.width, 0.33f * w.height},
                               .bow = false};
     },
     0.4f},
    {"constant 0.5, right arm raised, headPor", 1280, 800,
     [](eng::Size w) {
         return FigureSettings{.scale = 0.5f,
                               .position = {0.25f * w.width, 0.2f * w.height},
                               .rightArmRaised = true,
                               .head = HeadArrangement::FrightenedHeadPor};
     },
     0.5f},
    {"constant 0.5 on another window", 1024, 768,
     [](eng::Size w) {
         // The same fractions as the case before, now at (256, 153.6): the position follows the
         // window while the scale stays.
         return FigureSettings{.scale = 0.5f, .position = {0.25f * w.width, 0.2f * w.height}};
     },
     0.5f},
    {"close-up H/650 below the edge, both raised, headNo", 1280, 800,
     [](eng::Size w) {
         // The body's middle is at y = -200. With the distinct pictures it is about 738 points
         // tall, so it reaches from about -569 up to 169 and most of it is off the page.
         return FigureSettings{.scale = w.height / 650,
                               .position = {0.5f * w.width, -0.25f * w.height},
                               .leftArmRaised = true,
                               .rightArmRaised = true,
                               .head = HeadArrangement::HeadNo};
     },
     800.0f / 650},
};

// The parameter is the folder the pictures come from.
class FigureRecipe : public testing::TestWithParam<std::string> {};

TEST_P(FigureRecipe, EveryPartSitsWhereTheRecipePutsIt) {
    for (const FigureCase& c : kFigureCases) {
        SCOPED_TRACE(c.what);
        // Booted anew for each case because the window size changes. Nothing reads s, but it has
        // to live to the end of the pass: the book is reset when it goes.
        auto s = boot(c.width, c.height, GetParam());
        FigureProbe::settingsFor = c.settings;
        FigureProbe::afterLeftFoot = nullptr;
        FigureProbe::content = nullptr;
        FigureProbe* page = showProbe();
        ASSERT_NE(page, nullptr);
        // Asked again with the page's own window size, the same input the figure was built from,
        // so the lambda must give the same answer each time.
        const FigureSettings settings = c.settings(page->winSize);
        const Heroine& h = page->heroine;
        ASSERT_NE(h.parts.body, nullptr);
        EXPECT_FLOAT_EQ(h.parts.body->scale(), c.scale);
        EXPECT_EQ(h.parts.body->parent(), page);
        EXPECT_EQ(h.parts.body->zOrder(), 1);
        EXPECT_EQ(h.parts.body->anchorPoint(), eng::Vec2(0.5f, 0.5f));

        const auto expected = expectedFigure(settings.head, c.scale, settings.position);
        // The body is among the entries, so the lookup by name must also find the node it starts
        // from.
        for (const auto& [name, want] : expected) {
            SCOPED_TRACE(name);
            const eng::Node* part = named(h.parts.body, name);
            ASSERT_NE(part, nullptr);
            // The body is left out here: its scale and order differ from its parts', and both were
            // checked above. Its place is checked through its box.
            if (name != "body") {
                EXPECT_NEAR(part->position().x, want.position.x, 1e-3);
                EXPECT_NEAR(part->position().y, want.position.y, 1e-3);
                // With equal orders, the order of creation alone decides what covers what.
                EXPECT_EQ(part->zOrder(), 0);
                EXPECT_FLOAT_EQ(part->scale(), 1);  // the figure's size follows the body alone
            }
            const eng::Rect got = worldBox(part);
            // The allowance grows with the coordinates, as float rounding does, and never falls
            // below 0.001. For the tail above, at 256 and 45 wide, it is about 0.3 points.
            const float tolerance =
                1e-3f * std::max(1.0f, std::abs(want.world.minX()) + want.world.size.width);
            EXPECT_NEAR(got.minX(), want.world.minX(), tolerance);
            EXPECT_NEAR(got.minY(), want.world.minY(), tolerance);
            EXPECT_NEAR(got.size.width, want.world.size.width, tolerance);
            EXPECT_NEAR(got.size.height, want.world.size.height, tolerance);
        }
        // A plain head must have no upper head at all, not merely a hidden one.
        EXPECT_EQ(named(h.parts.body, "upperHead") != nullptr,
                  settings.head != HeadArrangement::Plain);
        EXPECT_EQ(named(h.parts.body, "bow")->parent(), named(h.parts.body, "tail"));

        // Shown pictures.
        EXPECT_EQ(h.parts.leftArm->isVisible(), !settings.leftArmRaised);
        // Both versions of an arm are built every time, and the setting only picks which one
        // shows.
        EXPECT_EQ(h.parts.leftArmUp->isVisible(), settings.leftArmRaised);
        EXPECT_EQ(h.parts.rightArm->isVisible(), !settings.rightArmRaised);
        EXPECT_EQ(h.parts.rightArmUp->isVisible(), settings.rightArmRaised);
        // A figure without a bow still has the sprite, hidden; the loop above has already found it
        // in its place.
        EXPECT_EQ(h.parts.bow->isVisible(), settings.bow);
        EXPECT_TRUE(h.dress->isVisible());
        EXPECT_TRUE(h.parts.head->isVisible());
    }
}

// The distinct sizes catch a factor used on the wrong box; the book's own pictures show that the
// recipe also holds for the art in use.
INSTANTIATE_TEST_SUITE_P(Pictures, FigureRecipe,
                         testing::Values(distinctPictures(), std::string(BOOK_ASSETS)),
                         [](const testing::TestParamInfo<std::string>& i) {
                             // Test names may hold only letters, digits and underscores, so the
                             // folder's path cannot serve as one.
                             return i.param == BOOK_ASSETS ? std::string("bookArt")
                                                           : std::string("distinctSizes");
                         });

// Order, picture paths, arm angles and page fields do not depend on the window, so one figure is
// enough here.
TEST(FigureRecipe, PartsStackInTheOrderOfCreationAndFillThePageFields) {
    auto s = boot(1280, 800, distinctPictures());
    // The two arm angles differ in size and sign, so that swapped arms would show.
    FigureProbe::settingsFor = [](eng::Size w) {
        return FigureSettings{.scale = w.height / 2000,
                              .position = {0.4f * w.width, 0.2f * w.height},
                              .leftArmAngle = -5,
                              .rightArmAngle = 12,
                              .head = HeadArrangement::HeadNo};
    };
    // A carried prop enters between the left foot and the right lowered arm.
    FigureProbe::afterLeftFoot = [](eng::Sprite* body) {
        auto* broom = eng::Sprite::create("objectes/escoba.png");
        broom->setName("broom");
        // Order 0 like the parts, so the broom stays where it was inserted; any other order would
        // move it in front of or behind all of them.
        body->addChild(broom, 0);
    };
    FigureProbe::content = nullptr;
    FigureProbe* page = showProbe();
    ASSERT_NE(page, nullptr);
    const Heroine& h = page->heroine;

    std::vector<std::string> order;
    // Only direct children are listed, which is why the bow, a child of the tail, is missing from
    // the expected order.
    for (const eng::Node* child : h.parts.body->children()) order.push_back(child->name());
    EXPECT_EQ(order, (std::vector<std::string>{"tail", "head", "upperHead", "rightArmUp",
                                               "leftArmUp", "dress", "rightFoot", "leftFoot",
                                               "broom", "rightArm", "leftArm"}));
    EXPECT_EQ(h.parts.head->picturePath(), "morvika/cabeza_no.png");
    EXPECT_EQ(h.upperHead->picturePath(), "morvika/cabeza.png");
    EXPECT_EQ(h.dress->picturePath(), "morvika/vestido.png");

    // Arm angles come last, on the lowered arms only.
    EXPECT_FLOAT_EQ(h.parts.leftArm->rotationH(), -5);
    // The two axes can be turned apart, as headShake does with the head, so a plain rotation has
    // to be seen on both.
    EXPECT_FLOAT_EQ(h.parts.leftArm->rotationV(), -5);
    EXPECT_FLOAT_EQ(h.parts.rightArm->rotationH(), 12);
    EXPECT_FLOAT_EQ(h.parts.leftArmUp->rotationH(), 0);

    // The page's fields are the heroine's parts, each named as its field.
    const FigureParts kept = page->kept();
    // Compared with the list below index by index, so both must keep the same order and length.
    const std::vector<std::pair<eng::Sprite*, const char*>> fields = {
        {kept.body, "body"},
        {kept.leftFoot, "leftFoot"},
        {kept.rightFoot, "rightFoot"},
        {kept.bow, "bow"},
        {kept.tail, "tail"},
        {kept.head, "head"},
        {kept.rightArmUp, "rightArmUp"},
        {kept.rightArm, "rightArm"},
        {kept.leftArm, "leftArm"},
        {kept.leftArmUp, "leftArmUp"}};
    const std::vector<eng::Sprite*> built = {
        h.parts.body, h.parts.leftFoot,   h.parts.rightFoot, h.parts.bow,     h.parts.tail,
        h.parts.head, h.parts.rightArmUp, h.parts.rightArm,  h.parts.leftArm, h.parts.leftArmUp};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Stops at a null field, since its name is read two lines further on.
        ASSERT_NE(fields[i].first, nullptr) << fields[i].second;
        EXPECT_EQ(fields[i].first, built[i]);
        EXPECT_EQ(fields[i].first->name(), fields[i].second);
    }
}

// A motion, one value it moves, and that value at chosen times (relative to its value just before
// the motion started, unless absolute).
struct MotionCase {
    const char* what;
    // Chosen per case because headShake and headSwapFade work on the upper head, which a plain
    // arrangement does not have.
    HeadArrangement head;
    std::function<void(FigureProbe&)> start;
    // Gives the value as it stands; the test subtracts the value from before the start.
    std::function<double(FigureProbe&)> read;
    // Times must rise from one sample to the next, because the test waits for the difference
    // between them. They may run past the period, as in headShake, where 7.4 s repeats 3.2 s.
    std::vector<std::pair<double, double>> samples;
    // Must be the exact length of a cycle: the late samples are shifted by many periods at once,
    // so a small error here would be multiplied.
    double period;  // 0: runs once
};

// Has to agree with the window and the scale formula in the test below, or the samples read on the
// page no longer fit.
constexpr float kScale = 800.0f / 2000;  // H / 2000 on an 800-point-high window
// The first bounce runs from 1 s to 1.5 s along 4t(1 - t): at 1.1 s, t is 0.2 and the height 80 ×
// 4 × 0.2 × 0.8 = 51.2.
constexpr float kHop = 80;               // H / 10

// With the distinct pictures 600 × 0.4 / 20 = 12. Moving the head 12 units inside the scaled body
// shows as 12 × 0.4 = 4.8 points on the page.
double bodyUnit() { return pictureSize("morvika/vestido_blanc.png").height * kScale / 20; }

// The motions get the heroine's parts while most readers look at the page's fields; both point to
// the same sprites.
FigureParts partsOf(FigureProbe& p) { return p.heroine.parts; }

const std::vector<MotionCase>& motionCases() {
    using namespace talvorinda::motion;
    // Built on the first call and then kept, with bodyUnit() measured from the pictures in use at
    // that moment. So the first call must come after boot has chosen them.
    static const std::vector<MotionCase> cases = {
        {"step: left foot",
         HeadArrangement::Plain,
         [](FigureProbe& p) { step(partsOf(p)); },
         [](FigureProbe& p) { return p.leftFoot->position().y; },
         {{0, 0}, {0.25, 5}, {0.5, 10}, {0.75, 5}, {1, 0}},
         1},
        {"step: right foot",
         HeadArrangement::Plain,
         [](FigureProbe& p) { step(partsOf(p)); },
         [](FigureProbe& p) { return p.rightFoot->position().y; },
         {{0, 10}, {0.5, 0}, {0.75, 5}, {1, 10}},
         1},
        // Ten body units are ten times the body's scale on the page.
        {"step: right foot on the page",
         HeadArrangement::Plain,
         [](FigureProbe& p) { step(partsOf(p)); },
         [](FigureProbe& p) { return worldBox(p.rightFoot).minY(); },
         {{0, 10 * kScale}, {0.5, 0}},
         1},
        {"headRock 2",
         HeadArrangement::Plain,
         [](FigureProbe& p) { headRock(partsOf(p), 2); },
         [](FigureProbe& p) { return p.head->rotationH(); },
         {{0.5, 1}, {1, 2}, {1.5, 1}, {2, 0}},
         2},
        // The body's moves are page points.
        {"sway 5 s, 50 points",
         HeadArrangement::Plain,
         [](FigureProbe& p) { sway(partsOf(p), 5, 50); },
         [](FigureProbe& p) { return p.body->position().x; },
         {{2.5, 25}, {5, 50}, {7.5, 25}, {10, 0}},
         10},
        {"armSwing: left",
         HeadArrangement::Plain,
         [](FigureProbe& p) { armSwing(partsOf(p)); },
         [](FigureProbe& p) { return p.leftArm->rotationH(); },
         {{0.5, -5}, {1, -10}, {1.5, -5}, {2, 0}},
         2},
        {"armSwing: right",
         HeadArrangement::Plain,
         [](FigureProbe& p) { armSwing(partsOf(p)); },
         [](FigureProbe& p) { return p.rightArm->rotationV(); },
         {{1, -10}, {2, 0}},
         2},
        {"tailWag",
         HeadArrangement::Plain,
         [](FigureProbe& p) { tailWag(partsOf(p)); },
         [](FigureProbe& p) { return p.tail->rotationH(); },
         {{0.25, 2.5}, {0.5, 5}, {1, 0}},
         1},
        {"armWave one arm: right",
         HeadArrangement::Plain,
         [](FigureProbe& p) { armWave(partsOf(p), 1, 5, false); },
         [](FigureProbe& p) { return p.rightArmUp->rotationH(); },
         {{0.5, 2.5}, {1, 5}, {2, 0}},
         2},
        {"armWave one arm: left stays",
         HeadArrangement::Plain,
         [](FigureProbe& p) { armWave(partsOf(p), 1, 5, false); },
         [](FigureProbe& p) { return p.leftArmUp->rotationH(); },
         {{0.5, 0}, {1, 0}},
         2},
        {"armWave both: right",
         HeadArrangement::Plain,
         [](FigureProbe& p) { armWave(partsOf(p), 0.3, 10, true); },
         [](FigureProbe& p) { return p.rightArmUp->rotationH(); },
         {{0.15, 5}, {0.3, 10}, {0.6, 0}},
         0.6},
        {"armWave both: left",
         HeadArrangement::Plain,
         [](FigureProbe& p) { armWave(partsOf(p), 0.3, 10, true); },
         [](FigureProbe& p) { return p.leftArmUp->rotationH(); },
         {{0.15, -5}, {0.3, -10}, {0.6, 0}},
         0.6},
        {"hop H/10",
         HeadArrangement::Plain,
         [](FigureProbe& p) { hop(partsOf(p), kHop); },
         [](FigureProbe& p) { return p.body->position().y; },
         {{0.5, 0},
          {1, 0},
          {1.1, kHop * 4 * 0.2 * 0.8},
          {1.25, kHop},
          {1.5, 0},
          {1.75, kHop},
          {3, 0}},
         3},
        {"shrug: head",
         HeadArrangement::Plain,
         [](FigureProbe& p) { shrug(partsOf(p)); },
         [](FigureProbe& p) { return p.head->position().y; },
         {{1, 0},
          {1.15, -bodyUnit() / 2},
          {1.3, -bodyUnit()},
          {2.3, -bodyUnit()},
          {2.55, -bodyUnit() / 2},
          {2.8, 0}},
         2.8},
        {"shrug: arms",
         HeadArrangement::Plain,
         [](FigureProbe& p) { shrug(partsOf(p)); },
         [](FigureProbe& p) { return p.leftArm->position().y + p.rightArm->position().y; },
         {{1, 0}, {1.3, 2 * bodyUnit()}, {2.3, 2 * bodyUnit()}, {2.8, 0}},
         2.8},
        // u is measured on the page but moves the head u body units: u × scale on the page.
        {"shrug: head on the page",
         HeadArrangement::Plain,
         [](FigureProbe& p) { shrug(partsOf(p)); },
         [](FigureProbe& p) { return worldBox(p.head).minY(); },
         {{1.3, -bodyUnit() * kScale}},
         2.8},
        {"headShake: lower head tilt",
         HeadArrangement::HeadNo,
         [](FigureProbe& p) { headShake(p.heroine); },
         [](FigureProbe& p) { return p.head->rotationH(); },
         {{0, -2}, {3, -2}, {3.1, 0}, {3.2, 2}, {3.4, -2}, {3.6, 2}, {4, 2}, {4.2, -2}, {7.4, 2}},
         4.2},
        {"headShake: lower head's other axis",
         HeadArrangement::HeadNo,
         [](FigureProbe& p) { headShake(p.heroine); },
         [](FigureProbe& p) { return p.head->rotationV(); },
         {{0, 0}, {3.2, 0}},
         4.2},
        {"headShake: upper head tilt",
         HeadArrangement::HeadNo,
         [](FigureProbe& p) { headShake(p.heroine); },
         [](FigureProbe& p) { return p.heroine.upperHead->rotationH(); },
         {{0, -2}, {3.2, -2}},
         4.2},
        {"headSwap headNo",
         HeadArrangement::HeadNo,
         [](FigureProbe& p) { headSwapFade(p.heroine, HeadArrangement::HeadNo); },
         [](FigureProbe& p) { return p.heroine.upperHead->opacity(); },
         {{0, 0}, {2, 0}, {2.5, -127.5}, {3, -255}, {20, -255}},
         0},
        {"headSwap headPor",
         HeadArrangement::FrightenedHeadPor,
         [](FigureProbe& p) { headSwapFade(p.heroine, HeadArrangement::FrightenedHeadPor); },
         [](FigureProbe& p) { return p.heroine.upperHead->opacity(); },
         {{0, 0}, {6, 0}, {6.5, -127.5}, {7, -255}, {20, -255}},
         0},
    };
    return cases;
}

// One boot serves all cases; each shows a new page, so no motion is added to the one before.
TEST(FigureMotions, ValuesAtChosenTimesAndNoDriftAfterManyCycles) {
    auto s = boot(1280, 800, distinctPictures());
    for (const MotionCase& c : motionCases()) {
        SCOPED_TRACE(c.what);
        // Declared outside the callback, which fills it in while the page is being built.
        double base = 0;
        FigureProbe::settingsFor = [&](eng::Size w) {
            return FigureSettings{.scale = w.height / 2000,
                                  .position = {0.4f * w.width, 0.2f * w.height},
                                  .head = c.head};
        };
        FigureProbe::afterLeftFoot = nullptr;
        // The value is read before the start because some motions jump at once: step lifts the
        // right foot by 10 at 0 s, and a later reading would hide that.
        FigureProbe::content = [&](FigureProbe& p) {
            base = c.read(p);
            c.start(p);
        };
        FigureProbe* page = showProbe();
        ASSERT_NE(page, nullptr);
        double now = 0;
        for (const auto& [at, want] : c.samples) {
            s->wait(at - now);
            now = at;
            EXPECT_NEAR(c.read(*page) - base, want, 2e-3) << "at " << at << " s";
        }
        // The head swap runs once and ends faded out, so there is no cycle to come back to.
        if (c.period == 0) continue;
        // Many whole cycles later, every sample repeats exactly.
        const double later = std::ceil(600 / c.period) * c.period;
        // For a period of 4.2 s the shift is 143 cycles, 600.6 s. The same tolerance as in the
        // first cycle applies, so an error that grew with each cycle would show.
        for (const auto& [at, want] : c.samples) {
            // The first wait crosses all the cycles in between; the following ones are again just
            // the gaps between samples.
            s->wait(later + at - now);
            now = later + at;
            EXPECT_NEAR(c.read(*page) - base, want, 2e-3) << "at " << now << " s";
        }
    }
}

}  // namespace
