// A narration cut short must say so: with the Info frame the narration tool writes, a stream that
// ends before its declared frame count reports "truncated: played N of M frames"; a whole one
// reports nothing, and the frame only drops the decoder's start-up delay, not any audio. Without
// an Info frame only a file that ends inside a frame is cut; and a damaged stretch in the middle
// is skipped, the rest plays, and the stream says it was damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/audio/mp3_stream.h"
#include "engine/core/asset_path.h"
#include "engine/core/event_log.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = MP3_LENGTH_FIXTURES;

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

struct Played {
    long long frames = 0;  // at the file's rate
    std::optional<std::string> fault;
};

Played playToTheEnd(const fs::path& file) {
    std::string problem;
    auto stream = eng::Mp3Stream::open(file.string(), problem);
    EXPECT_TRUE(stream) << file << ": " << problem;
    Played played;
    if (!stream) return played;
    std::vector<float> out(static_cast<std::size_t>(stream->channels()) * 1024);
    while (!stream->ended())
        played.frames += static_cast<long long>(stream->read(out.data(), 1024));
    played.fault = stream->fault();
    return played;
}

long long infoFrameCount(const std::string& bytes) {
    const std::size_t at = bytes.find("Info");
    if (at == std::string::npos || at > 40) return -1;
    long long n = 0;
    for (int i = 0; i < 4; ++i) n = n << 8 | static_cast<unsigned char>(bytes[at + 8 + i]);
    return n;
}

class Mp3LengthTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch_ = fs::temp_directory_path() / ("mp3_length." + std::to_string(getpid()));
        fs::create_directories(scratch_);
    }
    void TearDown() override { fs::remove_all(scratch_); }
    fs::path cut(const std::string& bytes, std::size_t size) {
        const fs::path file = scratch_ / ("cut" + std::to_string(size) + ".mp3");
        std::ofstream(file, std::ios::binary) << bytes.substr(0, size);
        return file;
    }
    // A copy with `size` bytes of noise over what began at `at`.
    fs::path damaged(std::string bytes, std::size_t at, std::size_t size) {
        std::mt19937 random(static_cast<unsigned>(at));
        for (std::size_t i = at; i < at + size; ++i) bytes[i] = static_cast<char>(random());
        const fs::path file = scratch_ / ("damaged" + std::to_string(at) + ".mp3");
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    fs::path scratch_;
};

TEST_F(Mp3LengthTest, WholeFilePlaysWithoutFaultAndKeepsItsAudio) {
    const std::string plain = readBytes(kFixtures / "plain.mp3");
    const std::string headed = readBytes(kFixtures / "headed.mp3");
    ASSERT_GT(infoFrameCount(headed), 0);
    ASSERT_EQ(headed.substr(headed.size() - plain.size()), plain)
        << "the audio frames are untouched";
    const Played a = playToTheEnd(kFixtures / "plain.mp3");
    const Played b = playToTheEnd(kFixtures / "headed.mp3");
    EXPECT_FALSE(a.fault) << *a.fault;
    EXPECT_FALSE(b.fault) << *b.fault;
    // 529 samples of decoder delay at most.
    EXPECT_NEAR(static_cast<double>(b.frames), static_cast<double>(a.frames), 529.0 + 1);
    EXPECT_GT(b.frames, 22050 * 29 / 10);
}

TEST_F(Mp3LengthTest, CutShortReportsPlayedAndDeclaredFrames) {
    const std::string headed = readBytes(kFixtures / "headed.mp3");
    const long long declared = infoFrameCount(headed);
    const std::regex reason("truncated: played ([0-9]+) of ([0-9]+) frames");
    for (const std::size_t size :
         {headed.size() - 1, headed.size() - 500, headed.size() / 2, std::size_t{400}}) {
        SCOPED_TRACE(size);
        const Played played = playToTheEnd(cut(headed, size));
        ASSERT_TRUE(played.fault) << "a cut file must not look complete";
        std::smatch m;
        ASSERT_TRUE(std::regex_match(*played.fault, m, reason)) << *played.fault;
        EXPECT_EQ(std::stoll(m[2]), declared);
        EXPECT_LT(std::stoll(m[1]), declared);
        EXPECT_NEAR(std::stod(m[1]) / declared, static_cast<double>(size) / headed.size(), 0.05);
    }
}

// Its small first frames once made its length look more than three times what it is, and the
// whole file "truncated". Played by the engine as a narration: to its end, and nothing reported.
TEST_F(Mp3LengthTest, WithoutInfoFrameAQuietStartPlaysWholeAndIsNotReported) {
    const fs::path file = kFixtures / "quiet_start.mp3";
    ASSERT_EQ(infoFrameCount(readBytes(file)), -1) << "the fixture must have no Info frame";
    const Played played = playToTheEnd(file);
    EXPECT_FALSE(played.fault) << *played.fault;
    EXPECT_NEAR(static_cast<double>(played.frames) / 22050, 10.0, 0.1);

    eng::setAssetRoot(kFixtures.string());
    eng::AudioEngine& audio = eng::AudioEngine::instance();
    audio.reset();
    eng::EventRecorder recorder;
    audio.playMusic("quiet_start.mp3");
    for (int frame = 0; frame < 11 * 60 && audio.musicState() == eng::MusicState::Playing; ++frame)
        audio.update(1.0 / 60);
    EXPECT_EQ(audio.musicState(), eng::MusicState::Ended);
    EXPECT_NEAR(audio.musicPosition(), 10.0, 0.1);
    EXPECT_TRUE(recorder.ofKind("asset.corrupt").empty()) << recorder.ofKind("asset.corrupt")[0];
    audio.reset();
}

// 2 KiB of noise at a third, a half and two thirds of the file, with and without an Info frame:
// the decoder finds frames after it and plays to the end, and says it skipped something. What it
// loses is the stretch and the frames its noise throws the decoder off for, a few of its lengths
// at worst (the half of the 3 s file).
TEST_F(Mp3LengthTest, ADamagedStretchIsSkippedAndTheRestPlays) {
    constexpr std::size_t kStretch = 2048;
    for (const char* name : {"quiet_start.mp3", "headed.mp3"}) {
        const std::string bytes = readBytes(kFixtures / name);
        const Played whole = playToTheEnd(kFixtures / name);
        const long long stretchFrames =
            whole.frames * static_cast<long long>(kStretch) / static_cast<long long>(bytes.size());
        for (int third = 2; third <= 4; ++third) {
            const std::size_t at = bytes.size() * static_cast<std::size_t>(third) / 6;
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(at));
            const Played before = playToTheEnd(cut(bytes, at));
            const Played played = playToTheEnd(damaged(bytes, at, kStretch));
            EXPECT_GT(played.frames, before.frames + stretchFrames);
            EXPECT_GT(played.frames, whole.frames - 4 * stretchFrames);
            EXPECT_LE(played.frames, whole.frames);
            ASSERT_TRUE(played.fault);
            EXPECT_EQ(played.fault->rfind("damaged: ", 0), 0u) << *played.fault;
        }
    }
}

// Cut inside a frame, a file without an Info frame is truncated, and says so; whole, it is whole,
// also behind an ID3v2 tag and before an ID3v1 one.
TEST_F(Mp3LengthTest, WithoutInfoFrameOnlyAFileEndingInsideAFrameIsTruncated) {
    const std::string bytes = readBytes(kFixtures / "quiet_start.mp3");
    std::string id3v2 = std::string("ID3\x03\0\0\0\0\x02\0", 10) + std::string(256, '\0');
    std::string id3v1(128, '\0');
    id3v1.replace(0, 8, "TAGtitle");
    const fs::path file = scratch_ / "tagged.mp3";
    for (const std::string& front : {std::string(), id3v2}) {
        SCOPED_TRACE(front.size());
        for (const std::size_t size : {bytes.size() - 1, bytes.size() - 100, bytes.size() / 2}) {
            SCOPED_TRACE(size);
            std::ofstream(file, std::ios::binary | std::ios::trunc)
                << front << bytes.substr(0, size);
            const Played played = playToTheEnd(file);
            ASSERT_TRUE(played.fault);
            EXPECT_EQ(played.fault->rfind("truncated: ", 0), 0u) << *played.fault;
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << front << bytes << id3v1;
        const Played played = playToTheEnd(file);
        EXPECT_FALSE(played.fault) << *played.fault;
        EXPECT_NEAR(static_cast<double>(played.frames) / 22050, 10.0, 0.1);
    }
}

TEST(BookNarration, EveryFileDeclaresItsLengthAndPlaysAllOfIt) {
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(BOOK_ASSETS) / "mfx")) {
        if (entry.path().extension() != ".mp3") continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        EXPECT_GT(infoFrameCount(readBytes(entry.path())), 0)
            << "no length header: run tools/narrate.py";
        const Played played = playToTheEnd(entry.path());
        EXPECT_FALSE(played.fault) << *played.fault;
    }
    EXPECT_GT(files, 50);
}

}  // namespace
