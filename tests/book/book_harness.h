// What every book test stands on: a session of the real library at a window size with its store in
// a scratch folder, asset folders of pictures of chosen sizes (so a rule that takes the wrong box
// shows), readers for the running screen, its scene dump and the event log, and the pages' rules
// written as functions of the window and the time since a page was built. Expected values come
// from the pictures as loaded and the book's rules, never from the pages' code.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/talvorinda.h"
#include "engine/image/image.h"
#include "engine/image/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "hosts/desktop/script/session.h"
#include "screens/frame/figure_page.h"

namespace booktest {

namespace fs = std::filesystem;
using talvorinda::runner::Session;
using talvorinda::runner::SessionOptions;

// ---------------------------------------------------------------- sessions and asset folders

inline fs::path scratch(const std::string& name) {
    // One folder per process: CTest runs the tests of a program in parallel processes.
    fs::path dir = fs::path(testing::TempDir()) /
                   ("talvorinda_book_" + name + "_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// A store file of its own, not there yet: a session on it starts as a first start would.
inline std::string freshStore(const std::string& name) {
    const fs::path file = scratch("store") / name;
    fs::remove(file);
    return file.string();
}

struct PictureSize {
    const char* path;
    int width, height;
};

// An asset folder with the book's font and pictures of given sizes (a solid colour each).
class PictureRoot {
  public:
    explicit PictureRoot(const std::string& name, std::initializer_list<PictureSize> pictures = {})
        : dir_(scratch(name) / "assets") {
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "fonts");
        fs::copy_file(fs::path(BOOK_ASSETS) / "fonts" / "Little School.ttf",
                      dir_ / "fonts" / "Little School.ttf");
        for (const PictureSize& p : pictures) add(p.path, p.width, p.height);
    }
    void add(const std::string& path, int width, int height) {
        fs::create_directories((dir_ / path).parent_path());
        eng::Image image{
            width, height,
            std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 200)};
        ASSERT_TRUE(eng::writePng((dir_ / path).string(), image)) << path;
    }
    std::string path() const { return dir_.string(); }

  private:
    fs::path dir_;
};

// A fresh "process" of the book, booted at a window size on the project's assets or on `assets`.
inline std::unique_ptr<Session> boot(int width, int height,
                                     const std::string& assets = BOOK_ASSETS) {
    SessionOptions options;
    options.width = width;
    options.height = height;
    options.assets = assets;
    options.storeFile = freshStore("store.json");
    return std::make_unique<Session>(options);
}

// ---------------------------------------------------------------- the running screen

// The screen layer the director shows now.
template <class Screen = eng::Layer>
Screen* screen() {
    eng::Scene* scene = eng::Director::instance().runningScene();
    if (!scene) return nullptr;
    for (eng::Node* child : scene->children())
        if (auto* s = dynamic_cast<Screen*>(child)) return s;
    return nullptr;
}

// The story page the director shows now (pages 1 to 28).
inline talvorinda::StoryPage* page() { return screen<talvorinda::StoryPage>(); }

// The first node named `name` below `node`, depth first.
inline eng::Node* named(eng::Node* node, const std::string& name) {
    if (!node) return nullptr;
    if (node->name() == name) return node;
    for (eng::Node* child : node->children())
        if (eng::Node* hit = named(child, name)) return hit;
    return nullptr;
}

template <class Visit>
void forEachNode(eng::Node* root, const Visit& visit) {
    visit(root);
    for (eng::Node* child : root->children()) forEachNode(child, visit);
}

inline std::vector<std::string> childNames(const eng::Node* node) {
    std::vector<std::string> names;
    for (const eng::Node* child : node->children()) names.push_back(child->name());
    return names;
}

// A picture's own size, as the texture cache read it: the artwork, or a placeholder while a
// picture is missing.
inline eng::Size pictureSize(const std::string& path) {
    return eng::TextureCache::instance().get(path)->size();
}

inline eng::Vec2 centreOf(const eng::Rect& r) {
    return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
}

// The node's own content rectangle in window points.
inline eng::Rect worldBox(const eng::Node* node) {
    return node->nodeToWorldTransform().applyToRect(
        {0, 0, node->contentSize().width, node->contentSize().height});
}

inline void tapAt(Session& s, eng::Vec2 p) { s.tap(p.x, p.y); }
inline void tapOn(Session& s, const eng::Node* node) { tapAt(s, centreOf(node->boundingBox())); }

// ---------------------------------------------------------------- scene dumps and events

// The first node called `name` in a dump, depth first in drawing order.
inline const nlohmann::json* findNode(const nlohmann::json& node, const std::string& name) {
    if (node.is_null()) return nullptr;
    if (node.value("name", "") == name) return &node;
    for (const auto& child : node["children"])
        if (const nlohmann::json* hit = findNode(child, name)) return hit;
    return nullptr;
}

struct Point {
    float x, y;
};

// The centre of a dumped node's box in window points.
inline Point centreOf(const nlohmann::json& node) {
    const auto& b = node["worldBox"];
    return {b[0].get<float>() + b[2].get<float>() / 2, b[1].get<float>() + b[3].get<float>() / 2};
}

inline std::vector<std::string> kinds(const std::vector<nlohmann::json>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e["kind"].get<std::string>());
    return out;
}

// Events that show what the reader sees and hears, without the asset reports of placeholder art.
inline std::vector<nlohmann::json> visible(const std::vector<nlohmann::json>& events) {
    std::vector<nlohmann::json> out;
    for (const auto& e : events) {
        const std::string kind = e["kind"];
        if (kind.rfind("asset.", 0) != 0) out.push_back(e);
    }
    return out;
}

inline std::vector<std::string> musicPlays(const Session& s) {
    std::vector<std::string> out;
    for (const auto& e : s.eventsOf("music.play")) out.push_back(e["file"]);
    return out;
}

// ---------------------------------------------------------------- the courses motions follow

// forever [change by +d in `half`; change by −d in `half`], from 0: how far from its start.
inline double toAndFro(double t, double half, double d) {
    const double p = std::fmod(t, 2 * half);
    return p < half ? d * p / half : d * (2 * half - p) / half;
}

// A course through (time, value) points, straight between them, flat before the first and after
// the last; with a period, it starts again every period (the first point at time 0).
inline double course(const std::vector<std::pair<double, double>>& points, double t,
                     double period = 0) {
    if (period > 0) t = std::fmod(t, period);
    if (t <= points.front().first) return points.front().second;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto [t0, v0] = points[i - 1];
        const auto [t1, v1] = points[i];
        if (t <= t1) return t1 == t0 ? v1 : v0 + (v1 - v0) * (t - t0) / (t1 - t0);
    }
    return points.back().second;
}

// Fraction of an interval that started at `start` and lasts `length`, clamped to [0, 1].
inline double progress(double t, double start, double length) {
    return std::clamp((t - start) / length, 0.0, 1.0);
}

// The lift of `hops` equal parabolic hops of `height` made between `start` and `start + length`.
inline double hopLift(double t, double start, double length, double height, int hops) {
    if (t <= start || t >= start + length) return 0;
    const double x = (t - start) / length * hops;
    const double f = x - std::floor(x);
    return height * 4 * f * (1 - f);
}

// ---------------------------------------------------------------- windows and expectations

struct Window {
    int width, height;
    int walk;  // how far a visitor walks in: the whole part of W / 5.5, written out
};
inline const std::vector<Window>& pageWindows() {
    static const std::vector<Window> windows = {
        {1280, 800, 232}, {1024, 768, 186}, {800, 600, 145}};
    return windows;
}
inline std::string windowName(const Window& w) {
    return std::to_string(w.width) + "x" + std::to_string(w.height);
}

// The window and the pictures the rules are computed from.
struct View {
    double W, H;
    int walk;
    explicit View(const Window& w) : W(w.width), H(w.height), walk(w.walk) {}
    eng::Size picture(const std::string& path) const { return pictureSize(path); }
    // The uniform scale that draws `path` `height` points tall.
    double scaleTo(const std::string& path, double height) const {
        return height / picture(path).height;
    }
};

struct At {
    double x, y;
};
inline At at(double x, double y) { return {x, y}; }
inline At plus(At p, double dx, double dy) { return {p.x + dx, p.y + dy}; }

// What a node should show at one time; unset members are not checked. (Each member has an
// initialiser, so the tables may name only the ones they check.)
struct Expect {
    std::string node = {};
    std::optional<std::string> picture = std::nullopt;
    std::optional<std::string> parent =
        std::nullopt;  // the parent's name; "page" for the page layer
    std::optional<At> anchor = std::nullopt;
    // In the parent's space: page points, body units for the figure's parts.
    std::optional<At> position = std::nullopt;
    std::optional<double> scale = std::nullopt;     // uniform
    std::optional<double> rotation = std::nullopt;  // both axis angles, degrees
    std::optional<double> tilt = std::nullopt;  // the horizontal axis alone, the vertical one at 0
    std::optional<double> opacity = std::nullopt;
    std::optional<bool> visible = std::nullopt;
};
using Expects = std::vector<Expect>;

inline Expects join(std::vector<Expects> parts) {
    Expects all;
    for (Expects& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// How far apart two angles are, whole turns left out.
inline double angleGap(double actual, double expected) {
    const double d = std::fmod(actual - expected, 360.0);
    return std::min(std::abs(d), 360 - std::abs(d));
}

inline std::string parentName(const eng::Node* node) {
    const eng::Node* parent = node->parent();
    if (!parent) return "";
    return dynamic_cast<const eng::Layer*>(parent) ? "page" : parent->name();
}

inline void check(eng::Node* layer, const Expect& want) {
    SCOPED_TRACE(want.node);
    eng::Node* node = named(layer, want.node);
    ASSERT_NE(node, nullptr) << "no node called " << want.node;
    constexpr double kPoints = 0.01, kDegrees = 1e-3, kOpacity = 0.05;
    if (want.picture) {
        auto* sprite = dynamic_cast<eng::Sprite*>(node);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->picturePath(), *want.picture);
    }
    if (want.parent) {
        EXPECT_EQ(parentName(node), *want.parent);
    }
    if (want.anchor) {
        EXPECT_FLOAT_EQ(node->anchorPoint().x, want.anchor->x);
        EXPECT_FLOAT_EQ(node->anchorPoint().y, want.anchor->y);
    }
    if (want.position) {
        EXPECT_NEAR(node->position().x, want.position->x, kPoints);
        EXPECT_NEAR(node->position().y, want.position->y, kPoints);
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

// ---------------------------------------------------------------- the figure and shared props

// Where the recipe puts the parts that the pages move, from their pictures (body units).
inline At headAt(const std::string& headPicture) {
    const eng::Size h = pictureSize(headPicture);
    return {0.59 * h.width, 0.315 * h.height};
}
inline At rightArmAt() {
    const eng::Size a = pictureSize("morvika/brazo_der.png");
    return {6.2 * a.width, 2.5 * a.height};
}
inline At leftArmAt() {
    const eng::Size a = pictureSize("morvika/brazo_izq.png");
    return {4.5 * a.width, 2.5 * a.height};
}

// The body's picture and placement: its centre at `centre`, page points.
inline Expect body(double scale, At centre) {
    return {.node = "body",
            .picture = "morvika/vestido_blanc.png",
            .anchor = at(0.5, 0.5),
            .position = centre,
            .scale = scale};
}

// Which arm pictures and whether the bow show.
inline Expects arms(bool leftRaised, bool rightRaised, bool bow) {
    return {{.node = "leftArm", .visible = !leftRaised},
            {.node = "rightArm", .visible = !rightRaised},
            {.node = "leftArmUp", .visible = leftRaised},
            {.node = "rightArmUp", .visible = rightRaised},
            {.node = "bow", .visible = bow}};
}

// The figure as most pages from 13 on show her: both arms alike, the bow shown.
inline Expects figure(double scale, At centre, bool raisedArms) {
    return join({{body(scale, centre)}, arms(raisedArms, raisedArms, true)});
}

// The shrug of a figure at `scale`: u is 1/20 of the body's height on the page, used as body
// units; the head dips by u while the lowered arms rise by u, in a 2.8 s cycle.
inline Expects shrug(const View& v, double scale, double t) {
    const double u = v.picture("morvika/vestido_blanc.png").height * scale / 20;
    const double dip = course({{0, 0}, {1, 0}, {1.3, -u}, {2.3, -u}, {2.8, 0}}, t, 2.8);
    return {{.node = "head", .position = plus(headAt("morvika/cabeza.png"), 0, dip), .rotation = 0},
            {.node = "leftArm", .position = plus(leftArmAt(), 0, -dip), .rotation = 0},
            {.node = "rightArm", .position = plus(rightArmAt(), 0, -dip), .rotation = 0}};
}

// A visitor walking in from the right edge: bottom centre at (W, 0.28 H), ten hops of H / 15 over
// a walk of a whole number of points in 5 s, and a fade-in over 8 s, all at once.
inline Expect hoppingIn(const View& v, const std::string& name, const std::string& picture,
                        double height, double t) {
    return {.node = name,
            .picture = picture,
            .parent = "page",
            .anchor = at(0.5, 0),
            .position =
                at(v.W - v.walk * progress(t, 0, 5), 0.28 * v.H + hopLift(t, 0, 5, v.H / 15, 10)),
            .scale = v.scaleTo(picture, height),
            .rotation = 0,
            .opacity = 255 * progress(t, 0, 8)};
}

// A visitor standing at her side, `height` points tall, its lower-right corner on the right edge
// at 0.15 H.
inline Expect standing(const View& v, const std::string& name, const std::string& picture,
                       double height) {
    return {.node = name,
            .picture = picture,
            .parent = "page",
            .anchor = at(1, 0),
            .position = at(v.W, 0.15 * v.H),
            .scale = v.scaleTo(picture, height),
            .rotation = 0,
            .opacity = 255};
}

// The chimney smoke: the smoke picture at (0.21 W, 0.87 H).
inline Expect smoke(const View& v) {
    return {.node = "smoke", .parent = "page", .position = at(0.21 * v.W, 0.87 * v.H)};
}

// ---------------------------------------------------------------- pages over time

// One page opened at a window size, with the clock counted in whole frames from its opening.
class PageRun {
  public:
    PageRun(const Window& window, int page, const std::string& assets = BOOK_ASSETS)
        : session_(boot(window.width, window.height, assets)), opened_(session_->open(page)) {}
    bool opened() const { return opened_; }
    eng::Layer* layer() const { return screen(); }
    eng::Node* node(const std::string& name) const { return named(layer(), name); }
    // Runs frames until `seconds` after the opening; returns that time. The clock moves in whole
    // frames, so the rules are read at the frame's time.
    double advanceTo(double seconds) {
        const long long target = std::llround(seconds * 60);
        if (target > frames_) session_->frames(static_cast<int>(target - frames_));
        frames_ = std::max(frames_, target);
        return static_cast<double>(frames_) / 60;
    }

  private:
    std::unique_ptr<Session> session_;
    bool opened_;
    long long frames_ = 0;
};

using Rule = std::function<Expects(const View&, double t)>;

// A page's states over time, for a page opened on the book's artwork.
struct PageTimeline {
    int page;
    // The layer's children in drawing order, the frame's toolbar, marks, arrows and caption text
    // left out: its background, home menu and caption strip stay as landmarks.
    std::vector<std::string> order;
    std::vector<double> times;  // ascending, seconds after the page was built
    Rule rule;
};

inline std::vector<std::string> contentOrder(const eng::Node* layer) {
    static const std::vector<std::string> frame = {"captionLabel", "soundButton",  "textButton",
                                                   "repeatButton", "soundOffMark", "textOffMark",
                                                   "nextArrow",    "prevArrow"};
    std::vector<std::string> names;
    for (const eng::Node* child : layer->children())
        if (std::find(frame.begin(), frame.end(), child->name()) == frame.end())
            names.push_back(child->name());
    return names;
}

// The layer keeps the figure's ten parts in its fields (all empty on a page without her), and
// a head swap's upper picture lies directly over the kept head.
inline void checkFigureFields(eng::Layer* layer) {
    auto* page = dynamic_cast<talvorinda::FigurePage*>(layer);
    ASSERT_NE(page, nullptr);
    const std::vector<std::pair<eng::Sprite*, const char*>> fields = {
        {page->body, "body"},
        {page->leftFoot, "leftFoot"},
        {page->rightFoot, "rightFoot"},
        {page->bow, "bow"},
        {page->tail, "tail"},
        {page->head, "head"},
        {page->rightArmUp, "rightArmUp"},
        {page->rightArm, "rightArm"},
        {page->leftArm, "leftArm"},
        {page->leftArmUp, "leftArmUp"}};
    for (const auto& [field, name] : fields) EXPECT_EQ(field, named(layer, name)) << name;
    if (eng::Node* upper = named(layer, "upperHead")) {
        const std::vector<std::string> parts = childNames(page->body);
        auto head = std::find(parts.begin(), parts.end(), "head");
        ASSERT_NE(head, parts.end());
        ASSERT_NE(head + 1, parts.end());
        EXPECT_EQ(*(head + 1), "upperHead");
        EXPECT_EQ(upper->parent(), page->body);
    }
}

// Builds the page, checks its drawing order and fields, then each sample in turn.
inline void runTimeline(const PageTimeline& c, const Window& window) {
    SCOPED_TRACE("page " + std::to_string(c.page));
    PageRun run(window, c.page);
    ASSERT_TRUE(run.opened());
    eng::Layer* layer = run.layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->typeName(), "Scene" + std::to_string(c.page));
    EXPECT_EQ(contentOrder(layer), c.order);
    checkFigureFields(layer);
    const View view(window);
    for (double wanted : c.times) {
        const double now = run.advanceTo(wanted);
        SCOPED_TRACE("at " + std::to_string(now) + " s");
        for (const Expect& e : c.rule(view, now)) check(layer, e);
    }
}

}  // namespace booktest
