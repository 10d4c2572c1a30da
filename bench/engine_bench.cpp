// The engine's per-frame costs, as baselines to compare later changes against: advancing the
// actions of 10,000 nodes, a whole headless frame of them, visiting 1,000 sprites into a draw
// list, and a texture-cache hit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/asset_path.h"
#include "engine/image/texture_cache.h"
#include "engine/scene/action_manager.h"
#include "engine/scene/composite_actions.h"
#include "engine/scene/director.h"
#include "engine/scene/draw_list.h"
#include "engine/scene/interval_actions.h"
#include "engine/scene/sprite.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

constexpr double kFrame = 1.0 / 60;

// A running scene of `count` nodes, each with a repeat-forever move and a repeat-forever rotate,
// the way a page's figure parts swing and hop.
Scene* sceneOfMovingNodes(int count) {
    Director::instance().reset();
    Director::instance().setWinSize({1024, 768});
    Scene* scene = Scene::create();
    for (int i = 0; i < count; ++i) {
        Node* node = Node::create();
        node->setPosition(static_cast<float>(i % 100) * 10, static_cast<float>(i / 100) * 7);
        node->runAction(RepeatForever::create(
            Sequence::create({MoveBy::create(0.5, {10, 0}), MoveBy::create(0.5, {-10, 0})})));
        node->runAction(RepeatForever::create(
            Sequence::create({RotateBy::create(0.3, 5), RotateBy::create(0.3, -5)})));
        scene->addChild(node);
    }
    Director::instance().runWithScene(scene);
    Director::instance().mainLoop(kFrame);  // drains the creators' references
    return scene;
}

void ActionUpdate10000Nodes(benchmark::State& state) {
    sceneOfMovingNodes(10000);
    for (auto _ : state) ActionManager::instance().update(kFrame);
    state.SetItemsProcessed(state.iterations() * 10000);
    Director::instance().reset();
}
BENCHMARK(ActionUpdate10000Nodes)->Unit(benchmark::kMicrosecond);

void HeadlessFrame10000Nodes(benchmark::State& state) {
    sceneOfMovingNodes(10000);
    for (auto _ : state) Director::instance().mainLoop(kFrame);
    state.SetItemsProcessed(state.iterations() * 10000);
    Director::instance().reset();
}
BENCHMARK(HeadlessFrame10000Nodes)->Unit(benchmark::kMicrosecond);

void VisitDrawList1000Sprites(benchmark::State& state) {
    Director::instance().reset();
    Director::instance().setWinSize({1024, 768});
    std::vector<RefPtr<Texture>> pictures;
    for (int i = 0; i < 8; ++i) {
        Image image{16, 16,
                    std::vector<std::uint8_t>(16 * 16 * 4, static_cast<std::uint8_t>(30 * i))};
        pictures.push_back(RefPtr<Texture>::adopt(Texture::fromImage(image)));
    }
    RefPtr<Scene> scene(Scene::create());
    // Ten groups of a hundred, as pages nest figure parts under a body.
    for (int g = 0; g < 10; ++g) {
        Node* group = Node::create();
        group->setPosition(static_cast<float>(g) * 100, 300);
        group->setScale(0.9f);
        scene->addChild(group, g % 3 - 1);
        for (int i = 0; i < 100; ++i) {
            Sprite* sprite = Sprite::createWithTexture(pictures[static_cast<size_t>(i % 8)].get());
            sprite->setPosition(static_cast<float>(i % 10) * 9, static_cast<float>(i / 10) * 9);
            sprite->setRotation(i * 3.0);
            group->addChild(sprite, i % 5 - 2);
        }
    }
    AutoreleasePool::instance().drain();
    DrawList list;
    for (auto _ : state) {
        list.clear();
        scene->visit(list, Affine::identity());
        benchmark::DoNotOptimize(list.quadCount());
    }
    if (list.quadCount() != 1000) state.SkipWithError("not every sprite was drawn");
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(VisitDrawList1000Sprites)->Unit(benchmark::kMicrosecond);

void TextureCacheHit(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("engine_bench." + std::to_string(::getpid()));
    fs::create_directories(dir / "objectes");
    const std::string previousRoot = assetRoot();
    setAssetRoot(dir.string());
    TextureCache::instance().clear();
    Image image{4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 255)};
    // A cache as full as a long reading session leaves it.
    for (int i = 0; i < 200; ++i) {
        std::string path = "objectes/picture_" + std::to_string(i) + ".png";
        writePng((dir / path).string(), image);
        TextureCache::instance().get(path);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(TextureCache::instance().get("objectes/picture_137.png"));
    state.SetItemsProcessed(state.iterations());
    TextureCache::instance().clear();
    setAssetRoot(previousRoot);
    fs::remove_all(dir);
}
BENCHMARK(TextureCacheHit);

}  // namespace
