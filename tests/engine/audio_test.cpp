// The audio engine against real MP3s made at build time (tones at several rates and channel
// counts) and against broken files made here: timing on the silent backend, replay and pause,
// missing and corrupt assets, the events of every call, and a host pulling the mix, also from a
// thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/audio/audio_engine.h"
#include "engine/audio/mixer.h"
#include "engine/audio/mp3_stream.h"
#include "engine/core/asset_path.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/unseen_build.h"

namespace fs = std::filesystem;
using eng::AudioEngine;
using eng::MusicState;
using nlohmann::json;

namespace {

constexpr double kFrame = 1.0 / 60;
const fs::path kFixtures = AUDIO_FIXTURES;

AudioEngine& audio() { return AudioEngine::instance(); }

void advance(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += kFrame) audio().update(kFrame);
}

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> kindsOf(const eng::EventRecorder& recorder) {
    std::vector<std::string> kinds;
    for (const json& event : recorder.events()) kinds.push_back(event["kind"]);
    return kinds;
}

// Every test starts silent, with nothing playing and the fixtures as the asset folder; broken
// files go to a folder of this process's own, so parallel runs never share one.
class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "audio_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern;
        fs::copy(kFixtures, scratch_ / "fixtures");
        eng::setAssetRoot(scratch_.string());
        previousSink_ = eng::setLogSink(
            [this](eng::LogLevel, const std::string& line) { logs_.push_back(line); });
        audio().reset();
        audio().playMusic("");  // a file that cannot play leaves the music channel stopped
        logs_.clear();
        recorder_.emplace();
    }
    void TearDown() override {
        recorder_.reset();
        audio().reset();
        eng::setLogSink(previousSink_);
        fs::remove_all(scratch_);
    }

    fs::path scratch_;
    std::vector<std::string> logs_;
    eng::LogSink previousSink_;
    std::optional<eng::EventRecorder> recorder_;
};

const char* kToneFiles[] = {"fixtures/tone44k_mono.mp3", "fixtures/tone22k_mono.mp3",
                            "fixtures/tone16k_mono.mp3", "fixtures/tone48k_stereo.mp3"};

TEST_F(AudioTest, DurationOfRealFilesAndNothingForOthers) {
    // Low sample rates carry some encoder padding, so they come out a little long.
    for (const char* file : kToneFiles) {
        SCOPED_TRACE(file);
        std::optional<double> seconds = AudioEngine::duration(file);
        ASSERT_TRUE(seconds.has_value());
        EXPECT_NEAR(*seconds, 1.5, 0.1);
    }
    EXPECT_NEAR(AudioEngine::duration("fixtures/tone44k_mono.mp3").value_or(0), 1.5, 0.01);
    writeBytes(scratch_ / "text.mp3", "not a sound");
    for (const char* file : {"nope.mp3", "../fixtures/tone44k_mono.mp3", "text.mp3", "fixtures"})
        EXPECT_FALSE(AudioEngine::duration(file).has_value()) << file;
    EXPECT_TRUE(logs_.empty());
}

TEST_F(AudioTest, SilentMusicEndsAfterItsDurationAndNotBefore) {
    for (const char* file : kToneFiles) {
        SCOPED_TRACE(file);
        double length = AudioEngine::duration(file).value();
        audio().playMusic(file);
        double t = 0;
        for (; t < length - 2 * kFrame; t += kFrame) {
            ASSERT_EQ(audio().musicState(), MusicState::Playing) << "at " << t << " s";
            ASSERT_NEAR(audio().musicPosition(), t, 1e-3);
            audio().update(kFrame);
        }
        advance(4 * kFrame);
        EXPECT_EQ(audio().musicState(), MusicState::Ended);
        EXPECT_NEAR(audio().musicPosition(), length, 2.0 / 44100);
        EXPECT_EQ(audio().musicFile(), file);
    }
    EXPECT_TRUE(logs_.empty());
}

TEST_F(AudioTest, ReplayStartsFromTheBeginningWhateverTheState) {
    const std::string file = "fixtures/tone44k_mono.mp3";
    audio().playMusic(file);
    advance(1.0);
    audio().playMusic(file);  // while playing
    EXPECT_EQ(audio().musicState(), MusicState::Playing);
    EXPECT_DOUBLE_EQ(audio().musicPosition(), 0);
    advance(1.0);  // a resume would have ended by now
    EXPECT_EQ(audio().musicState(), MusicState::Playing);
    audio().pauseMusic();
    audio().playMusic(file);  // while paused
    EXPECT_DOUBLE_EQ(audio().musicPosition(), 0);
    advance(2.0);
    ASSERT_EQ(audio().musicState(), MusicState::Ended);
    audio().playMusic(file);  // after the end
    EXPECT_EQ(audio().musicState(), MusicState::Playing);
    advance(1.0);
    EXPECT_NEAR(audio().musicPosition(), 1.0, 0.02);
}

TEST_F(AudioTest, PauseHoldsThePositionAndTouchesNoOtherState) {
    audio().pauseMusic();
    EXPECT_EQ(audio().musicState(), MusicState::Stopped);
    audio().playMusic("fixtures/tone44k_mono.mp3");
    advance(0.5);
    audio().pauseMusic();
    double held = audio().musicPosition();
    EXPECT_NEAR(held, 0.5, 0.02);
    advance(3.0);
    EXPECT_EQ(audio().musicState(), MusicState::Paused);
    EXPECT_DOUBLE_EQ(audio().musicPosition(), held);
    audio().playMusic("fixtures/tone44k_mono.mp3");
    advance(2.0);
    audio().pauseMusic();
    EXPECT_EQ(audio().musicState(), MusicState::Ended);
}

TEST_F(AudioTest, HostPauseHoldsBothChannels) {
    audio().playMusic("fixtures/tone44k_mono.mp3");
    audio().playEffect("fixtures/blip.mp3");
    advance(0.1);
    audio().pauseOutput();
    double held = audio().musicPosition();
    advance(2.0);
    EXPECT_EQ(audio().musicState(), MusicState::Playing);
    EXPECT_DOUBLE_EQ(audio().musicPosition(), held);
    EXPECT_EQ(audio().effectsPlaying(), 1);
    audio().resumeOutput();
    advance(0.5);
    EXPECT_EQ(audio().effectsPlaying(), 0);
    EXPECT_NEAR(audio().musicPosition(), held + 0.5, 0.02);
    EXPECT_TRUE(recorder_->ofKind("music.pause").empty());
}

TEST_F(AudioTest, EffectsOverlapBesideTheMusicAndStopTogether) {
    audio().playMusic("fixtures/tone44k_mono.mp3");
    audio().playEffect("fixtures/blip.mp3");
    advance(0.1);
    audio().playEffect("fixtures/blip.mp3");
    EXPECT_EQ(audio().effectsPlaying(), 2);
    advance(0.25);  // the first is over, the second is not
    EXPECT_EQ(audio().effectsPlaying(), 1);
    advance(0.1);
    EXPECT_EQ(audio().effectsPlaying(), 0);
    for (int i = 0; i < 3; ++i) audio().playEffect("fixtures/blip.mp3");
    audio().stopAllEffects();
    EXPECT_EQ(audio().effectsPlaying(), 0);
    EXPECT_EQ(audio().musicState(), MusicState::Playing);
    EXPECT_NEAR(audio().musicPosition(), 0.45, 0.02);
}

TEST_F(AudioTest, EveryCallIsRecordedAndNothingElse) {
    audio().playMusic("fixtures/tone44k_mono.mp3");
    audio().pauseMusic();
    audio().stopAllEffects();
    audio().playEffect("fixtures/blip.mp3");
    audio().pauseOutput();
    audio().resumeOutput();
    audio().update(kFrame);
    (void)audio().render(nullptr, 0, 0);
    (void)audio().musicState();
    (void)audio().effectsPlaying();
    (void)AudioEngine::duration("fixtures/blip.mp3");
    EXPECT_EQ(kindsOf(*recorder_), (std::vector<std::string>{"music.play", "music.pause",
                                                             "effects.stopAll", "effect.play"}));
    const auto& events = recorder_->events();
    EXPECT_EQ(events[0]["file"], "fixtures/tone44k_mono.mp3");
    EXPECT_EQ(events[1].size(), 3u);  // frame, time, kind
    EXPECT_EQ(events[2].size(), 3u);
    EXPECT_EQ(events[3]["file"], "fixtures/blip.mp3");
}

// Broken files of every sort: each call is still recorded, then one asset event and one log line
// naming the file, and nothing plays.
TEST_F(AudioTest, MissingAndCorruptFilesAreSilentAndReportedOnce) {
    std::string tone = readBytes(kFixtures / "tone44k_mono.mp3");
    std::mt19937 random(7);
    std::string noise(16384, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    writeBytes(scratch_ / "empty.mp3", "");
    writeBytes(scratch_ / "text.mp3", "this is a caption, not a narration\n");
    writeBytes(scratch_ / "noise.mp3", noise);
    writeBytes(scratch_ / "header_only.mp3", tone.substr(0, 300));
    fs::create_directory(scratch_ / "folder.mp3");
    struct Case {
        std::string path;
        std::string kind;
    } cases[] = {
        {"mfx/en/99.mp3", "asset.missing"},
        {"../outside.mp3", "asset.missing"},
        {"/etc/hostname", "asset.missing"},
        {"folder.mp3", "asset.missing"},
        {"empty.mp3", "asset.corrupt"},
        {"text.mp3", "asset.corrupt"},
        {"noise.mp3", "asset.corrupt"},
        {"header_only.mp3", "asset.corrupt"},
        {"fixtures/tone44k_mono.wav", "asset.corrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        for (bool asMusic : {true, false}) {
            audio().playMusic("fixtures/tone44k_mono.mp3");
            audio().playEffect("fixtures/blip.mp3");
            recorder_->clear();
            logs_.clear();
            if (asMusic) {
                audio().playMusic(c.path);
                EXPECT_EQ(audio().musicState(),
                          MusicState::Stopped);  // the old narration is gone too
                EXPECT_EQ(audio().musicFile(), c.path);
                EXPECT_DOUBLE_EQ(audio().musicPosition(), 0);
            } else {
                audio().playEffect(c.path);
                EXPECT_EQ(audio().effectsPlaying(), 1);  // only the blip
            }
            advance(0.5);
            const auto& events = recorder_->events();
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[0]["kind"], asMusic ? "music.play" : "effect.play");
            EXPECT_EQ(events[0]["file"], c.path);
            EXPECT_EQ(events[1]["kind"], c.kind);
            EXPECT_EQ(events[1]["path"], c.path);
            EXPECT_FALSE(events[1]["reason"].get<std::string>().empty());
            ASSERT_EQ(logs_.size(), 1u);
            EXPECT_NE(logs_[0].find(c.path), std::string::npos) << logs_[0];
        }
    }
}

TEST_F(AudioTest, FileCutShortPlaysWhatRemainsThenReportsOnce) {
    std::string tone = readBytes(kFixtures / "tone44k_mono.mp3");
    writeBytes(scratch_ / "cut.mp3", tone.substr(0, tone.size() / 2));
    audio().playMusic("cut.mp3");
    EXPECT_EQ(audio().musicState(), MusicState::Playing);
    EXPECT_TRUE(logs_.empty());
    advance(1.2);
    EXPECT_EQ(audio().musicState(), MusicState::Ended);
    EXPECT_GT(audio().musicPosition(), 0.5);
    EXPECT_LT(audio().musicPosition(), 1.0);
    advance(1.0);
    auto corrupt = recorder_->ofKind("asset.corrupt");
    ASSERT_EQ(corrupt.size(), 1u);
    EXPECT_EQ(corrupt[0]["path"], "cut.mp3");
    EXPECT_NE(corrupt[0]["reason"].get<std::string>().find("truncated"), std::string::npos);
    EXPECT_EQ(logs_.size(), 1u);
}

// Counts rising zero crossings of the first channel over one second of the decoded file: a 440 Hz
// tone stays 440 Hz, and the stream gives the file's own rate and channels.
TEST_F(AudioTest, DecodedToneKeepsItsPitchAtTheFilesRate) {
    const struct {
        const char* file;
        int rate, channels;
    } cases[] = {{"fixtures/tone44k_mono.mp3", 44100, 1},
                 {"fixtures/tone22k_mono.mp3", 22050, 1},
                 {"fixtures/tone16k_mono.mp3", 16000, 1},
                 {"fixtures/tone48k_stereo.mp3", 48000, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string problem;
        auto stream = eng::Mp3Stream::open((scratch_ / c.file).string(), problem);
        ASSERT_TRUE(stream) << problem;
        ASSERT_EQ(stream->rate(), c.rate);
        ASSERT_EQ(stream->channels(), c.channels);
        const auto ch = static_cast<std::size_t>(c.channels);
        // Past the encoder's delay and its first rough frames, which low rates stretch out.
        std::vector<float> lead(static_cast<std::size_t>(c.rate / 5) * ch);
        ASSERT_EQ(stream->read(lead.data(), c.rate / 5), std::size_t(c.rate / 5));
        std::vector<float> out(static_cast<std::size_t>(c.rate) * ch);
        ASSERT_EQ(stream->read(out.data(), c.rate), std::size_t(c.rate));
        int crossings = 0;
        float peak = 0;
        for (std::size_t i = 1; i < static_cast<std::size_t>(c.rate); ++i) {
            if (out[(i - 1) * ch] < 0 && out[i * ch] >= 0) ++crossings;
            peak = std::max(peak, std::abs(out[i * ch]));
            if (ch == 2) ASSERT_FLOAT_EQ(out[i * 2], out[i * 2 + 1]);
        }
        EXPECT_NEAR(crossings, 440, 2);
        EXPECT_NEAR(peak, 0.5, 0.05);
    }
}

// A host that pulls in bursts, as the web's audio thread does (0.15 s every ninth frame): what a
// burst took is decoded again over the frames after it, a frame's share at a time, and the host
// still hears the whole tone without a gap.
TEST_F(AudioTest, ABurstPulledIsDecodedAgainOverTheFramesAfterIt) {
    for (const char* file : {"fixtures/tone44k_mono.mp3", "fixtures/tone48k_stereo.mp3"}) {
        SCOPED_TRACE(file);
        std::string problem;
        auto stream = eng::Mp3Stream::open((scratch_ / file).string(), problem);
        ASSERT_TRUE(stream) << problem;
        const int fileRate = stream->rate();
        eng::Mixer mixer;
        mixer.startMusic(file, std::move(stream));
        constexpr int kRate = 48000, kBurst = kRate * 15 / 100;
        std::vector<float> burst(kBurst * 2), heard;
        std::size_t most = 0;
        for (int frame = 0; frame < 72; ++frame) {  // 1.2 s of the 1.5 s tone
            if (frame % 9 == 0) {
                mixer.mix(burst.data(), kBurst, kRate);
                heard.insert(heard.end(), burst.begin(), burst.end());
            }
            mixer.decodeAheadSpread(kFrame);
            most = std::max(most, mixer.lastDecodedFrames());
        }
        // Two frames' share and a little: a burst taken at once would be 0.15 s.
        EXPECT_LE(most, static_cast<std::size_t>(fileRate * 0.05)) << "of " << fileRate;
        int crossings = 0;
        for (std::size_t i = kRate / 5 + 1; i < kRate / 5 + kRate; ++i)
            if (heard[(i - 1) * 2] < 0 && heard[i * 2] >= 0) ++crossings;
        EXPECT_NEAR(crossings, 440, 3);
        EXPECT_EQ(mixer.musicState(), MusicState::Playing);
    }
}

// A host pulling in step with the frames, as a phone's audio thread roughly does: the mix it gets
// is the file at the host's rate, the music ends when the host has pulled all of it and not
// before, and simulated time no longer moves anything.
TEST_F(AudioTest, HostPullPlaysTheMixAtTheHostsRate) {
    for (int rate : {44100, 48000, 22050}) {
        SCOPED_TRACE(rate);
        audio().reset();
        audio().playMusic("fixtures/tone44k_mono.mp3");
        std::vector<std::int16_t> pcm;
        std::vector<std::int16_t> chunk(2 * 800);
        int pulled = 0;
        while (audio().musicState() == MusicState::Playing && pulled < rate * 3) {
            int frames = rate / 60;
            ASSERT_EQ(audio().render(chunk.data(), frames, rate), frames);
            pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + frames * 2);
            pulled += frames;
            audio().update(kFrame);
        }
        EXPECT_TRUE(audio().hostPulls());
        EXPECT_EQ(audio().musicState(), MusicState::Ended);
        EXPECT_NEAR(static_cast<double>(pulled) / rate, 1.5, 0.05);
        // One second from 0.2 s on: a 440 Hz tone stays 440 Hz at any host rate.
        int crossings = 0;
        for (int i = rate / 5 + 1; i < rate / 5 + rate; ++i)
            if (pcm[(i - 1) * 2] < 0 && pcm[i * 2] >= 0) ++crossings;
        EXPECT_NEAR(crossings, 440, 3);
        EXPECT_EQ(pcm[rate / 2 * 2], pcm[rate / 2 * 2 + 1]);
        // Once the host pulls, simulated time plays nothing.
        audio().playMusic("fixtures/tone44k_mono.mp3");
        advance(2.0);
        EXPECT_EQ(audio().musicState(), MusicState::Playing);
        EXPECT_DOUBLE_EQ(audio().musicPosition(), 0);
    }
}

// A screen built unseen makes its narration ready without a sound or a word; its play takes it
// (here, after its file has gone: nothing was opened again) and sounds exactly as a narration
// opened at its play. Only the last few made ready are kept.
TEST_F(AudioTest, ANarrationMadeReadyUnseenIsTheOneItsPlayStarts) {
    auto pullAll = [](const std::string& path) {
        audio().playMusic(path);
        std::vector<std::int16_t> pcm(2 * 735);
        std::vector<std::int16_t> all;
        while (audio().musicState() == MusicState::Playing) {
            EXPECT_EQ(audio().render(pcm.data(), 735, 44100), 735);
            all.insert(all.end(), pcm.begin(), pcm.end());
            audio().update(kFrame);
        }
        return all;
    };
    fs::copy(scratch_ / "fixtures/tone48k_stereo.mp3", scratch_ / "ready.mp3");
    writeBytes(scratch_ / "text.mp3", "not a sound");
    const std::vector<std::int16_t> openedAtPlay = pullAll("fixtures/tone48k_stereo.mp3");
    ASSERT_GT(openedAtPlay.size(), 48000u);
    recorder_->clear();
    logs_.clear();
    {
        eng::UnseenBuild unseen;
        audio().playMusic("ready.mp3");
        audio().playMusic("nope.mp3");
        audio().playMusic("text.mp3");
    }
    EXPECT_EQ(audio().musicState(), MusicState::Ended);
    EXPECT_TRUE(recorder_->events().empty());
    EXPECT_TRUE(logs_.empty());
    fs::remove(scratch_ / "ready.mp3");
    EXPECT_EQ(pullAll("ready.mp3"), openedAtPlay);
    EXPECT_TRUE(logs_.empty());
    // Taken once: the next play opens the file, which is gone now.
    audio().playMusic("ready.mp3");
    EXPECT_EQ(audio().musicState(), MusicState::Stopped);
    EXPECT_EQ(logs_.size(), 1u);

    {
        eng::UnseenBuild unseen;
        for (const char* file : kToneFiles) audio().playMusic(file);
    }
    for (const char* file : kToneFiles) fs::remove(scratch_ / file);
    audio().playMusic(kToneFiles[0]);  // the oldest of four went
    EXPECT_EQ(audio().musicState(), MusicState::Stopped);
    for (int i = 1; i < 4; ++i) {
        audio().playMusic(kToneFiles[i]);
        EXPECT_EQ(audio().musicState(), MusicState::Playing) << kToneFiles[i];
    }
}

// A device that changes its rate in the middle of a narration (a headset plugged in): the next
// pull is at the new rate and pitch, and the narration keeps its length in seconds.
TEST_F(AudioTest, ANewDeviceRateMidwayKeepsPitchAndLength) {
    audio().playMusic("fixtures/tone22k_mono.mp3");
    const double length = AudioEngine::duration("fixtures/tone22k_mono.mp3").value();
    std::vector<std::int16_t> chunk(2 * 1600), after;
    double seconds = 0;
    for (int rate : {48000, 44100}) {
        for (int i = 0; i < 30 && audio().musicState() == MusicState::Playing; ++i) {
            ASSERT_EQ(audio().render(chunk.data(), rate / 60, rate), rate / 60);
            if (rate == 44100)
                after.insert(after.end(), chunk.begin(), chunk.begin() + rate / 60 * 2);
            seconds += 1.0 / 60;
            audio().update(kFrame);
        }
    }
    EXPECT_NEAR(audio().musicPosition(), 1.0, 1e-9);
    int crossings = 0;  // over the half second after the change
    for (std::size_t i = 1; i < after.size() / 2; ++i)
        if (after[(i - 1) * 2] < 0 && after[i * 2] >= 0) ++crossings;
    EXPECT_NEAR(crossings, 220, 2);
    while (audio().musicState() == MusicState::Playing && seconds < 3) {
        audio().render(chunk.data(), 735, 44100);
        seconds += 735.0 / 44100;
        audio().update(kFrame);
    }
    EXPECT_NEAR(seconds, length, 0.02);
    EXPECT_TRUE(logs_.empty());
}

// What the host hears follows the channel calls at once: a pause or a new file is heard in the
// very next pull, and a host that pauses its output hears silence and holds every sound.
TEST_F(AudioTest, HostPullFollowsPauseAndReplacementAtOnce) {
    std::vector<std::int16_t> chunk(2 * 1024);
    auto loudest = [&](int frames) {
        int peak = 0;
        EXPECT_EQ(audio().render(chunk.data(), frames, 44100), frames);
        for (int i = 0; i < frames * 2; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(chunk[i])));
        return peak;
    };
    audio().playMusic("fixtures/tone44k_mono.mp3");
    for (int i = 0; i < 20; ++i) {
        loudest(735);
        audio().update(kFrame);
    }
    EXPECT_GT(loudest(735), 10000);
    audio().pauseMusic();
    EXPECT_EQ(loudest(735), 0);
    audio().playMusic("fixtures/tone44k_mono.mp3");
    audio().update(kFrame);
    EXPECT_GT(loudest(1024), 1000);
    double held = audio().musicPosition();
    audio().pauseOutput();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(loudest(1024), 0);
    EXPECT_DOUBLE_EQ(audio().musicPosition(), held);
    audio().resumeOutput();
    EXPECT_GT(loudest(1024), 1000);
    EXPECT_NEAR(audio().musicPosition(), held + 1024.0 / 44100, 1e-9);
}

// A real audio thread pulling while the drawing thread starts, replaces and stops sounds: nothing
// is torn (the sanitizer build watches), and the pulled position only ever moves forward.
TEST_F(AudioTest, AnAudioThreadPullsWhileTheDrawingThreadPlays) {
    std::atomic<bool> stop{false};
    std::atomic<long> pulls{0};
    std::thread puller([&] {
        std::vector<std::int16_t> chunk(2 * 256);
        while (!stop) {
            audio().render(chunk.data(), 256, 48000);
            ++pulls;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    int round = 0;
    while (std::chrono::steady_clock::now() < until) {
        switch (round++ % 5) {
            case 0:
                audio().playMusic("fixtures/tone22k_mono.mp3");
                break;
            case 1:
                audio().playEffect("fixtures/blip.mp3");
                break;
            case 2:
                audio().pauseMusic();
                break;
            case 3:
                audio().stopAllEffects();
                break;
            default:
                audio().playMusic("fixtures/tone48k_stereo.mp3");
                break;
        }
        for (int i = 0; i < 3; ++i) {
            audio().update(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    stop = true;
    puller.join();
    EXPECT_GT(pulls.load(), 100);
    EXPECT_TRUE(logs_.empty());
}

// Levels in dB of a full-scale sine, of the left channel of `pcm` (interleaved stereo) from frame
// `from` on, over `n` frames (a power of two), at each bin of a Blackman-Harris window: its side
// lobes lie 92 dB down, so a -6 dB tone cannot hide an image 60 dB below it.
std::vector<double> spectrum(const std::vector<std::int16_t>& pcm, std::size_t from,
                             std::size_t n) {
    std::vector<std::complex<double>> x(n);
    double gain = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
        const double w =
            0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
        x[i] = w * pcm[(from + i) * 2] / 32768.0;
        gain += w;
    }
    for (std::size_t i = 1, j = 0; i < n; ++i) {  // bit reversal, then iterative radix 2
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> turn = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (std::size_t k = 0; k < len / 2; ++k, w *= turn) {
                const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
        }
    }
    std::vector<double> dB(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k)
        dB[k] = 20 * std::log10(std::abs(x[k]) / (gain / 2) + 1e-12);
    return dB;
}

// A 7 kHz tone in a 22,050 Hz file, as a host pulls it at its own rate. The file holds nothing
// above 11,025 Hz, so all that the host hears up there is the conversion's images; a host below
// twice the tone must hear it filtered out, not folded down (to 1 kHz at 8,000 Hz).
TEST_F(AudioTest, ConversionToTheHostsRateAddsNoImages) {
    constexpr double kTone = 7000, kFileBand = 11025, kFolded = 1000;
    for (int rate : {48000, 44100, 96000, 8000}) {
        SCOPED_TRACE(rate);
        audio().reset();
        audio().playMusic("fixtures/high22k_mono.mp3");
        std::vector<std::int16_t> pcm, chunk(2 * 1600);
        while (audio().musicState() == MusicState::Playing) {
            const int frames = rate / 60;
            ASSERT_EQ(audio().render(chunk.data(), frames, rate), frames);
            pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + frames * 2);
            audio().update(kFrame);
        }
        std::size_t n = 1;
        while (n * 2 <= static_cast<std::size_t>(rate)) n *= 2;  // at most a second, from 0.25 s
        ASSERT_GE(pcm.size() / 2, static_cast<std::size_t>(rate / 4) + n);
        const std::vector<double> dB = spectrum(pcm, static_cast<std::size_t>(rate / 4), n);
        const double binHz = static_cast<double>(rate) / static_cast<double>(n);
        auto loudest = [&](double lowHz, double highHz) {
            double peak = -300;
            for (std::size_t k = 0; k < dB.size(); ++k)
                if (k * binHz >= lowHz && k * binHz <= highHz) peak = std::max(peak, dB[k]);
            return peak;
        };
        const double window = 6 * binHz + 10;  // the window's main lobe and a little more
        if (rate > 2 * kTone) {
            const double tone = loudest(kTone - window, kTone + window);
            EXPECT_NEAR(tone, -6, 1.5);
            EXPECT_LE(loudest(kFileBand + window, rate / 2.0), tone - 60);
        } else {
            EXPECT_LE(loudest(kFolded - window, kFolded + window), -66);
            EXPECT_LE(loudest(0, rate / 2.0), -66);
        }
        std::printf("%d Hz: tone %.1f dB, above the file's band %.1f dB, at 1 kHz %.1f dB\n", rate,
                    loudest(kTone - window, kTone + window),
                    loudest(kFileBand + window, rate / 2.0),
                    loudest(kFolded - window, kFolded + window));
    }
}

// Bad pulls write nothing, return 0, say so once per kind, and do not hand the output to the host.
TEST_F(AudioTest, BadPullsWriteNothingAndSaySoOnce) {
    std::vector<std::int16_t> chunk(2 * 64, 7);
    EXPECT_EQ(audio().render(nullptr, 64, 44100), 0);
    EXPECT_EQ(audio().render(chunk.data(), 0, 44100), 0);
    EXPECT_EQ(audio().render(chunk.data(), -5, 44100), 0);
    for (int rate : {0, -44100, 7999, 192001})
        EXPECT_EQ(audio().render(chunk.data(), 64, rate), 0) << rate;
    EXPECT_TRUE(std::all_of(chunk.begin(), chunk.end(), [](std::int16_t v) { return v == 7; }));
    EXPECT_FALSE(audio().hostPulls());
    EXPECT_LE(logs_.size(), 2u);
    audio().playMusic("fixtures/tone44k_mono.mp3");
    advance(2.0);
    EXPECT_EQ(audio().musicState(), MusicState::Ended);
}

}  // namespace
