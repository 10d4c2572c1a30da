// Pages 1 to 12 through the runner's library: for each page, at three window sizes and with two
// sets of pictures (the book's artwork and a fixture whose pictures all differ in size), which
// props exist in which drawing order, which parts move, and at chosen times where each node is,
// how large, how turned and how opaque. Expected values come from the picture sizes and the book's
// rules, worked out here.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "book/pages_a_probe.h"
#include "engine/scene/particle_system.h"

namespace talvorinda {
namespace {

using test::course;
using test::hopLift;
using test::picture;
using test::toAndFro;

struct Window {
    int width, height;
    int walk;  // how far a visitor walks in: the whole part of W / 5.5, written out
};
const Window kWindows[] = {{1280, 800, 232}, {1024, 768, 186}, {800, 600, 145}};

enum class Pictures { Artwork, Fixture };

struct Env {
    double W, H;
    int walk;
};

using XY = std::pair<double, double>;

// What a node should show at one time; unset fields are not checked.
struct State {
    std::string node;
    std::optional<std::string> picture = std::nullopt;
    std::optional<std::string> parent =
        std::nullopt;  // the parent's name; "page" for the page layer
    std::optional<XY> anchor = std::nullopt;
    std::optional<XY> position = std::nullopt;
    std::optional<double> scale = std::nullopt;
    std::optional<double> rotation = std::nullopt;  // both axes
    std::optional<double> tilt = std::nullopt;  // the horizontal axis alone, the vertical one at 0
    std::optional<double> opacity = std::nullopt;
    std::optional<bool> visible = std::nullopt;
};
using States = std::vector<State>;

struct Content {
    std::string name;
    int z;
};

struct PageCase {
    int page;
    // The page layer's children at z-orders 0 to 4 but the background, in drawing order.
    std::vector<Content> content;
    // The figure's nodes (and what it carries) that run actions.
    std::set<std::string> moving;
    std::vector<double> times;
    std::function<States(const Env&, double t)> expect;
};

// --- the figure, from its pictures: where the recipe puts the parts that the pages move ---

XY rightFootAt() {
    const eng::Size r = picture("morvika/pie_der.png");
    return {4.5 * r.width, 1.5 * r.height};
}
XY leftFootAt() {
    // Its height factor uses the right foot's height, so both stand on one line.
    return {3.2 * picture("morvika/pie_izq.png").width,
            1.5 * picture("morvika/pie_der.png").height};
}
XY headAt(const std::string& headPicture) {
    const eng::Size h = picture(headPicture);
    return {0.59 * h.width, 0.315 * h.height};
}
XY rightArmAt() {
    const eng::Size a = picture("morvika/brazo_der.png");
    return {6.2 * a.width, 2.5 * a.height};
}
XY leftArmAt() {
    const eng::Size a = picture("morvika/brazo_izq.png");
    return {4.5 * a.width, 2.5 * a.height};
}
XY plus(XY p, double dx, double dy) { return {p.first + dx, p.second + dy}; }

State body(double scale, double x, double y) {
    return {.node = "body",
            .picture = "morvika/vestido_blanc.png",
            .position = XY{x, y},
            .scale = scale};
}

States arms(bool leftRaised, bool rightRaised, bool bow) {
    return {{.node = "leftArm", .visible = !leftRaised},
            {.node = "rightArm", .visible = !rightRaised},
            {.node = "leftArmUp", .visible = leftRaised},
            {.node = "rightArmUp", .visible = rightRaised},
            {.node = "bow", .visible = bow}};
}

// The right foot starts lifted by 10; the feet alternate 10 body units, a second a cycle.
States stepping(double t) {
    const double lift = toAndFro(t, 0.5, 10);
    return {{.node = "leftFoot", .position = plus(leftFootAt(), 0, lift)},
            {.node = "rightFoot", .position = plus(rightFootAt(), 0, 10 - lift)}};
}

// u is a twentieth of the body as drawn, used as body units: the head dips while the arms rise.
States shrugging(double scale, double t) {
    const double u = picture("morvika/vestido_blanc.png").height * scale / 20;
    const double dip = course({{0, 0}, {1, 0}, {1.3, -u}, {2.3, -u}, {2.8, 0}}, t, 2.8);
    return {{.node = "head", .position = plus(headAt("morvika/cabeza.png"), 0, dip), .rotation = 0},
            {.node = "leftArm", .position = plus(leftArmAt(), 0, -dip), .rotation = 0},
            {.node = "rightArm", .position = plus(rightArmAt(), 0, -dip), .rotation = 0}};
}

// The refusal: both heads lean by −2; the plain head fades out in the third second; the lower
// head shakes after each 3 s pause and is back at −2 at the end of every 4.2 s cycle.
States refusing(double t) {
    const double shake = course(
        {{0, 0}, {3, 0}, {3.2, 4}, {3.4, 0}, {3.6, 4}, {3.8, 0}, {4.0, 4}, {4.2, 0}}, t, 4.2);
    return {{.node = "head",
             .picture = "morvika/cabeza_no.png",
             .position = headAt("morvika/cabeza_no.png"),
             .tilt = -2 + shake,
             .opacity = 255},
            {.node = "upperHead",
             .picture = "morvika/cabeza.png",
             .parent = "body",
             .tilt = -2,
             .opacity = course({{2, 255}, {3, 0}}, t)}};
}

// A visitor walking in from the right edge: bottom centre at (W, 0.28 H), ten hops over a walk of
// a whole number of points in 5 s, and a fade-in over 8 s.
State hoppingIn(const Env& e, const std::string& name, const std::string& pictureFile,
                double height, double t) {
    const double x = e.W - e.walk * std::min(t / 5, 1.0);
    const double y = 0.28 * e.H + hopLift(t, 5, 10, e.H / 15);
    return {.node = name,
            .picture = pictureFile,
            .parent = "page",
            .anchor = XY{0.5, 0},
            .position = XY{x, y},
            .scale = height / picture(pictureFile).height,
            .rotation = 0,
            .opacity = 255 * std::min(t / 8, 1.0)};
}

// A visitor standing at her side, its lower-right corner on the right edge.
State standing(const Env& e, const std::string& name, const std::string& pictureFile) {
    return {.node = name,
            .picture = pictureFile,
            .parent = "page",
            .anchor = XY{1, 0},
            .position = XY{e.W, 0.15 * e.H},
            .scale = e.H / 1.7 / picture(pictureFile).height,
            .rotation = 0,
            .opacity = 255};
}

State smoke(const Env& e) {
    return {.node = "smoke", .parent = "page", .position = XY{0.21 * e.W, 0.87 * e.H}};
}

State prop(const std::string& name, const std::string& pictureFile, XY at, double height,
           double opacity) {
    return {.node = name,
            .picture = pictureFile,
            .parent = "page",
            .anchor = XY{0.5, 0.5},
            .position = at,
            .scale = height / picture(pictureFile).height,
            .rotation = 0,
            .opacity = opacity};
}

// The broom she carries: turned 35°, at (1.1, 0.8) of the turned picture's box, scale 1.5.
State broom(double sweep) {
    const eng::Size g = picture("objectes/granera.png");
    const double a = 35 * std::numbers::pi / 180;
    const double w = g.width * std::cos(a) + g.height * std::sin(a);
    const double h = g.width * std::sin(a) + g.height * std::cos(a);
    return {.node = "broom",
            .picture = "objectes/granera.png",
            .parent = "body",
            .position = XY{1.1 * w + sweep, 0.8 * h},
            .scale = 1.5,
            .rotation = 35};
}

// The close-ups' thought cloud; returns where a thought shows (the big cloud's centre).
XY thoughtCloud(const Env& e, States& out) {
    const eng::Size n = picture("objectes/nube.png");
    auto width = [&](double height) { return n.width * height / n.height; };
    const double bigW = width(e.H / 1.5), bigH = e.H / 1.5;
    const XY a = {bigW + e.W / 10, 0.8 * e.H};
    const XY b = {a.first - width(e.H / 20), a.second + 0.5 * e.H / 25};  // left by its own width
    const XY c = {b.first - width(e.H / 18), b.second + 0.5 * e.H / 20};
    out.push_back({.node = "topLeftCloud",
                   .picture = "objectes/nube.png",
                   .parent = "page",
                   .anchor = XY{0, 1},
                   .position = XY{0, e.H},
                   .scale = bigH / n.height,
                   .opacity = 255});
    out.push_back(prop("cloudA", "objectes/nube.png", a, e.H / 25, 255));
    out.push_back(prop("cloudB", "objectes/nube.png", b, e.H / 20, 255));
    out.push_back(prop("cloudC", "objectes/nube.png", c, e.H / 18, 255));
    return {0.5 * bigW, e.H - 0.5 * bigH};
}

States join(std::vector<States> parts) {
    States all;
    for (States& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

const std::vector<PageCase>& pageCases() {
    static const std::vector<PageCase> cases = {
        {1,
         {{"coin", 0}, {"smoke", 0}, {"body", 1}},
         {"body", "head", "leftArm", "rightArm", "leftFoot", "rightFoot", "broom"},
         {0, 0.75, 2.5, 3.6, 5.9, 7.25, 61.3},
         [](const Env& e, double t) {
             const double s = e.H / 2500;
             return join({{body(s, 0.6 * e.W + toAndFro(t, 5, 50), 0.33 * e.H)},
                          arms(false, false, false),
                          stepping(t),
                          {{.node = "leftArm", .rotation = -5 - toAndFro(t, 1, 10)},
                           {.node = "rightArm", .rotation = 60 - toAndFro(t, 1, 10)},
                           {.node = "head", .rotation = toAndFro(t, 1, 1)},
                           broom(toAndFro(t, 1, 50)),
                           // Under the figure, invisible for 3 s, then 4 s to appear.
                           prop("coin", "objectes/moneda.png", {0.6 * e.W, 0.3 * e.H}, e.H / 15,
                                course({{3, 0}, {7, 255}}, t)),
                           smoke(e)}});
         }},
        {2,
         {{"smoke", 0},
          {"body", 1},
          {"coin", 3},
          {"cloud1", 3},
          {"cloud2", 3},
          {"cloud3", 3},
          {"cloud4", 3}},
         {"head"},
         {0, 0.4, 1.9, 3.2, 4.6, 5.3, 6.5, 7.9, 40.1},
         [](const Env& e, double t) {
             const eng::Size n = picture("objectes/nube.png");
             auto width = [&](double height) { return n.width * height / n.height; };
             // Each cloud from the one before it as drawn; the first from the coin's drawn height.
             const XY coin = {0.6 * e.W, 0.5 * e.H};
             const XY c1 = {coin.first, coin.second + 2 * e.H / 15};
             const XY c2 = {c1.first - width(e.H / 25), c1.second + 0.5 * e.H / 25};
             const XY c3 = {c2.first - width(e.H / 20), c2.second + 0.5 * e.H / 20};
             const XY c4 = {c3.first - 0.5 * width(e.H / 3), c3.second + e.H / 3 / 2.5};
             State spinning = prop("coin", "objectes/moneda.png", coin, e.H / 15, 255);
             spinning.rotation.reset();
             spinning.tilt = 360 * t / 1.5;
             return join(
                 {{body(e.H / 2500, 0.6 * e.W, 0.33 * e.H)},
                  arms(true, false, false),
                  {{.node = "rightArm", .rotation = 60},
                   {.node = "head", .rotation = toAndFro(t, 1, 2)},
                   broom(0),
                   spinning,
                   prop("cloud1", "objectes/nube.png", c1, e.H / 25,
                        course({{1.5, 0}, {3, 255}}, t)),
                   prop("cloud2", "objectes/nube.png", c2, e.H / 20,
                        course({{3, 0}, {4.5, 255}}, t)),
                   prop("cloud3", "objectes/nube.png", c3, e.H / 18,
                        course({{4.5, 0}, {6, 255}}, t)),
                   prop("cloud4", "objectes/nube.png", c4, e.H / 3, course({{6, 0}, {8, 255}}, t)),
                   smoke(e)}});
         }},
        {3,
         {{"body", 1},
          {"coin", 3},
          {"topLeftCloud", 3},
          {"cloudA", 3},
          {"cloudB", 3},
          {"cloudC", 3},
          {"candy", 3},
          {"pastry", 3},
          {"cross", 4}},
         {},
         {0, 0.5, 1.5, 3.25, 4.1, 4.45, 4.6, 5.5, 6.9, 8, 30},
         [](const Env& e, double t) {
             States s = join(
                 {{body(e.H / 650, 0.5 * e.W, -0.25 * e.H)},
                  arms(true, true, false),
                  {{.node = "head", .position = headAt("morvika/cabeza.png"), .rotation = 0},
                   prop("coin", "objectes/moneda.png", {0.5 * e.W, 0.2 * e.H}, e.H / 11, 255)}});
             const XY thought = thoughtCloud(e, s);
             const double candyHeight = picture("objectes/caramelos.png").height;
             s.push_back(prop("candy", "objectes/caramelos.png", thought, e.H / 2.5,
                              course({{1, 0}, {2, 255}, {4, 255}, {4.2, 0}}, t)));
             // The cross alone between 4.2 s and 4.7 s, then over the pastry from 6.7 s.
             s.push_back(
                 prop("cross", "objectes/no.png", thought, e.H / 2,
                      course({{3, 0}, {3.5, 255}, {4.5, 255}, {4.7, 0}, {6.7, 0}, {7.2, 255}}, t)));
             // At the candy's scale, whatever the pastry picture's own height.
             State pastry =
                 prop("pastry", "objectes/pastel.png", thought, 0, course({{5, 0}, {6, 255}}, t));
             pastry.scale = e.H / 2.5 / candyHeight;
             s.push_back(pastry);
             return s;
         }},
        {4,
         {{"body", 1},
          {"topLeftCloud", 3},
          {"cloudA", 3},
          {"cloudB", 3},
          {"cloudC", 3},
          {"tailWithBow", 3}},
         {"body"},
         {0, 0.6, 1.2, 1.37, 2.1, 3.5, 4.45, 30.2},
         [](const Env& e, double t) {
             // Forever [wait 1 s; four hops of H / 3 in 2 s].
             const double p = std::fmod(t, 3);
             const double lift = p < 1 ? 0 : hopLift(p - 1, 2, 4, e.H / 3);
             States s =
                 join({{body(e.H / 650, 0.5 * e.W, -0.25 * e.H + lift)}, arms(true, true, false)});
             const XY thought = thoughtCloud(e, s);
             s.push_back(prop("tailWithBow", "objectes/cola_lazo.png", thought, e.H / 2,
                              course({{0, 0}, {1.5, 255}}, t)));
             return s;
         }},
        {5,
         {{"body", 1}},
         {"tail", "rightArmUp"},
         {0, 0.3, 0.8, 1.6, 2.9, 100.25},
         [](const Env& e, double t) {
             // Half the picture size whatever the window.
             return join({{body(0.5, 0.25 * e.W, 0.2 * e.H)},
                          arms(false, true, false),
                          {{.node = "tail", .rotation = toAndFro(t, 0.5, 5)},
                           {.node = "rightArmUp", .rotation = toAndFro(t, 1, 5)},
                           {.node = "ribbon",
                            .picture = "objectes/cinta.png",
                            .parent = "rightArmUp",
                            .anchor = XY{0.5, 0.5},
                            .position = XY{1.5 * picture("objectes/cinta.png").width, 0},
                            .scale = 1,
                            .rotation = 0,
                            .opacity = 255,
                            .visible = true}}});
         }},
        {6,
         {{"smoke", 0}, {"body", 1}},
         {"body", "head", "leftFoot", "rightFoot"},
         {0, 2.5, 9.9, 13.3, 25.05},
         [](const Env& e, double t) {
             // A third of the window each way, unlike page 1's fixed 50 points.
             return join({{body(e.H / 2500, 0.4 * e.W + toAndFro(t, 10, e.W / 3), 0.31 * e.H)},
                          arms(false, false, true),
                          stepping(t),
                          {{.node = "head", .rotation = toAndFro(t, 1, 1)}, smoke(e)}});
         }},
        {7,
         {{"smoke", 0}, {"body", 1}, {"rooster", 1}},
         {},
         {0, 0.1, 0.25, 1.9, 4.95, 5.5, 7.2, 9},
         [](const Env& e, double t) {
             return join({{body(e.H / 2500, 0.4 * e.W, 0.31 * e.H)},
                          arms(false, false, true),
                          {hoppingIn(e, "rooster", "objectes/gallo.png", e.H / 2, t), smoke(e)}});
         }},
        {8,
         {{"body", 1}},
         {"head", "leftArm", "rightArm"},
         {0, 0.5, 1.15, 1.8, 2.55, 2.9, 56.1},
         [](const Env& e, double t) {
             const double s = e.H / 1200;
             return join(
                 {{body(s, 0.3 * e.W, 0.1 * e.H)}, arms(false, false, true), shrugging(s, t)});
         }},
        {9,
         {{"body", 1}, {"rooster", 1}},
         {"head", "upperHead"},
         {0, 1.5, 2.4, 2.95, 3.1, 3.3, 3.9, 4.3, 7.5, 126.5, 129.7},
         [](const Env& e, double t) {
             return join({{body(e.H / 2000, 0.4 * e.W, 0.2 * e.H)},
                          arms(false, false, true),
                          refusing(t),
                          {standing(e, "rooster", "objectes/gallo.png")}});
         }},
        {10,
         {{"smoke", 0}, {"body", 1}, {"dog", 1}},
         {},
         {0, 0.2, 2.35, 4.9, 5.2, 6.6, 8.5},
         [](const Env& e, double t) {
             return join({{body(e.H / 2500, 0.4 * e.W, 0.31 * e.H)},
                          arms(false, false, true),
                          {hoppingIn(e, "dog", "objectes/perro.png", e.H / 2.2, t), smoke(e)}});
         }},
        {11,
         {{"body", 1}},
         {"head", "leftArm", "rightArm"},
         {0, 1.2, 2.0, 2.6, 84.5},
         [](const Env& e, double t) {
             const double s = e.H / 1200;
             return join(
                 {{body(s, 0.3 * e.W, 0.1 * e.H)}, arms(false, false, true), shrugging(s, t)});
         }},
        {12,
         {{"body", 1}, {"dog", 1}},
         {"head", "upperHead"},
         {0, 1.9, 2.5, 3.05, 3.5, 4.1, 8.45, 126.5, 130.1},
         [](const Env& e, double t) {
             return join({{body(e.H / 2000, 0.4 * e.W, 0.2 * e.H)},
                          arms(false, false, true),
                          refusing(t),
                          {standing(e, "dog", "objectes/perro.png")}});
         }},
    };
    return cases;
}

// --- comparing ---

constexpr double kPoints = 0.05;  // positions, in points or body units
constexpr double kDegrees = 0.01;
constexpr double kOpacity = 0.5;

double angleGap(double actual, double expected) {
    const double d = std::fmod(actual - expected, 360.0);
    return std::min(std::abs(d), 360 - std::abs(d));
}

std::string parentName(const eng::Node* node) {
    const eng::Node* parent = node->parent();
    if (!parent) return "";
    return dynamic_cast<const eng::Layer*>(parent) ? "page" : parent->name();
}

void expectState(test::PageRun& run, const State& want) {
    SCOPED_TRACE(want.node);
    eng::Node* node = run.node(want.node);
    ASSERT_NE(node, nullptr) << "no node called " << want.node;
    if (want.picture) {
        auto* sprite = dynamic_cast<eng::Sprite*>(node);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->picturePath(), *want.picture);
    }
    if (want.parent) {
        EXPECT_EQ(parentName(node), *want.parent);
    }
    if (want.anchor) {
        EXPECT_FLOAT_EQ(node->anchorPoint().x, want.anchor->first);
        EXPECT_FLOAT_EQ(node->anchorPoint().y, want.anchor->second);
    }
    if (want.position) {
        EXPECT_NEAR(node->position().x, want.position->first, kPoints);
        EXPECT_NEAR(node->position().y, want.position->second, kPoints);
    }
    if (want.scale) {
        EXPECT_NEAR(node->scaleX(), *want.scale, 1e-5 * *want.scale);
        EXPECT_NEAR(node->scaleY(), *want.scale, 1e-5 * *want.scale);
    }
    if (want.rotation) {
        EXPECT_LT(angleGap(node->exactRotationH(), *want.rotation), kDegrees)
            << node->exactRotationH();
        EXPECT_LT(angleGap(node->exactRotationV(), *want.rotation), kDegrees)
            << node->exactRotationV();
    }
    if (want.tilt) {
        EXPECT_LT(angleGap(node->exactRotationH(), *want.tilt), kDegrees) << node->exactRotationH();
        EXPECT_LT(angleGap(node->exactRotationV(), 0), kDegrees) << node->exactRotationV();
    }
    if (want.opacity) {
        EXPECT_NEAR(node->opacity(), *want.opacity, kOpacity);
    }
    if (want.visible) {
        EXPECT_EQ(node->isVisible(), *want.visible);
    }
}

using Param = std::tuple<int, Window, Pictures>;

class PagesOneToTwelve : public ::testing::TestWithParam<Param> {
  protected:
    const PageCase& page() const { return pageCases()[std::get<0>(GetParam()) - 1]; }
    Env env() const {
        const Window& w = std::get<1>(GetParam());
        return {static_cast<double>(w.width), static_cast<double>(w.height), w.walk};
    }
    test::PageRun open() const {
        const Window& w = std::get<1>(GetParam());
        const std::string assets = std::get<2>(GetParam()) == Pictures::Artwork
                                       ? std::string(BOOK_ASSETS)
                                       : test::fixtureAssets();
        return test::PageRun(w.width, w.height, assets, page().page);
    }
};

TEST_P(PagesOneToTwelve, TimedSamples) {
    test::PageRun run = open();
    ASSERT_NE(run.layer(), nullptr);
    ASSERT_EQ(run.layer()->typeName(), "Scene" + std::to_string(page().page));
    for (double wanted : page().times) {
        const double t = run.advanceTo(wanted);
        SCOPED_TRACE("at " + std::to_string(t) + " s");
        for (const State& s : page().expect(env(), t)) expectState(run, s);
    }
}

TEST_P(PagesOneToTwelve, DrawingOrderAndWhatMoves) {
    test::PageRun run = open();
    eng::Layer* layer = run.layer();
    ASSERT_NE(layer, nullptr);
    // The page's own content lies in the z-orders 0 to 4, above the background and below the
    // home button, the caption strip and the toolbar.
    std::vector<std::string> names, expectedNames;
    std::vector<int> zs, expectedZs;
    for (const eng::Node* child : layer->children()) {
        if (child->zOrder() < 0 || child->zOrder() > 4 || child->name() == "background") continue;
        names.push_back(child->name());
        zs.push_back(child->zOrder());
    }
    for (const Content& c : page().content) {
        expectedNames.push_back(c.name);
        expectedZs.push_back(c.z);
    }
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(zs, expectedZs);
    const auto& drawn = layer->children();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front()->name(), "background");

    // Smoke only where the page has a chimney.
    int emitters = 0;
    test::forEachNode(
        layer, [&](eng::Node* n) { emitters += dynamic_cast<eng::ParticleSystem*>(n) != nullptr; });
    const bool smokes = std::any_of(page().content.begin(), page().content.end(),
                                    [](const Content& c) { return c.name == "smoke"; });
    EXPECT_EQ(emitters, smokes ? 1 : 0);

    // Only the parts the page animates run actions (a still broom on page 2, a still figure
    // on pages 3, 7 and 10).
    std::set<std::string> moving;
    test::forEachNode(run.node("body"), [&](eng::Node* n) {
        if (n->numberOfRunningActions() > 0) moving.insert(n->name());
    });
    EXPECT_EQ(moving, page().moving);

    // Where the page's own pictures enter the figure's order: the broom between the left foot
    // and the right lowered arm, the plain head of the refusal right over the lower head.
    std::vector<std::string> figure = {"tail",      "head",     "rightArmUp", "leftArmUp", "dress",
                                       "rightFoot", "leftFoot", "rightArm",   "leftArm"};
    const int n = page().page;
    if (n == 1 || n == 2) figure.insert(figure.begin() + 7, "broom");
    if (n == 9 || n == 12) figure.insert(figure.begin() + 2, "upperHead");
    std::vector<std::string> bodyChildren;
    for (const eng::Node* child : run.node("body")->children())
        bodyChildren.push_back(child->name());
    EXPECT_EQ(bodyChildren, figure);
}

std::vector<int> pageNumbers() {
    std::vector<int> n;
    for (const PageCase& c : pageCases()) n.push_back(c.page);
    return n;
}

INSTANTIATE_TEST_SUITE_P(
    Book, PagesOneToTwelve,
    ::testing::Combine(::testing::ValuesIn(pageNumbers()), ::testing::ValuesIn(kWindows),
                       ::testing::Values(Pictures::Artwork, Pictures::Fixture)),
    [](const ::testing::TestParamInfo<Param>& info) {
        const Window& w = std::get<1>(info.param);
        return "Page" + std::to_string(std::get<0>(info.param)) + "_" + std::to_string(w.width) +
               "x" + std::to_string(w.height) + "_" +
               (std::get<2>(info.param) == Pictures::Artwork ? "artwork" : "fixture");
    });

}  // namespace
}  // namespace talvorinda
