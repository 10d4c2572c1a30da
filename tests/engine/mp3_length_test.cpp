// A narration cut short must say so: with the Info frame the narration tool writes, a stream that
// ends before its declared frame count reports "truncated: played N of M frames"; a whole one
// reports nothing, and the frame only drops the decoder's start-up delay, not any audio.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "engine/audio/mp3_stream.h"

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
