// Timed samples of pages 13 to 19 and 23 to 27. A page's case states, as functions of the window
// and the time since the page was built, where each node must be and how it must look; the
// runner builds the page through the runner's library, steps the clock to each sample time and
// compares. Expected values come from the pictures as loaded and the book's rules, never from the
// pages' code.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/director/director.h"
#include "engine/image/texture_cache.h"
#include "engine/scene/layer.h"
#include "hosts/desktop/script/session.h"
#include "screens/frame/figure_page.h"

namespace talvorinda::test {

struct Window {
    int w, h;
};

inline std::string windowName(const ::testing::TestParamInfo<Window>& info) {
    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}

// The window and the pictures the rules are computed from.
struct PageView {
    double W, H;
    // As the texture cache loaded it: the artwork, or a placeholder while a picture is missing.
    eng::Size picture(const std::string& path) const {
        return eng::TextureCache::instance().get(path)->size();
    }
    // The uniform scale that draws `path` `height` points tall.
    double scaleTo(const std::string& path, double height) const {
        return height / picture(path).height;
    }
    // How far a visitor walks in: W / 5.5 in floating point, the fraction dropped.
    double walk() const { return std::floor(W / 5.5); }
};

// Fraction of an interval that started at `start` and lasts `length`, clamped to [0, 1].
inline double progress(double t, double start, double length) {
    return std::clamp((t - start) / length, 0.0, 1.0);
}

// The lift of `jumps` equal hops of `height` made between `start` and `start + length`.
inline double hopLift(double t, double start, double length, double height, int jumps) {
    if (t <= start || t >= start + length) return 0;
    const double x = (t - start) / length * jumps;
    const double f = x - std::floor(x);
    return height * 4 * f * (1 - f);
}

// forever [turn by +a in d; turn by −a in d], from 0.
inline double swing(double t, double d, double a) {
    const double p = std::fmod(t, 2 * d);
    return p < d ? a * p / d : a * (2 * d - p) / d;
}

// One expected state of a named node; unset members are not checked. (Each member has an
// initialiser, so the tables may name only the ones they check.)
struct Expect {
    std::string node = {};
    // In the parent's space: page points, body units for the figure's parts.
    std::optional<eng::Vec2> position = std::nullopt;
    std::optional<eng::Vec2> anchor = std::nullopt;
    std::optional<double> scale = std::nullopt;     // uniform
    std::optional<double> rotation = std::nullopt;  // both axis angles, degrees
    std::optional<double> opacity = std::nullopt;
    std::optional<bool> visible = std::nullopt;
    std::optional<std::string> picture = std::nullopt;
};

inline eng::Vec2 at(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }

using Rule = std::function<std::vector<Expect>(const PageView&, double t)>;

struct PageCase {
    int page;
    // The layer's children in drawing order, the frame's toolbar, marks, arrows and caption text
    // left out: its background, home menu and caption strip stay as landmarks.
    std::vector<std::string> order;
    std::vector<double> times;  // ascending, seconds after the page was built
    Rule rule;
};

inline eng::Node* findNamed(eng::Node* node, const std::string& name) {
    if (node->name() == name) return node;
    for (eng::Node* child : node->children())
        if (eng::Node* hit = findNamed(child, name)) return hit;
    return nullptr;
}

inline eng::Layer* pageLayer() {
    eng::Scene* scene = eng::Director::instance().runningScene();
    if (!scene || scene->children().empty()) return nullptr;
    return dynamic_cast<eng::Layer*>(scene->children().front());
}

inline std::vector<std::string> contentOrder(eng::Node* layer) {
    static const std::vector<std::string> frame = {"captionLabel", "soundButton", "textButton",
                                                   "repeatButton", "soundOffMark", "textOffMark",
                                                   "nextArrow",    "prevArrow"};
    std::vector<std::string> names;
    for (eng::Node* child : layer->children())
        if (std::find(frame.begin(), frame.end(), child->name()) == frame.end())
            names.push_back(child->name());
    return names;
}

inline std::vector<std::string> childNames(eng::Node* node) {
    std::vector<std::string> names;
    for (eng::Node* child : node->children()) names.push_back(child->name());
    return names;
}

inline void check(eng::Node* layer, const Expect& e) {
    SCOPED_TRACE(e.node);
    eng::Node* node = findNamed(layer, e.node);
    ASSERT_NE(node, nullptr);
    constexpr double kPoints = 0.01, kDegrees = 1e-3, kOpacity = 0.05;
    if (e.position) {
        EXPECT_NEAR(node->position().x, e.position->x, kPoints);
        EXPECT_NEAR(node->position().y, e.position->y, kPoints);
    }
    if (e.anchor) {
        EXPECT_FLOAT_EQ(node->anchorPoint().x, e.anchor->x);
        EXPECT_FLOAT_EQ(node->anchorPoint().y, e.anchor->y);
    }
    if (e.scale) {
        EXPECT_NEAR(node->scaleX(), *e.scale, 1e-5 * *e.scale);
        EXPECT_NEAR(node->scaleY(), *e.scale, 1e-5 * *e.scale);
    }
    if (e.rotation) {
        EXPECT_NEAR(node->exactRotationH(), *e.rotation, kDegrees);
        EXPECT_NEAR(node->exactRotationV(), *e.rotation, kDegrees);
    }
    if (e.opacity) {
        EXPECT_NEAR(node->opacity(), *e.opacity, kOpacity);
    }
    if (e.visible) {
        EXPECT_EQ(node->isVisible(), *e.visible);
    }
    if (e.picture) {
        auto* sprite = dynamic_cast<eng::Sprite*>(node);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->picturePath(), *e.picture);
    }
}

// The layer keeps the figure's ten parts in its fields (all empty on a page without her), and
// a head swap's upper picture lies directly over the kept head.
inline void checkFigureFields(eng::Layer* layer) {
    auto* page = dynamic_cast<FigurePage*>(layer);
    ASSERT_NE(page, nullptr);
    const std::vector<std::pair<eng::Sprite*, const char*>> fields = {
        {page->body, "body"},           {page->leftFoot, "leftFoot"},
        {page->rightFoot, "rightFoot"}, {page->bow, "bow"},
        {page->tail, "tail"},           {page->head, "head"},
        {page->rightArmUp, "rightArmUp"}, {page->rightArm, "rightArm"},
        {page->leftArm, "leftArm"},     {page->leftArmUp, "leftArmUp"}};
    for (const auto& [field, name] : fields) EXPECT_EQ(field, findNamed(layer, name)) << name;
    if (eng::Node* upper = findNamed(layer, "upperHead")) {
        const std::vector<std::string> parts = childNames(page->body);
        auto head = std::find(parts.begin(), parts.end(), "head");
        ASSERT_NE(head, parts.end());
        ASSERT_NE(head + 1, parts.end());
        EXPECT_EQ(*(head + 1), "upperHead");
        EXPECT_EQ(upper->parent(), page->body);
    }
}

inline runner::SessionOptions sessionAt(Window window) {
    runner::SessionOptions options;
    options.width = window.w;
    options.height = window.h;
    options.storeFile = (std::filesystem::temp_directory_path() /
                         ("talvorinda-pages-b-" + std::to_string(::getpid()) + ".json"))
                            .string();
    return options;
}

// Builds the page, checks its drawing order and fields, then each sample in turn.
inline void runTimeline(const PageCase& c, Window window) {
    SCOPED_TRACE("page " + std::to_string(c.page));
    runner::Session session(sessionAt(window));
    ASSERT_TRUE(session.open(c.page));
    eng::Layer* layer = pageLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->typeName(), "Scene" + std::to_string(c.page));
    EXPECT_EQ(contentOrder(layer), c.order);
    checkFigureFields(layer);
    const PageView view{static_cast<double>(window.w), static_cast<double>(window.h)};
    long done = 0;
    for (double t : c.times) {
        const long frame = std::lround(t * 60);
        session.frames(static_cast<int>(frame - done));
        done = frame;
        // The clock moves in whole frames: the rules are read at the frame's time.
        const double now = static_cast<double>(frame) / 60;
        SCOPED_TRACE("at " + std::to_string(now) + " s");
        for (const Expect& e : c.rule(view, now)) check(layer, e);
    }
}

// The body's placement and which arm pictures and bow show.
inline std::vector<Expect> figure(double scale, eng::Vec2 centre, bool raisedArms) {
    return {{.node = "body", .position = centre, .anchor = at(0.5, 0.5), .scale = scale},
            {.node = "leftArm", .visible = !raisedArms},
            {.node = "rightArm", .visible = !raisedArms},
            {.node = "leftArmUp", .visible = raisedArms},
            {.node = "rightArmUp", .visible = raisedArms},
            {.node = "bow", .visible = true}};
}

inline void append(std::vector<Expect>& to, const std::vector<Expect>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// The chimney smoke: the smoke picture at (0.21 W, 0.87 H).
inline Expect chimneySmoke(const PageView& v) {
    return {.node = "smoke", .position = at(0.21 * v.W, 0.87 * v.H)};
}

// The shrug of a figure at `scale`: u is 1/20 of the body's height on the page, used as body
// units; the head dips by u while the lowered arms rise by u, in a 2.8 s cycle. Each part from
// its place in the recipe (the head at (0.59, 0.315) of its box, the arms at (6.2, 2.5) and
// (4.5, 2.5) of theirs).
inline std::vector<Expect> shrug(const PageView& v, double scale, double t) {
    const double u = v.picture("morvika/vestido_blanc.png").height * scale / 20;
    const double p = std::fmod(t, 2.8);
    const double k = p < 1 ? 0 : p < 1.3 ? (p - 1) / 0.3 : p < 2.3 ? 1 : 1 - (p - 2.3) / 0.5;
    const eng::Size head = v.picture("morvika/cabeza.png");
    const eng::Size right = v.picture("morvika/brazo_der.png");
    const eng::Size left = v.picture("morvika/brazo_izq.png");
    return {{.node = "head", .position = at(0.59 * head.width, 0.315 * head.height - k * u)},
            {.node = "rightArm",
             .position = at(6.2 * right.width, 2.5 * right.height + k * u),
             .rotation = 0},
            {.node = "leftArm",
             .position = at(4.5 * left.width, 2.5 * left.height + k * u),
             .rotation = 0}};
}

}  // namespace talvorinda::test
