// Shared by the book's frame, figure and closing-page tests: a session of the real library at a
// window size, with its store in a scratch folder, and small readers for the running screen and
// the event log. `PictureRoot` writes pictures of chosen sizes into an asset folder of its own, so
// a test can make sizes differ where the layout rules would otherwise not show.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/talvorinda.h"
#include "engine/director/director.h"
#include "engine/image/image.h"
#include "engine/image/texture_cache.h"
#include "engine/scene/layer.h"
#include "hosts/desktop/script/session.h"

#include <unistd.h>

namespace booktest {

namespace fs = std::filesystem;
using talvorinda::runner::Session;
using talvorinda::runner::SessionOptions;

inline fs::path scratch(const std::string& name) {
    // One folder per process: CTest runs the tests of this program in parallel processes.
    fs::path dir = fs::path(testing::TempDir()) / ("talvorinda_book_" + name + "_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// An asset folder with the book's font and pictures of given sizes (a solid colour each).
class PictureRoot {
public:
    explicit PictureRoot(const std::string& name) : dir_(scratch(name) / "assets") {
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "fonts");
        fs::copy_file(fs::path(BOOK_ASSETS) / "fonts" / "Little School.ttf", dir_ / "fonts" / "Little School.ttf");
    }
    void add(const std::string& path, int width, int height) {
        fs::create_directories((dir_ / path).parent_path());
        eng::Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 200)};
        ASSERT_TRUE(eng::writePng((dir_ / path).string(), image)) << path;
    }
    std::string path() const { return dir_.string(); }

private:
    fs::path dir_;
};

// A fresh "process" of the book, booted at a window size on the project's assets or on `assets`.
inline std::unique_ptr<Session> boot(int width, int height, const std::string& assets = BOOK_ASSETS) {
    SessionOptions options;
    options.width = width;
    options.height = height;
    options.assets = assets;
    options.storeFile = (scratch("store") / "store.json").string();
    fs::remove(options.storeFile);
    return std::make_unique<Session>(options);
}

// The screen layer the director shows now.
template <class Screen = eng::Layer>
Screen* screen() {
    eng::Scene* scene = eng::Director::instance().runningScene();
    if (!scene) return nullptr;
    for (eng::Node* child : scene->children())
        if (auto* s = dynamic_cast<Screen*>(child)) return s;
    return nullptr;
}

// The first node named `name` below `node`, depth first.
inline eng::Node* named(eng::Node* node, const std::string& name) {
    if (!node) return nullptr;
    if (node->name() == name) return node;
    for (eng::Node* child : node->children())
        if (eng::Node* hit = named(child, name)) return hit;
    return nullptr;
}

// A picture's own size, as the texture cache reads it from the asset folder.
inline eng::Size pictureSize(const std::string& path) { return eng::TextureCache::instance().get(path)->size(); }

inline eng::Vec2 centreOf(const eng::Rect& r) {
    return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
}

// The node's own content rectangle in window points.
inline eng::Rect worldBox(const eng::Node* node) {
    return node->nodeToWorldTransform().applyToRect({0, 0, node->contentSize().width, node->contentSize().height});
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

}  // namespace booktest
