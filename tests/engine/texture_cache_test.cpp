// The texture cache against real files in a scratch asset root: missing and corrupt pictures turn
// into the checkered placeholder with one log line and one event, paths that climb out of the root
// are refused, a picture's size comes from its header before any pixel is decoded, a picture larger
// than the GPU takes is refused by its header alone, a file's gamma is turned into the screen's,
// pictures follow the screens (let go when a screen is released, decoded ahead for the next ones),
// the decode worker's results stay right however fast the reader turns, the drawing thread
// never waits for the worker, and a screen whose pictures are on their way is not opened (nor
// looked ahead at) before they are here.
#include "engine/image/texture_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/asset_arrivals.h"
#include "engine/core/asset_path.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/image/decode_worker.h"
#include "engine/scene/director.h"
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

// PNG's chunk checksum (CRC-32), for files edited by hand below.
std::uint32_t chunkCrc(const char* data, size_t size) {
    std::uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint8_t>(data[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian(char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>(value >> (24 - 8 * i));
}

// A PNG's header chunk says `width` × `height` (the pixel data is left as it was).
Bytes withHeaderSize(Bytes png, std::uint32_t width, std::uint32_t height) {
    putBigEndian(&png[16], width);
    putBigEndian(&png[20], height);
    putBigEndian(&png[29], chunkCrc(&png[12], 17));
    return png;
}

// The same PNG without its sRGB chunk, and with a gAMA chunk (gamma × 100000; 0: none) after its
// header, as other programs write them.
Bytes withGamma(const Bytes& png, std::uint32_t gamma) {
    Bytes out;
    out.reserve(png.size() + 16);
    out.assign(png.begin(), png.begin() + 33);
    if (gamma > 0) {
        char chunk[16];
        putBigEndian(&chunk[0], 4);
        std::memcpy(&chunk[4], "gAMA", 4);
        putBigEndian(&chunk[8], gamma);
        putBigEndian(&chunk[12], chunkCrc(&chunk[4], 8));
        out.insert(out.end(), chunk, chunk + 16);
    }
    for (size_t at = 33; at + 12 <= png.size();) {
        const size_t length =
            (static_cast<std::uint32_t>(static_cast<std::uint8_t>(png[at])) << 24) |
            (static_cast<std::uint8_t>(png[at + 1]) << 16) |
            (static_cast<std::uint8_t>(png[at + 2]) << 8) | static_cast<std::uint8_t>(png[at + 3]);
        const auto chunk = png.begin() + static_cast<long>(at);
        if (!std::equal(chunk + 4, chunk + 8, "sRGB"))
            out.insert(out.end(), chunk, chunk + static_cast<long>(12 + length));
        at += 12 + length;
    }
    return out;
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
        clearAssetsComing();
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

    // A hit never reads the file again. Letting go of unused pictures keeps those a node uses, and
    // placeholders, so a missing picture is reported once.
    fs::remove(root_ / "pic.png");
    EXPECT_EQ(TextureCache::instance().get("pic.png"), texture);
    RefPtr<Sprite> user(Sprite::create("pic.png"));
    TextureCache::instance().get("menu/nope.png");
    TextureCache::instance().setBudget(0);
    TextureCache::instance().evictUnused();
    EXPECT_EQ(TextureCache::instance().find("pic.png"), texture);
    EXPECT_NE(TextureCache::instance().find("menu/nope.png"), nullptr);
}

TEST_F(TextureCacheTest, PicturesLargerThanTheGpuTakesArePlaceholdersWithoutBeingDecoded) {
    // No GL context in this test: the side every phone takes.
    ASSERT_EQ(Texture::sideLimit(), Texture::kSafeSideLimit);
    const int limit = Texture::sideLimit();
    // Only the header is true to the size: decoding would fail on the short pixel data instead.
    const Bytes small = pngBytes(noise(16, 16, 5));
    struct Case {
        int width, height;
        bool fits;
    };
    const std::vector<Case> cases = {
        {8192, 8192, false}, {limit + 1, 16, false}, {16, limit + 1, false}, {limit, 16, true}};
    for (const Case& c : cases) {
        const std::string path =
            "big/" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        SCOPED_TRACE(path);
        logs_.clear();
        events_.clear();
        writeBytes(root_ / path, c.fits ? pngBytes(noise(c.width, c.height, 6))
                                        : withHeaderSize(small, static_cast<std::uint32_t>(c.width),
                                                         static_cast<std::uint32_t>(c.height)));
        Texture* texture = TextureCache::instance().get(path);
        EXPECT_EQ(texture->size(), Size(static_cast<float>(c.width), static_cast<float>(c.height)))
            << "the layout keeps the picture's size";
        EXPECT_EQ(texture->isPlaceholder(), !c.fits) << "told by the header alone";
        if (!c.fits) {
            texture->decodeAhead();
            EXPECT_EQ(DecodeWorker::instance().pending(), 0u) << "never handed to the decoder";
        }
        const Image& image = texture->image();
        if (c.fits) {
            EXPECT_EQ(image.width, c.width);
            EXPECT_TRUE(logs_.empty());
            continue;
        }
        EXPECT_EQ(image.width, 64);
        expectOneProblem("asset.corrupt", path);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_NE(logs_[0].find("too large"), std::string::npos) << logs_[0];
        EXPECT_NE(logs_[0].find(size), std::string::npos) << logs_[0];
        EXPECT_NE(logs_[0].find(std::to_string(limit)), std::string::npos) << logs_[0];
    }
}

TEST_F(TextureCacheTest, AFilesGammaIsTurnedIntoTheScreensAndTheUsualOneLeftAlone) {
    // A grey ramp, opaque, and a white pixel at a quarter's opacity (premultiplied).
    const std::vector<int> ramp = {0, 64, 128, 192, 255};
    Image picture{6, 1, std::vector<std::uint8_t>(6 * 4, 255)};
    for (size_t i = 0; i < ramp.size(); ++i)
        std::fill_n(&picture.rgba[i * 4], 3, static_cast<std::uint8_t>(ramp[i]));
    std::fill_n(&picture.rgba[5 * 4], 4, 64);
    const Bytes plain = pngBytes(picture);
    Image opaque = picture;
    opaque.width = 5;
    opaque.rgba.resize(5 * 4);
    const Bytes plainOpaque = pngBytes(opaque);

    // Linear light (gamma 1.0) on an sRGB screen: v -> 255 (v / 255)^(1 / 2.2).
    const std::vector<int> linearOnScreen = {0, 136, 186, 224, 255};
    struct Case {
        const char* name;
        Bytes bytes;
        int width;
        const std::vector<int>& expected;
        int tolerance;
    };
    const std::vector<Case> cases = {
        {"sRGB", plain, 6, ramp, 0},
        {"no colour chunk", withGamma(plain, 0), 6, ramp, 0},
        {"gAMA 0.45455", withGamma(plain, 45455), 6, ramp, 0},
        {"gAMA 1.0", withGamma(plain, 100000), 6, linearOnScreen, 1},
        {"gAMA 1.0, opaque (kept as RGB)", withGamma(plainOpaque, 100000), 5, linearOnScreen, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "gamma/" + std::to_string(++n) + ".png";
        writeBytes(root_ / path, c.bytes);
        Texture* texture = TextureCache::instance().get(path);
        EXPECT_EQ(texture->image().channels, c.width == 5 ? 3 : 4);
        const Image image = withAlpha(texture->image());
        ASSERT_EQ(image.width, c.width);
        for (size_t i = 0; i < ramp.size(); ++i)
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_NEAR(pixel(image, static_cast<int>(i), 0)[ch], ch == 3 ? 255 : c.expected[i],
                            c.tolerance)
                    << "pixel " << i << " channel " << ch;
        // Gamma is for colours: the translucent pixel keeps its opacity (white stays white).
        for (int ch = 0; c.width == 6 && ch < 4; ++ch)
            EXPECT_EQ(pixel(image, 5, 0)[ch], 64) << "channel " << ch;
    }
    EXPECT_TRUE(logs_.empty());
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
// time of the drawing thread decodes slices of rows until its budget has passed (at least one
// slice), so a large picture takes many frames and small ones may share one; a picture needed at
// once is finished by its caller, one no longer wanted goes between slices, and a host on a fixed
// clock can have the rest decoded at once.
TEST_F(TextureCacheTest, WithoutItsThreadTheWorkerDecodesInSlicesAcrossSpareTimes) {
    DecodeWorker& worker = DecodeWorker::instance();
    worker.waitUntilIdle();
    worker.keepOnly({});
    worker.setOwnThread(false);
    auto file = [&](const std::string& name, int height, unsigned seed) {
        const std::string path = (root_ / (name + ".png")).string();
        EXPECT_TRUE(writePng(path, noise(8, height, seed)));
        return path;
    };
    const std::string tall = file("tall", 400, 0), small0 = file("small0", 8, 1),
                      small1 = file("small1", 8, 2), needed = file("needed", 400, 3),
                      dropped = file("dropped", 400, 4), rest = file("rest", 8, 5);
    constexpr auto kNoTime = std::chrono::steady_clock::duration::zero();

    for (const std::string& f : {tall, small0, small1}) worker.request(f);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(worker.pending(), 3u) << "nothing runs by itself";
    int spareTimes = 0;
    std::optional<Decoded> decoded;
    while (!decoded && spareTimes < 10000) {
        worker.decodeInSpareTime(kNoTime);
        ++spareTimes;
        decoded = worker.takeFinished(tall);
    }
    ASSERT_TRUE(decoded);
    EXPECT_GE(spareTimes, 400 / DecodeWorker::kRowsPerSlice) << "a slice at a time";
    EXPECT_EQ(withAlpha(decoded->image).rgba, noise(8, 400, 0).rgba);
    EXPECT_EQ(worker.pending(), 2u);
    worker.decodeInSpareTime(std::chrono::seconds(10));
    EXPECT_EQ(worker.pending(), 0u) << "small pictures share a spare time";
    EXPECT_TRUE(worker.takeFinished(small0));
    EXPECT_TRUE(worker.takeFinished(small1));

    worker.request(needed);
    worker.decodeInSpareTime(kNoTime);
    EXPECT_FALSE(worker.takeFinished(needed));
    bool decodedHere = false;
    decoded = worker.take(needed, decodedHere);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decodedHere);
    EXPECT_EQ(withAlpha(decoded->image).rgba, noise(8, 400, 3).rgba) << "finished where it was";
    EXPECT_EQ(worker.pending(), 0u);

    worker.request(dropped);
    worker.decodeInSpareTime(kNoTime);
    worker.keepOnly({rest});
    EXPECT_EQ(worker.pending(), 0u) << "let go between slices";
    worker.request(rest);
    worker.waitUntilIdle();
    EXPECT_FALSE(worker.takeFinished(dropped));
    EXPECT_TRUE(worker.takeFinished(rest));
    worker.setOwnThread(true);
}

// A decode a row at a time gives the whole decode's pixels and outcome, whatever the format
// (palette, 16 bits, grey, transparency chunk, interlaced passes, a file's own gamma) and layout,
// and a file cut short fails on the way as the whole decode does.
TEST_F(TextureCacheTest, APictureDecodedRowByRowIsTheWholeDecode) {
    std::vector<std::string> files;
    for (const auto& entry :
         fs::directory_iterator(fs::path(ENGINE_TEST_ASSETS) / ".." / "fuzz" / "corpus" / "png"))
        files.push_back(entry.path().string());
    Image seeThrough = noise(16, 24, 9);
    for (size_t i = 3; i < seeThrough.rgba.size(); i += 12) seeThrough.rgba[i] = 0;
    files.push_back((root_ / "see_through.png").string());
    ASSERT_TRUE(writePng(files.back(), seeThrough));
    files.push_back((root_ / "cut.png").string());
    const Bytes whole = pngBytes(noise(64, 64, 4));
    writeBytes(files.back(), Bytes(whole.begin(), whole.begin() + whole.size() * 2 / 3));
    ASSERT_GE(files.size(), 8u) << "the fuzz corpus's pictures";
    for (const std::string& f : files)
        for (PixelLayout layout : {PixelLayout::Rgba, PixelLayout::RgbWhenOpaque}) {
            SCOPED_TRACE(f);
            Image at_once;
            const ImageResult expected = decodePng(f, at_once, layout);
            PngDecode decode(f, layout);
            int advances = 1;
            while (!decode.advance(1)) ++advances;
            EXPECT_EQ(decode.result().error, expected.error);
            EXPECT_EQ(decode.result().reason, expected.reason);
            const Image rows = decode.takeImage();
            if (expected.error != ImageError::None) continue;
            EXPECT_GE(advances, at_once.height);
            EXPECT_EQ(rows.width, at_once.width);
            EXPECT_EQ(rows.height, at_once.height);
            EXPECT_EQ(rows.channels, at_once.channels);
            EXPECT_EQ(rows.rgba, at_once.rgba);
        }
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
            if (shown.children().front()->name() == "last") return Director::UnseenBuilds{};
            return Director::UnseenBuilds{[] { return screenShowing("next.png"); }};
        });
        director.runWithScene(screenShowing("old.png"));
        director.mainLoop(1.0 / 60);
        director.mainLoop(1.0 / 60);     // the screen one step away built unseen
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

// A turn to a screen whose picture is on its way: the screen shown goes on, the turn waits (no
// frame asked for, no stand-in kept, nothing said) and is made with the picture whole once it has
// come; one that will never come opens as missing, said once. The look ahead waits the same way.
TEST_F(TextureCacheTest, AScreenWhosePicturesAreOnTheirWayOpensOnlyOnceTheyHaveCome) {
    ASSERT_TRUE(writePng((root_ / "shown.png").string(), noise(40, 40, 1)));
    struct Case {
        const char* what;
        bool arrives;  // the file is there when the host says it came, or it never will be
    };
    for (const Case& c : {Case{"arrives", true}, Case{"never comes", false}}) {
        SCOPED_TRACE(c.what);
        fs::remove(root_ / "late.png");
        TextureCache& cache = TextureCache::instance();
        cache.clear();
        events_.clear();
        logs_.clear();
        Director& director = Director::instance();
        director.reset();
        director.setWinSize({480, 320});
        setAssetComing("late.png", true);
        setAssetComing("other.png", true);
        director.setNeighbourBuilder([](const Scene&) {
            return Director::UnseenBuilds{[] { return screenShowing("late.png"); }};
        });
        director.runWithScene(screenShowing("shown.png"));
        director.mainLoop(1.0 / 60);
        EXPECT_EQ(cache.find("late.png"), nullptr) << "nothing kept ahead for a file on its way";

        int builds = 0;
        director.replaceSceneWhenReady(
            [&] {
                ++builds;
                return screenShowing("late.png");
            },
            TransitionRequest::pageTurn(0.5, false));
        director.mainLoop(1.0 / 60);
        setAssetComing("other.png", false);  // a file the screen does not ask for
        for (int i = 0; i < 5; ++i) director.mainLoop(1.0 / 60);
        EXPECT_TRUE(director.isWaitingForAssets());
        EXPECT_TRUE(director.isChangingScene()) << "touches wait with the turn";
        EXPECT_EQ(director.transition(), nullptr);
        EXPECT_EQ(director.secondsUntilChange(), kNoChange) << "nothing to draw until it comes";
        EXPECT_EQ(builds, 1) << "looked at once, not again until its own file came";
        EXPECT_EQ(cache.find("late.png"), nullptr);
        EXPECT_TRUE(logs_.empty());
        EXPECT_TRUE(events_.ofKind("asset.missing").empty());

        if (c.arrives) ASSERT_TRUE(writePng((root_ / "late.png").string(), noise(30, 20, 2)));
        setAssetComing("late.png", false);
        EXPECT_EQ(director.secondsUntilChange(), 0) << "an arrival asks for a frame";
        director.mainLoop(1.0 / 60);
        ASSERT_NE(director.transition(), nullptr) << "the turn goes on in the frame after";
        EXPECT_FALSE(director.isWaitingForAssets());
        const auto* sprite =
            dynamic_cast<const Sprite*>(director.runningScene()->children().front());
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->texture()->isPlaceholder(), !c.arrives);
        if (c.arrives) EXPECT_EQ(sprite->contentSize(), Size(30, 20));
        EXPECT_EQ(events_.ofKind("asset.missing").size(), c.arrives ? 0u : 1u);
        for (int i = 0; i < 40; ++i) director.mainLoop(1.0 / 60);
        ASSERT_EQ(director.transition(), nullptr);
    }
    // Every file here: the screen is built once and replaced as at once, as on every native host.
    clearAssetsComing();
    int builds = 0;
    Director::instance().replaceSceneWhenReady(
        [&] {
            ++builds;
            return screenShowing("shown.png");
        },
        TransitionRequest::pageTurn(0.5, false));
    EXPECT_EQ(builds, 1);
    EXPECT_FALSE(Director::instance().isWaitingForAssets());
    EXPECT_TRUE(Director::instance().isChangingScene());
}

// The look ahead that met a file on its way looks again once it has come, so the next screen's
// picture is ready when the reader turns.
TEST_F(TextureCacheTest, TheLookAheadLooksAgainOnceAPictureHasCome) {
    ASSERT_TRUE(writePng((root_ / "shown.png").string(), noise(40, 40, 1)));
    Director& director = Director::instance();
    setAssetComing("next.png", true);
    director.setNeighbourBuilder([](const Scene&) {
        return Director::UnseenBuilds{[] { return screenShowing("next.png"); }};
    });
    director.runWithScene(screenShowing("shown.png"));
    director.mainLoop(1.0 / 60);
    EXPECT_EQ(TextureCache::instance().find("next.png"), nullptr);
    ASSERT_TRUE(writePng((root_ / "next.png").string(), noise(24, 24, 2)));
    setAssetComing("next.png", false);
    director.mainLoop(1.0 / 60);
    Texture* next = TextureCache::instance().find("next.png");
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->isPlaceholder());
    waitForTheWorker();
    EXPECT_TRUE(logs_.empty());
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

// A picture the worker is decoding when the drawing thread needs it (the worker runs at low
// priority and a busy phone may starve it) is decoded on the drawing thread at once; the worker's
// late result is dropped, and the worker's bookkeeping still comes out idle for the runner's
// repeatable dumps.
TEST_F(TextureCacheTest, TakingAPictureTheWorkerIsDecodingNeverWaitsForIt) {
    const Image held = noise(64, 48, 7);
    ASSERT_TRUE(writePng((root_ / "held.png").string(), held));
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    DecodeWorker& worker = DecodeWorker::instance();
    worker.setDecodeHook([&](const std::string& file) {
        if (file.find("held.png") == std::string::npos) return;
        started.set_value();
        released.wait();
    });
    // Lets the worker go on however the test ends, before the hook's promises go.
    struct Unhook {
        std::promise<void>& release;
        bool released = false;
        void now() {
            if (!released) release.set_value();
            released = true;
        }
        ~Unhook() {
            now();
            DecodeWorker::instance().waitUntilIdle();
            DecodeWorker::instance().setDecodeHook(nullptr);
        }
    } unhook{release};

    TextureCache& cache = TextureCache::instance();
    Texture* texture = cache.get("held.png");
    cache.lookAhead({RefPtr<Texture>(texture)});
    // The bounds only stop a hung test; nothing here depends on how fast anything runs.
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the worker never took the picture up";
    EXPECT_EQ(worker.pending(), 1u);
    std::future<std::vector<std::uint8_t>> drawn =
        std::async(std::launch::async, [&] { return withAlpha(texture->image()).rgba; });
    const bool waited = drawn.wait_for(std::chrono::seconds(30)) != std::future_status::ready;
    unhook.now();
    ASSERT_FALSE(waited) << "the drawing thread waited for the worker";
    EXPECT_EQ(drawn.get(), held.rgba);
    EXPECT_EQ(worker.pending(), 0u) << "a decode taken over is no longer pending";
    worker.waitUntilIdle();
    EXPECT_FALSE(worker.takeFinished(texture->file())) << "the worker's result is dropped";
    EXPECT_TRUE(events_.events().empty());
}

}  // namespace
