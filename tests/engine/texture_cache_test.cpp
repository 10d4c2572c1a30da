// The texture cache against real files in a scratch asset root: missing and corrupt pictures turn
// into the checkered placeholder with one log line and one event, paths that climb out of the root
// are refused, a picture's size comes from its header before any pixel is decoded, pictures follow
// the screens (let go when a screen is released, decoded ahead for the next ones), and the decode
// worker's results stay right however fast the reader turns.
#include "engine/image/texture_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/asset_path.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/director/director.h"
#include "engine/image/decode_worker.h"
#include "engine/scene/sprite.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

using Bytes = std::vector<char>;

Image noise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Image image{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (size_t i = 0; i < image.rgba.size(); ++i)
        image.rgba[i] = i % 4 == 3 ? 255 : random() & 0xff;
    return image;
}

Bytes readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& file, const Bytes& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const std::uint8_t* pixel(const Image& image, int x, int y) {
    return &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
}

class TextureCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "texture_cache_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        root_ = dir_ / "assets";
        fs::create_directories(root_);
        previousRoot_ = assetRoot();
        setAssetRoot(root_.string());
        previousSink_ =
            setLogSink([this](LogLevel, const std::string& line) { logs_.push_back(line); });
        TextureCache::instance().clear();
        Director::instance().reset();
        Director::instance().setWinSize({480, 320});
    }
    void TearDown() override {
        Director::instance().reset();
        TextureCache::instance().clear();
        TextureCache::instance().setBudget(TextureCache::kDefaultBudget);
        setLogSink(previousSink_);
        setAssetRoot(previousRoot_);
        fs::remove_all(dir_);
    }

    // A valid PNG's bytes, written through the engine's own writer.
    Bytes pngBytes(const Image& image) {
        const fs::path file = dir_ / "scratch.png";
        EXPECT_TRUE(writePng(file.string(), image));
        Bytes bytes = readBytes(file);
        fs::remove(file);
        return bytes;
    }
    void expectOneProblem(const std::string& kind, const std::string& path) {
        auto problems = events_.ofKind(kind);
        ASSERT_EQ(problems.size(), 1u) << kind << " for " << path;
        EXPECT_EQ(problems[0]["path"], path);
        EXPECT_FALSE(problems[0]["reason"].get<std::string>().empty());
        ASSERT_EQ(logs_.size(), 1u);
        EXPECT_NE(logs_[0].find(path), std::string::npos) << logs_[0];
    }

    fs::path dir_, root_;
    std::string previousRoot_;
    LogSink previousSink_;
    std::vector<std::string> logs_;
    EventRecorder events_;
};

TEST_F(TextureCacheTest, AMissingPictureBecomesACheckeredSquareWithOneLineAndOneEvent) {
    Texture* texture = TextureCache::instance().get("menu/nope.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->isPlaceholder());
    EXPECT_EQ(texture->size(), Size(64, 64));
    const Image& image = texture->image();
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 64);
    // Squares of 8: neighbours across a square's edge differ, diagonal squares match.
    EXPECT_NE(std::vector<int>(pixel(image, 0, 0), pixel(image, 0, 0) + 4),
              std::vector<int>(pixel(image, 8, 0), pixel(image, 8, 0) + 4));
    EXPECT_EQ(std::vector<int>(pixel(image, 0, 0), pixel(image, 0, 0) + 4),
              std::vector<int>(pixel(image, 63, 63), pixel(image, 63, 63) + 4));
    expectOneProblem("asset.missing", "menu/nope.png");

    // Asked again, and shown by a sprite: the same placeholder, nothing logged again.
    EXPECT_EQ(TextureCache::instance().get("menu/nope.png"), texture);
    RefPtr<Sprite> sprite(Sprite::create("menu/nope.png"));
    EXPECT_EQ(sprite->contentSize(), Size(64, 64));
    EXPECT_EQ(logs_.size(), 1u);
    EXPECT_EQ(events_.ofKind("asset.missing").size(), 1u);
}

TEST_F(TextureCacheTest, CorruptPicturesBecomePlaceholdersWithOneLineAndOneEvent) {
    const Bytes valid = pngBytes(noise(32, 32, 7));
    std::mt19937 random(11);
    Bytes randomBytes(300);
    for (char& b : randomBytes) b = static_cast<char>(random());
    Bytes signatureThenJunk = randomBytes;
    std::copy(valid.begin(), valid.begin() + 8, signatureThenJunk.begin());
    auto idat = std::search(valid.begin(), valid.end(), std::begin("IDAT"), std::end("IDAT") - 1);
    ASSERT_NE(idat, valid.end());
    Bytes flipped = valid;
    flipped[static_cast<size_t>(idat - valid.begin()) + 40] ^= 0x5a;

    struct Case {
        const char* name;
        Bytes bytes;
        bool headerReadable;  // the size is known before decoding
    };
    const std::vector<Case> cases = {
        {"random bytes", randomBytes, false},
        {"empty file", {}, false},
        {"signature, then junk", signatureThenJunk, false},
        {"truncated after the header", Bytes(valid.begin(), valid.begin() + 33), false},
        {"truncated in the pixel data",
         Bytes(valid.begin(), valid.begin() + static_cast<long>(valid.size() * 6 / 10)), true},
        {"a byte of the pixel data flipped", flipped, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs_.clear();
        events_.clear();
        const std::string path = "bad/" + std::to_string(++n) + ".png";
        writeBytes(root_ / path, c.bytes);

        Texture* texture = TextureCache::instance().get(path);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->isPlaceholder(), !c.headerReadable);
        if (c.headerReadable) {
            EXPECT_EQ(texture->size(), Size(32, 32));
            EXPECT_TRUE(events_.events().empty())
                << "nothing is decoded before the pixels are asked for";
        }
        const Image& image = texture->image();
        EXPECT_TRUE(texture->isPlaceholder());
        EXPECT_EQ(image.width, 64);
        EXPECT_EQ(image.rgba.size(), 64u * 64u * 4u);
        texture->image();
        expectOneProblem("asset.corrupt", path);
        EXPECT_TRUE(events_.ofKind("asset.missing").empty());
    }
}

TEST_F(TextureCacheTest, PathsThatClimbOutOfTheRootAreRefused) {
    ASSERT_TRUE(writePng((dir_ / "outside.png").string(), noise(10, 10, 1)));
    ASSERT_TRUE(writePng((root_ / "a..b.png").string(), noise(11, 11, 2)));
    fs::create_directories(root_ / "sub");
    ASSERT_TRUE(writePng((root_ / "sub" / "ok.png").string(), noise(12, 12, 3)));

    struct Case {
        std::string path;
        float side;
    };  // side 0: refused
    const std::vector<Case> cases = {
        {"../outside.png", 0},
        {"sub/../../outside.png", 0},
        {"sub/../a..b.png", 0},  // stays inside, but ".." is refused wherever it stands
        {(dir_ / "outside.png").string(), 0},
        {"sub/ok.png", 12},
        {"a..b.png", 11},  // dots inside a name are no climbing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        events_.clear();
        EXPECT_EQ(resolveAsset(c.path).has_value(), c.side > 0);
        Texture* texture = TextureCache::instance().get(c.path);
        EXPECT_EQ(texture->isPlaceholder(), c.side == 0);
        EXPECT_EQ(texture->size(), c.side > 0 ? Size(c.side, c.side) : Size(64, 64));
        EXPECT_EQ(events_.ofKind("asset.missing").size(), c.side > 0 ? 0u : 1u);
    }
}

TEST_F(TextureCacheTest, SizeComesFromTheHeaderAndPixelsAreDecodedOnFirstUse) {
    Image picture{37, 21, std::vector<std::uint8_t>(37 * 21 * 4, 255)};
    const std::uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255},
                       halfOrange[4] = {100, 50, 0, 128};
    std::copy(red, red + 4, &picture.rgba[0]);                // top left
    std::copy(blue, blue + 4, &picture.rgba[(20 * 37) * 4]);  // bottom left
    std::copy(halfOrange, halfOrange + 4,
              &picture.rgba[(10 * 37 + 18) * 4]);  // centre, premultiplied
    ASSERT_TRUE(writePng((root_ / "pic.png").string(), picture));

    Texture* texture = TextureCache::instance().get("pic.png");
    EXPECT_EQ(texture->size(), Size(37, 21));
    EXPECT_FALSE(texture->hasImage());
    EXPECT_FALSE(texture->isPlaceholder());

    const Image& image = texture->image();
    EXPECT_TRUE(texture->hasImage());
    ASSERT_EQ(image.width, 37);
    ASSERT_EQ(image.height, 21);
    EXPECT_EQ(std::vector<int>(pixel(image, 0, 0), pixel(image, 0, 0) + 4),
              std::vector<int>(red, red + 4));
    EXPECT_EQ(std::vector<int>(pixel(image, 0, 20), pixel(image, 0, 20) + 4),
              std::vector<int>(blue, blue + 4));
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(pixel(image, 18, 10)[c], halfOrange[c], 1) << "channel " << c;
    EXPECT_TRUE(logs_.empty());
    EXPECT_TRUE(events_.events().empty());

    // A hit never reads the file again; pictures no node uses can be let go.
    fs::remove(root_ / "pic.png");
    EXPECT_EQ(TextureCache::instance().get("pic.png"), texture);
    RefPtr<Sprite> user(Sprite::create("pic.png"));
    TextureCache::instance().get("menu/nope.png");
    TextureCache::instance().removeUnused();
    EXPECT_EQ(TextureCache::instance().find("pic.png"), texture);
    EXPECT_EQ(TextureCache::instance().find("menu/nope.png"), nullptr);
}

// A scene that shows one picture, built as a screen's wrapper builds it.
Scene* screenShowing(const std::string& picture) {
    Scene* scene = Scene::create();
    scene->addChild(Sprite::create(picture));
    return scene;
}

void waitForTheWorker() {
    // The worker is quick; the bound only stops a hung test.
    for (int i = 0; i < 2000 && DecodeWorker::instance().pending() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(DecodeWorker::instance().pending(), 0u);
}

// Without a thread of its own (a browser build) the worker decodes nothing by itself: each spare
// time of the drawing thread decodes one queued picture; one needed at once is decoded by its
// caller, and a host on a fixed clock can have the rest decoded at once.
TEST_F(TextureCacheTest, WithoutItsThreadTheWorkerDecodesOneQueuedPictureInEachSpareTime) {
    DecodeWorker& worker = DecodeWorker::instance();
    worker.waitUntilIdle();
    worker.keepOnly({});
    worker.setOwnThread(false);
    std::vector<std::string> files;
    for (unsigned k = 0; k < 3; ++k) {
        files.push_back((root_ / ("queued" + std::to_string(k) + ".png")).string());
        ASSERT_TRUE(writePng(files.back(), noise(8, 8, k)));
        worker.request(files.back());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(worker.pending(), 3u) << "nothing runs by itself";
    EXPECT_FALSE(worker.takeFinished(files[0]));

    worker.decodeInSpareTime();
    EXPECT_EQ(worker.pending(), 2u) << "one picture in one spare time";
    std::optional<Decoded> first = worker.takeFinished(files[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(withAlpha(first->image).rgba, noise(8, 8, 0).rgba);
    EXPECT_FALSE(worker.takeFinished(files[1]));

    bool decodedHere = false;
    std::optional<Decoded> needed = worker.take(files[2], decodedHere);
    ASSERT_TRUE(needed);
    EXPECT_TRUE(decodedHere);
    EXPECT_EQ(worker.pending(), 1u);

    worker.waitUntilIdle();
    EXPECT_EQ(worker.pending(), 0u);
    EXPECT_TRUE(worker.takeFinished(files[1]));
    worker.setOwnThread(true);
}

TEST_F(TextureCacheTest, AReleasedScreensPicturesGoBeyondTheBudgetAndComeBackFromTheFile) {
    ASSERT_TRUE(writePng((root_ / "new.png").string(), noise(40, 40, 2)));
    ASSERT_TRUE(writePng((root_ / "next.png").string(), noise(40, 40, 3)));
    struct Case {
        std::size_t budget;
        bool oldStays;
    };
    for (const Case& c : {Case{0, false}, Case{40 * 40 * 3, true}}) {
        SCOPED_TRACE(c.budget);
        ASSERT_TRUE(writePng((root_ / "old.png").string(), noise(40, 40, 1)));
        TextureCache& cache = TextureCache::instance();
        cache.clear();
        cache.setBudget(c.budget);
        Director& director = Director::instance();
        director.reset();
        director.setWinSize({480, 320});
        director.setNeighbourBuilder([](const Scene& shown) {
            if (shown.children().front()->name() != "last") screenShowing("next.png");
        });
        director.runWithScene(screenShowing("old.png"));
        director.mainLoop(1.0 / 60);
        cache.find("old.png")->image();  // drawn: its pixels are held (the GPU's, with a renderer)
        EXPECT_NE(cache.find("next.png"), nullptr) << "the screen one step away is ready";

        director.replaceScene(screenShowing("new.png"), TransitionRequest::pageTurn(0.5, false));
        for (int i = 0; i < 10; ++i) director.mainLoop(1.0 / 60);
        EXPECT_NE(cache.find("old.png"), nullptr) << "a turning page stays";
        for (int i = 0; i < 30; ++i) director.mainLoop(1.0 / 60);
        ASSERT_EQ(director.transition(), nullptr);
        EXPECT_EQ(cache.find("old.png") != nullptr, c.oldStays);
        EXPECT_NE(cache.find("new.png"), nullptr);
        EXPECT_NE(cache.find("next.png"), nullptr);
        waitForTheWorker();

        // Shown again, it is read from its file again (which changed meanwhile).
        ASSERT_TRUE(writePng((root_ / "old.png").string(), noise(40, 40, 4)));
        Scene* again = screenShowing("old.png");
        again->children().front()->setName("last");
        director.replaceScene(again);
        director.mainLoop(1.0 / 60);
        Texture* back = cache.find("old.png");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->image().channels, 3) << "an opaque picture is held as RGB";
        EXPECT_EQ(withAlpha(back->image()).rgba,
                  (c.oldStays ? noise(40, 40, 1) : noise(40, 40, 4)).rgba);
        EXPECT_TRUE(logs_.empty());
    }
}

TEST_F(TextureCacheTest, WorkerDecodesStayRightHoweverFastTheReaderTurns) {
    constexpr int kPictures = 12;
    std::vector<Image> pictures;
    for (int i = 0; i < kPictures; ++i) {
        pictures.push_back(noise(120 + i, 90, static_cast<unsigned>(i)));
        ASSERT_TRUE(
            writePng((root_ / ("p" + std::to_string(i) + ".png")).string(), pictures.back()));
    }
    const Bytes valid = pngBytes(noise(50, 50, 99));
    writeBytes(root_ / "corrupt.png",
               Bytes(valid.begin(), valid.end() - 200));  // the header reads, the data ends early
    TextureCache& cache = TextureCache::instance();
    std::mt19937 random(3);
    for (int turn = 0; turn < 60; ++turn) {
        SCOPED_TRACE(turn);
        // The next screens' pictures, asked for ahead; the reader is already on one of them.
        std::vector<RefPtr<Texture>> ahead;
        for (int k = 0; k < 4; ++k)
            ahead.emplace_back(cache.get("p" + std::to_string(random() % kPictures) + ".png"));
        ahead.emplace_back(cache.get("corrupt.png"));
        cache.lookAhead(ahead);
        if (turn % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        const int shown = static_cast<int>(random() % kPictures);
        Texture* texture = cache.get("p" + std::to_string(shown) + ".png");
        EXPECT_EQ(withAlpha(texture->image()).rgba, pictures[static_cast<size_t>(shown)].rgba);
        texture->dropImage();
        EXPECT_TRUE(cache.get("corrupt.png")->image().width == 64);
    }
    cache.lookAhead({});
    waitForTheWorker();
    // Whether the worker or the drawing thread met it, the broken picture is reported once.
    EXPECT_EQ(events_.ofKind("asset.corrupt").size(), 1u);
    EXPECT_EQ(std::count_if(logs_.begin(), logs_.end(),
                            [](const std::string& l) {
                                return l.find("corrupt picture 'corrupt.png'") != std::string::npos;
                            }),
              1);
    // At most one line says the reader outran the worker.
    EXPECT_LE(
        std::count_if(logs_.begin(), logs_.end(),
                      [](const std::string& l) { return l.find("faster") != std::string::npos; }),
        1);
}

}  // namespace
