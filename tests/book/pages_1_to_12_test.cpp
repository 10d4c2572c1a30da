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

#include "engine/scene/particle_system.h"
#include "tests/book/book_harness.h"

namespace talvorinda {
namespace {

using namespace booktest;

enum class Pictures { Artwork, Fixture };

// Pictures of the fixture folder: every size different, none square, so a rule that takes the
// wrong box shows. Written once per process, with the book's font so captions lay out as in the
// book.
std::string fixtureAssets() {
    static const PictureRoot root("pages", {
                                               {"morvika/vestido_blanc.png", 320, 400},
                                               {"morvika/cola.png", 60, 150},
                                               {"morvika/lacito.png", 40, 30},
                                               {"morvika/cabeza.png", 200, 180},
                                               {"morvika/cabeza_no.png", 210, 166},
                                               {"morvika/brazo_der_arriba.png", 90, 70},
                                               {"morvika/brazo_izq_arriba.png", 95, 72},
                                               {"morvika/vestido.png", 250, 262},
                                               {"morvika/pie_der.png", 50, 36},
                                               {"morvika/pie_izq.png", 54, 44},
                                               {"morvika/brazo_der.png", 40, 130},
                                               {"morvika/brazo_izq.png", 42, 124},
                                               {"objectes/granera.png", 180, 60},
                                               {"objectes/moneda.png", 90, 110},
                                               {"objectes/nube.png", 240, 150},
                                               {"objectes/caramelos.png", 200, 120},
                                               {"objectes/no.png", 160, 184},
                                               {"objectes/pastel.png", 150, 220},
                                               {"objectes/cola_lazo.png", 170, 130},
                                               {"objectes/cinta.png", 80, 26},
                                               {"objectes/gallo.png", 140, 230},
                                               {"objectes/perro.png", 220, 170},
                                               {"objectes/fire.png", 32, 30},
                                               {"menu/fondo1.png", 400, 300},
                                               {"menu/fondo3.png", 410, 290},
                                               {"menu/fondo5.png", 390, 310},
                                           });
    return root.path();
}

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
    Rule expect;
};

// --- the figure, from its pictures: where the recipe puts the feet that pages 1 and 6 move ---

At rightFootAt() {
    const eng::Size r = pictureSize("morvika/pie_der.png");
    return {4.5 * r.width, 1.5 * r.height};
}
At leftFootAt() {
    // Its height factor uses the right foot's height, so both stand on one line.
    return {3.2 * pictureSize("morvika/pie_izq.png").width,
            1.5 * pictureSize("morvika/pie_der.png").height};
}

// The right foot starts lifted by 10; the feet alternate 10 body units, a second a cycle.
Expects stepping(double t) {
    const double lift = toAndFro(t, 0.5, 10);
    return {{.node = "leftFoot", .position = plus(leftFootAt(), 0, lift)},
            {.node = "rightFoot", .position = plus(rightFootAt(), 0, 10 - lift)}};
}

// The refusal: both heads lean by −2; the plain head fades out in the third second; the lower
// head shakes after each 3 s pause and is back at −2 at the end of every 4.2 s cycle.
Expects refusing(double t) {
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

Expect prop(const std::string& name, const std::string& pictureFile, At where, double height,
            double opacity) {
    return {.node = name,
            .picture = pictureFile,
            .parent = "page",
            .anchor = At{0.5, 0.5},
            .position = where,
            .scale = height / pictureSize(pictureFile).height,
            .rotation = 0,
            .opacity = opacity};
}

// The broom she carries: turned 35°, at (1.1, 0.8) of the turned picture's box, scale 1.5.
Expect broom(double sweep) {
    const eng::Size g = pictureSize("objectes/granera.png");
    const double a = 35 * std::numbers::pi / 180;
    const double w = g.width * std::cos(a) + g.height * std::sin(a);
    const double h = g.width * std::sin(a) + g.height * std::cos(a);
    return {.node = "broom",
            .picture = "objectes/granera.png",
            .parent = "body",
            .position = At{1.1 * w + sweep, 0.8 * h},
            .scale = 1.5,
            .rotation = 35};
}

// The close-ups' thought cloud; returns where a thought shows (the big cloud's centre).
At thoughtCloud(const View& e, Expects& out) {
    const eng::Size n = pictureSize("objectes/nube.png");
    auto width = [&](double height) { return n.width * height / n.height; };
    const double bigW = width(e.H / 1.5), bigH = e.H / 1.5;
    const At a = {bigW + e.W / 10, 0.8 * e.H};
    const At b = {a.x - width(e.H / 20), a.y + 0.5 * e.H / 25};  // left by its own width
    const At c = {b.x - width(e.H / 18), b.y + 0.5 * e.H / 20};
    out.push_back({.node = "topLeftCloud",
                   .picture = "objectes/nube.png",
                   .parent = "page",
                   .anchor = At{0, 1},
                   .position = At{0, e.H},
                   .scale = bigH / n.height,
                   .opacity = 255});
    out.push_back(prop("cloudA", "objectes/nube.png", a, e.H / 25, 255));
    out.push_back(prop("cloudB", "objectes/nube.png", b, e.H / 20, 255));
    out.push_back(prop("cloudC", "objectes/nube.png", c, e.H / 18, 255));
    return {0.5 * bigW, e.H - 0.5 * bigH};
}

const std::vector<PageCase>& pageCases() {
    static const std::vector<PageCase> cases = {
        {1,
         {{"coin", 0}, {"smoke", 0}, {"body", 1}},
         {"body", "head", "leftArm", "rightArm", "leftFoot", "rightFoot", "broom"},
         {0, 0.75, 2.5, 3.6, 5.9, 7.25, 61.3},
         [](const View& e, double t) {
             const double s = e.H / 2500;
             return join({{body(s, at(0.6 * e.W + toAndFro(t, 5, 50), 0.33 * e.H))},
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
         [](const View& e, double t) {
             const eng::Size n = pictureSize("objectes/nube.png");
             auto width = [&](double height) { return n.width * height / n.height; };
             // Each cloud from the one before it as drawn; the first from the coin's drawn height.
             const At coin = {0.6 * e.W, 0.5 * e.H};
             const At c1 = {coin.x, coin.y + 2 * e.H / 15};
             const At c2 = {c1.x - width(e.H / 25), c1.y + 0.5 * e.H / 25};
             const At c3 = {c2.x - width(e.H / 20), c2.y + 0.5 * e.H / 20};
             const At c4 = {c3.x - 0.5 * width(e.H / 3), c3.y + e.H / 3 / 2.5};
             Expect spinning = prop("coin", "objectes/moneda.png", coin, e.H / 15, 255);
             spinning.rotation.reset();
             spinning.tilt = 360 * t / 1.5;
             return join(
                 {{body(e.H / 2500, at(0.6 * e.W, 0.33 * e.H))},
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
         [](const View& e, double t) {
             Expects s = join(
                 {{body(e.H / 650, at(0.5 * e.W, -0.25 * e.H))},
                  arms(true, true, false),
                  {{.node = "head", .position = headAt("morvika/cabeza.png"), .rotation = 0},
                   prop("coin", "objectes/moneda.png", {0.5 * e.W, 0.2 * e.H}, e.H / 11, 255)}});
             const At thought = thoughtCloud(e, s);
             const double candyHeight = pictureSize("objectes/caramelos.png").height;
             s.push_back(prop("candy", "objectes/caramelos.png", thought, e.H / 2.5,
                              course({{1, 0}, {2, 255}, {4, 255}, {4.2, 0}}, t)));
             // The cross alone between 4.2 s and 4.7 s, then over the pastry from 6.7 s.
             s.push_back(
                 prop("cross", "objectes/no.png", thought, e.H / 2,
                      course({{3, 0}, {3.5, 255}, {4.5, 255}, {4.7, 0}, {6.7, 0}, {7.2, 255}}, t)));
             // At the candy's scale, whatever the pastry picture's own height.
             Expect pastry =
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
         [](const View& e, double t) {
             // Forever [wait 1 s; four hops of H / 3 in 2 s].
             const double p = std::fmod(t, 3);
             const double lift = hopLift(p, 1, 2, e.H / 3, 4);
             Expects s = join(
                 {{body(e.H / 650, at(0.5 * e.W, -0.25 * e.H + lift))}, arms(true, true, false)});
             const At thought = thoughtCloud(e, s);
             s.push_back(prop("tailWithBow", "objectes/cola_lazo.png", thought, e.H / 2,
                              course({{0, 0}, {1.5, 255}}, t)));
             return s;
         }},
        {5,
         {{"body", 1}},
         {"tail", "rightArmUp"},
         {0, 0.3, 0.8, 1.6, 2.9, 100.25},
         [](const View& e, double t) {
             // Half the picture size whatever the window.
             return join({{body(0.5, at(0.25 * e.W, 0.2 * e.H))},
                          arms(false, true, false),
                          {{.node = "tail", .rotation = toAndFro(t, 0.5, 5)},
                           {.node = "rightArmUp", .rotation = toAndFro(t, 1, 5)},
                           {.node = "ribbon",
                            .picture = "objectes/cinta.png",
                            .parent = "rightArmUp",
                            .anchor = At{0.5, 0.5},
                            .position = At{1.5 * pictureSize("objectes/cinta.png").width, 0},
                            .scale = 1,
                            .rotation = 0,
                            .opacity = 255,
                            .visible = true}}});
         }},
        {6,
         {{"smoke", 0}, {"body", 1}},
         {"body", "head", "leftFoot", "rightFoot"},
         {0, 2.5, 9.9, 13.3, 25.05},
         [](const View& e, double t) {
             // A third of the window each way, unlike page 1's fixed 50 points.
             return join({{body(e.H / 2500, at(0.4 * e.W + toAndFro(t, 10, e.W / 3), 0.31 * e.H))},
                          arms(false, false, true),
                          stepping(t),
                          {{.node = "head", .rotation = toAndFro(t, 1, 1)}, smoke(e)}});
         }},
        {7,
         {{"smoke", 0}, {"body", 1}, {"rooster", 1}},
         {},
         {0, 0.1, 0.25, 1.9, 4.95, 5.5, 7.2, 9},
         [](const View& e, double t) {
             return join({{body(e.H / 2500, at(0.4 * e.W, 0.31 * e.H))},
                          arms(false, false, true),
                          {hoppingIn(e, "rooster", "objectes/gallo.png", e.H / 2, t), smoke(e)}});
         }},
        {8,
         {{"body", 1}},
         {"head", "leftArm", "rightArm"},
         {0, 0.5, 1.15, 1.8, 2.55, 2.9, 56.1},
         [](const View& e, double t) {
             const double s = e.H / 1200;
             return join(
                 {{body(s, at(0.3 * e.W, 0.1 * e.H))}, arms(false, false, true), shrug(e, s, t)});
         }},
        {9,
         {{"body", 1}, {"rooster", 1}},
         {"head", "upperHead"},
         {0, 1.5, 2.4, 2.95, 3.1, 3.3, 3.9, 4.3, 7.5, 126.5, 129.7},
         [](const View& e, double t) {
             return join({{body(e.H / 2000, at(0.4 * e.W, 0.2 * e.H))},
                          arms(false, false, true),
                          refusing(t),
                          {standing(e, "rooster", "objectes/gallo.png", e.H / 1.7)}});
         }},
        {10,
         {{"smoke", 0}, {"body", 1}, {"dog", 1}},
         {},
         {0, 0.2, 2.35, 4.9, 5.2, 6.6, 8.5},
         [](const View& e, double t) {
             return join({{body(e.H / 2500, at(0.4 * e.W, 0.31 * e.H))},
                          arms(false, false, true),
                          {hoppingIn(e, "dog", "objectes/perro.png", e.H / 2.2, t), smoke(e)}});
         }},
        {11,
         {{"body", 1}},
         {"head", "leftArm", "rightArm"},
         {0, 1.2, 2.0, 2.6, 84.5},
         [](const View& e, double t) {
             const double s = e.H / 1200;
             return join(
                 {{body(s, at(0.3 * e.W, 0.1 * e.H))}, arms(false, false, true), shrug(e, s, t)});
         }},
        {12,
         {{"body", 1}, {"dog", 1}},
         {"head", "upperHead"},
         {0, 1.9, 2.5, 3.05, 3.5, 4.1, 8.45, 126.5, 130.1},
         [](const View& e, double t) {
             return join({{body(e.H / 2000, at(0.4 * e.W, 0.2 * e.H))},
                          arms(false, false, true),
                          refusing(t),
                          {standing(e, "dog", "objectes/perro.png", e.H / 1.7)}});
         }},
    };
    return cases;
}

using Param = std::tuple<int, Window, Pictures>;

class PagesOneToTwelve : public ::testing::TestWithParam<Param> {
  protected:
    const PageCase& page() const { return pageCases()[std::get<0>(GetParam()) - 1]; }
    View view() const { return View(std::get<1>(GetParam())); }
    PageRun open() const {
        const Window& w = std::get<1>(GetParam());
        const std::string assets = std::get<2>(GetParam()) == Pictures::Artwork
                                       ? std::string(BOOK_ASSETS)
                                       : fixtureAssets();
        return PageRun(w, page().page, assets);
    }
};

TEST_P(PagesOneToTwelve, TimedSamples) {
    PageRun run = open();
    ASSERT_NE(run.layer(), nullptr);
    ASSERT_EQ(run.layer()->typeName(), "Scene" + std::to_string(page().page));
    for (double wanted : page().times) {
        const double t = run.advanceTo(wanted);
        SCOPED_TRACE("at " + std::to_string(t) + " s");
        for (const Expect& s : page().expect(view(), t)) check(run.layer(), s);
    }
}

TEST_P(PagesOneToTwelve, DrawingOrderAndWhatMoves) {
    PageRun run = open();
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
    forEachNode(
        layer, [&](eng::Node* n) { emitters += dynamic_cast<eng::ParticleSystem*>(n) != nullptr; });
    const bool smokes = std::any_of(page().content.begin(), page().content.end(),
                                    [](const Content& c) { return c.name == "smoke"; });
    EXPECT_EQ(emitters, smokes ? 1 : 0);

    // Only the parts the page animates run actions (a still broom on page 2, a still figure
    // on pages 3, 7 and 10).
    std::set<std::string> moving;
    forEachNode(run.node("body"), [&](eng::Node* n) {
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
    ::testing::Combine(::testing::ValuesIn(pageNumbers()), ::testing::ValuesIn(pageWindows()),
                       ::testing::Values(Pictures::Artwork, Pictures::Fixture)),
    [](const ::testing::TestParamInfo<Param>& info) {
        const Window& w = std::get<1>(info.param);
        return "Page" + std::to_string(std::get<0>(info.param)) + "_" + std::to_string(w.width) +
               "x" + std::to_string(w.height) + "_" +
               (std::get<2>(info.param) == Pictures::Artwork ? "artwork" : "fixture");
    });

}  // namespace
}  // namespace talvorinda
