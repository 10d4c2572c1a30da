// The runner's --video mode end to end: the book recorded at a small size, decoded back with
// FFmpeg's libraries, and compared with what the runner shows and the event log says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "decoded_video.h"
#include "engine/image/image.h"

// Drives the runner as a separate process and judges it from outside: by exit status, printed
// text, event log, screenshots and the MP4 it leaves, decoded again. The fixture records one short
// video before its first test, and the tests share that run and its decoded form read-only, so the
// order of the tests does not matter. Tests about failures, kills and leftovers start further runs
// in folders of their own below the fixture's. Small signal helpers (loudness, onset, correlation,
// picture difference) turn decoded samples and pixels into numbers that tolerances can be set on.
// The last test needs no recording and reads the binaries' dynamic sections instead.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The shared recording passes neither --fps nor --auto-turn, so this and kAutoTurn have to agree
// with what the runner does without them. One frame, 1/30 s, is also the unit of most timing
// tolerances below.
constexpr int kFps = 30;
constexpr double kTitleSeconds = 2;  // the title before the reader's tap
constexpr double kAutoTurn = 1.5;

// status stays -1 until run() fills it: the exit code after a normal exit, or 128 plus the signal
// number if a signal ended the process, so SIGKILL (9) reads as 137.
struct RunnerRun {
    int status = -1;
    std::string out, err;
};

// A file that does not exist gives an empty string, not an error, so a caller can poll a file that
// has yet to be created.
std::string slurp(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Starts the runner with its output in files; the caller waits.
pid_t start(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
    // argv needs writable char pointers, so the arguments are copied here. The pointers are taken
    // only after the last insert, since a later reallocation would leave them dangling.
    std::vector<std::string> all = {TALVORINDA_RUNNER};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // These opens happen in the child, on descriptors 1 and 2. O_TRUNC matters because several
    // runs reuse the same two files: without it, text from an earlier, longer run could remain
    // after the new output.
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Blocks until the runner ends, then reads both files. The next run() with the same dir overwrites
// out.txt and err.txt, so the texts are kept in the result; first_->out remains usable after other
// tests have run.
RunnerRun run(const std::vector<std::string>& args, const fs::path& dir) {
    RunnerRun r;
    pid_t pid = start(args, dir / "out.txt", dir / "err.txt");
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(dir / "out.txt");
    r.err = slurp(dir / "err.txt");
    return r;
}

// One JSON value per line, in file order; blank lines are skipped. A malformed line makes
// json::parse throw, which fails the calling test.
std::vector<json> eventsIn(const fs::path& file) {
    std::vector<json> events;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) events.push_back(json::parse(line));
    return events;
}

// Root mean square over all channels together between two times in seconds, so mono and stereo
// give comparable figures. An empty window gives 0, which means a range wholly past the end counts
// as silence.
double rms(const std::vector<float>& samples, int rate, int channels, double from, double to) {
    // Rounding to a whole sample frame before multiplying by the channel count keeps the window
    // aligned to the first channel. At 44100 Hz stereo, 1 to 1.05 s becomes indices 88200 to
    // 92610, 4410 values.
    const long first = std::max(0L, std::lround(from * rate)) * channels;
    const long last =
        std::min(static_cast<long>(samples.size()), std::lround(to * rate) * channels);
    double sum = 0;
    for (long i = first; i < last; ++i) sum += samples[i] * samples[i];
    return last > first ? std::sqrt(sum / (last - first)) : 0;
}

// Where the voice starts: the first 10 ms that are clearly not silent.
double onset(const std::vector<float>& samples, int rate, int channels, double from, double to) {
    // The window moves 1 ms at a time and its start is returned, which can be almost 10 ms before
    // the first loud sample. Callers subtract two onsets found the same way, so this lead largely
    // cancels. -1 means nothing in the range was loud enough.
    for (double t = std::max(0.0, from); t < to; t += 0.001)
        if (rms(samples, rate, channels, t, t + 0.01) > 0.01) return t;
    return -1;
}

// Pearson correlation: 1 when one series is a scaled and shifted copy of the other, so a plain
// change of volume does not lower it. Both series must have the same length. A constant series
// makes the divisor 0 and the result NaN, which fails any greater-than check.
double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) ma += a[i] / a.size(), mb += b[i] / b.size();
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        ab += (a[i] - ma) * (b[i] - mb), aa += (a[i] - ma) * (a[i] - ma),
            bb += (b[i] - mb) * (b[i] - mb);
    return ab / std::sqrt(aa * bb);
}

// Mean absolute difference per channel, 0..255, between a decoded picture and a screenshot.
double meanDifference(const std::vector<std::uint8_t>& rgb, const eng::Image& shot) {
    // The decoded picture has 3 bytes a pixel and the screenshot 4, hence the two strides; alpha
    // is ignored. The pixel count comes from the decoded picture, so the screenshot must be at
    // least that large.
    double sum = 0;
    const std::size_t pixels = rgb.size() / 3;
    for (std::size_t p = 0; p < pixels; ++p)
        for (int c = 0; c < 3; ++c)
            sum += std::abs(int(rgb[p * 3 + c]) - int(shot.rgba[p * 4 + c]));
    return sum / (pixels * 3);
}

// Pages 1 and 2 at 320x200, recorded once for the whole suite (and a second time for the
// reproducibility test).
class VideoTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes running at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / ("talvorinda-video-test-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        first_ = new RunnerRun(run({"--video", (dir_ / "first.mp4").string(), "--size", "320x200",
                                    "--to", "2", "--events", (dir_ / "first.jsonl").string()},
                                   dir_));
        // Decoding is attempted whatever the run's status was. That is why each test using the
        // shared recording first asserts that first_->status is 0.
        decoded_ = new DecodedVideo(
            decodeVideo((dir_ / "first.mp4").string(), {30, 75, 240, kPage2Frame}));
    }
    static void TearDownTestSuite() {
        delete first_;
        delete decoded_;
        fs::remove_all(dir_);
    }
    static constexpr int kPage2Frame = 500;  // about 16.7 s: page 2 after its turn
    static fs::path dir_;
    static RunnerRun* first_;
    static DecodedVideo* decoded_;
};

fs::path VideoTest::dir_;
RunnerRun* VideoTest::first_;
DecodedVideo* VideoTest::decoded_;

TEST_F(VideoTest, TheFileHasBothStreamsAndLastsTheTitleTheNarrationsAndTheTurns) {
    ASSERT_EQ(first_->status, 0) << first_->err;
    ASSERT_EQ(decoded_->error, "");
    EXPECT_EQ(decoded_->videoCodec, "h264");
    EXPECT_EQ(decoded_->soundCodec, "aac");
    EXPECT_EQ(decoded_->pixelFormat, "yuv420p");
    EXPECT_EQ(decoded_->width, 320);
    EXPECT_EQ(decoded_->height, 200);
    EXPECT_DOUBLE_EQ(decoded_->fps, kFps);
    EXPECT_EQ(decoded_->sampleRate, 44100);
    EXPECT_EQ(decoded_->channels, 2);

    // Each page lasts its narration, as decoded, and the wait after it: the turn comes on the
    // first frame after that moment, so each page is within one frame of it.
    std::vector<json> events = eventsIn(dir_ / "first.jsonl");
    // Two scene changes are expected: title to page 1, and page 1 to page 2.
    std::vector<double> turns;
    for (const json& e : events)
        if (e["kind"] == "scene.replace") turns.push_back(e["time"].get<double>());
    const double pictures = decoded_->frameHashes.size() / double(kFps);
    ASSERT_EQ(turns.size(), 2u);
    // The video's end is appended as if it were a third turn, so page 2 can be measured like page
    // 1: turns[1] - turns[0] and turns[2] - turns[1].
    turns.push_back(pictures);
    EXPECT_NEAR(turns[0], kTitleSeconds, 1e-9) << "the title, then the tap";
    double expected = kTitleSeconds;
    for (int page = 1; page <= 2; ++page) {
        const double narration =
            decodeSound(std::string(TALVORINDA_ASSETS) + "/mfx/en/" + std::to_string(page) + ".mp3")
                .seconds();
        // seconds() is -1 for a file that could not be decoded, so this stops the test before a
        // missing narration distorts the sums.
        ASSERT_GT(narration, 1);
        EXPECT_NEAR(turns[page] - turns[page - 1], narration + kAutoTurn, 1.0 / kFps)
            << "page " << page;
        expected += narration + kAutoTurn;
    }
    // Each page may run up to one frame over or under, and the two errors can add up, hence two
    // frames here.
    EXPECT_NEAR(pictures, expected, 2.0 / kFps) << "the title, the narrations and the turns";
    const double sound =
        decoded_->samples.size() / double(decoded_->channels) / decoded_->sampleRate;
    EXPECT_NEAR(sound, pictures, 1.0 / kFps) << "the sound lasts as long as the pictures";
    EXPECT_NEAR(decoded_->duration, pictures, 1.0 / kFps) << "the container's length";
    // The final lines: the file, its duration and size; the speed.
    EXPECT_NE(first_->out.find("first.mp4: "), std::string::npos) << first_->out;
    EXPECT_NE(first_->out.find(" MB ("), std::string::npos) << first_->out;
    EXPECT_NE(first_->out.find("x the video's duration"), std::string::npos) << first_->out;
}

TEST_F(VideoTest, ChosenFramesEqualTheRunnersShotsOfTheSameMoment) {
    ASSERT_EQ(first_->status, 0) << first_->err;
    std::vector<json> events = eventsIn(dir_ / "first.jsonl");
    long page2Turn = -1;
    for (const json& e : events)
        if (e["kind"] == "scene.replace" && e["to"] == "Scene2") page2Turn = e["frame"];
    ASSERT_GT(page2Turn, 0);
    // 1.2 s is 36 frames, so frame 500 qualifies only if the turn came before frame 464.
    ASSERT_GT(kPage2Frame, page2Turn + kFps * 1.2)
        << "the chosen frame must show page 2 after its turn";

    // The runner's own clock is 1/60 s: the same moments are twice as many of its frames. Page 2
    // comes by the next arrow at the moment the video turned by itself.
    const std::vector<int> frames = {30, 75, 240, kPage2Frame};
    // Builds a script that replays the video's moments by hand. With a turn at frame 450, say, the
    // last part would be "frames 420" (2 * (450 - 240)), the tap, "frames 100" (2 * (500 - 450))
    // and the shot.
    std::ostringstream script;
    int at = 0;
    for (int k : frames) {
        // 60 is kTitleSeconds * kFps, the frame of the tap that leaves the title; change them
        // together. Frame 30 is shot before this tap and frame 75 after it. Setting `at` to the
        // tap's frame makes the remaining wait count from there.
        if (at < 60 && k >= 60) {
            script << "frames " << 2 * (60 - at) << "; tap 160 100; ";
            at = 60;
        }
        // Tested after the title's tap, so if one step crossed both moments the taps would still
        // come in the right order. Once `at` has moved past the turn the condition stays false, so
        // the page is turned once.
        if (at <= page2Turn && k > page2Turn) {
            script << "frames " << 2 * (page2Turn - at) << "; tap 317 100; ";
            at = page2Turn;
        }
        script << "frames " << 2 * (k - at) << "; shot "
               << (dir_ / ("shot" + std::to_string(k) + ".png")).string() << "; ";
        at = k;
    }
    RunnerRun shots = run(
        {"--size", "320x200", "--store", (dir_ / "shots.json").string(), "-e", script.str()}, dir_);
    ASSERT_EQ(shots.status, 0) << shots.err;

    std::vector<eng::Image> pictures(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(eng::decodePng((dir_ / ("shot" + std::to_string(frames[i]) + ".png")).string(),
                                 pictures[i])
                      .error,
                  eng::ImageError::None);
    // Pictures are matched to screenshots by index alone. This works because the frame set given
    // to decodeVideo and the list here hold the same numbers, both ascending; a frame added to one
    // must be added to the other in order.
    ASSERT_EQ(decoded_->pictures.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const double same = meanDifference(decoded_->pictures[i], pictures[i]);
        // yuv420p alone costs about 3.7 here (half-resolution colour at the letters' edges);
        // the encoder adds a few tenths.
        EXPECT_LT(same, 5) << "frame " << frames[i];
        // A neighbouring moment differs clearly, so the match is not just "a similar picture".
        const double other =
            meanDifference(decoded_->pictures[i], pictures[(i + 1) % frames.size()]);
        // The bound grows with the real match's own error: if `same` is 4, the wrong screenshot
        // must differ by more than 14. The modulo pairs the last picture with the first
        // screenshot.
        EXPECT_GT(other, 3 * same + 2) << "frame " << frames[i];
    }
}

TEST_F(VideoTest, TheSoundFollowsTheNarration) {
    ASSERT_EQ(first_->status, 0) << first_->err;
    std::vector<json> events = eventsIn(dir_ / "first.jsonl");
    const DecodedVideo& v = *decoded_;
    auto heard = [&](double from, double to) {
        return rms(v.samples, v.sampleRate, v.channels, from, to);
    };
    const double frame = 1.0 / kFps;
    // Start time and file of each narration, from the log; the file name is relative to the assets
    // folder.
    std::vector<std::pair<double, std::string>> plays;
    for (const json& e : events)
        if (e["kind"] == "music.play")
            plays.emplace_back(e["time"].get<double>(), e["file"].get<std::string>());
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].second, "mfx/en/1.mp3");
    EXPECT_EQ(plays[1].second, "mfx/en/2.mp3");

    EXPECT_LT(heard(0, plays[0].first), 1e-4) << "the title is silent";
    for (std::size_t i = 0; i < plays.size(); ++i) {
        const DecodedSound narration =
            decodeSound(std::string(TALVORINDA_ASSETS) + "/" + plays[i].second);
        ASSERT_GT(narration.seconds(), 1) << plays[i].second;
        const double start = plays[i].first;
        // The page's first frame after its turn began is the next one: its voice starts within a
        // frame of it.
        const double firstFrame = start + frame;
        const double inFile =
            onset(narration.samples, narration.sampleRate, narration.channels, 0, 1);
        // The search may begin half a second early because the previous page's voice ended about
        // kAutoTurn (1.5 s) before this turn, so its tail is not mistaken for the new onset.
        const double inVideo = onset(v.samples, v.sampleRate, v.channels, start - 0.5, start + 1);
        ASSERT_GE(inFile, 0);
        // The difference is where the narration file's time 0 falls in the video, so silence at
        // the head of the file does not count as delay. For a turn at 2 s the target is 2.033 s,
        // and 1.998 to 2.069 s is accepted.
        EXPECT_NEAR(inVideo - inFile, firstFrame, frame + 0.002) << plays[i].second;
        // The loudness, 50 ms at a time, rises and falls with the narration file's.
        const double shift = inVideo - inFile;
        std::vector<double> video, file;
        // Only windows that fit wholly in the narration are taken, and each pass adds one value to
        // both lists, which gives correlation() the equal lengths it needs.
        for (double t = 0; t + 0.05 < narration.seconds(); t += 0.05) {
            file.push_back(
                rms(narration.samples, narration.sampleRate, narration.channels, t, t + 0.05));
            video.push_back(heard(shift + t, shift + t + 0.05));
        }
        EXPECT_GT(correlation(video, file), 0.95) << plays[i].second;
        // Then nothing plays until the next page's narration (or the end).
        const double next = i + 1 < plays.size()
                                ? plays[i + 1].first
                                : v.samples.size() / double(v.channels) / v.sampleRate;
        // The margins, 20 ms after the voice and 10 ms before the next turn, keep the edges of
        // both narrations out of the silent stretch.
        EXPECT_LT(heard(shift + narration.seconds() + 0.02, next - 0.01), 1e-3)
            << "after " << plays[i].second;
    }
}

TEST_F(VideoTest, TwoRunsGiveTheSameFramesAndSamples) {
    ASSERT_EQ(first_->status, 0) << first_->err;
    RunnerRun again =
        run({"--video", (dir_ / "again.mp4").string(), "--size", "320x200", "--to", "2"}, dir_);
    ASSERT_EQ(again.status, 0) << again.err;
    // No frames are asked for, so the comparison rests on the hashes of all pictures and on the
    // samples. Both must match exactly; there is no tolerance.
    DecodedVideo second = decodeVideo((dir_ / "again.mp4").string());
    ASSERT_EQ(second.error, "");
    EXPECT_EQ(second.frameHashes, decoded_->frameHashes);
    EXPECT_TRUE(second.samples == decoded_->samples) << "samples differ";
}

TEST_F(VideoTest, BadInputStopsWithAMessageAndLeavesNothing) {
    const fs::path dir = dir_ / "bad";
    // Creates `dir` as well as the folder with a video's name. The regular file `plain` serves
    // below as a parent that is not a directory.
    fs::create_directories(dir / "folder.mp4");
    std::ofstream(dir / "plain") << "x";
    const std::string out = (dir / "v.mp4").string();
    // Things a rename would replace: a FIFO, links to it, to a device and to a folder.
    ASSERT_EQ(mkfifo((dir / "fifo.mp4").c_str(), 0600), 0);
    fs::create_symlink(dir / "fifo.mp4", dir / "to-fifo.mp4");
    fs::create_symlink("/dev/null", dir / "to-device.mp4");
    fs::create_directory_symlink(dir / "folder.mp4", dir / "to-folder.mp4");
    // `message` is a fragment that must occur somewhere in stderr, so the wording around it can
    // change freely. Every case needs at least two arguments, since the failure text prints
    // args[0] and args[1].
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--video", (dir / "folder.mp4").string()}, "is a folder"},
        {{"--video", (dir / "to-folder.mp4").string()}, "is a folder"},
        {{"--video", (dir / "fifo.mp4").string()}, "is not a regular file"},
        {{"--video", (dir / "to-fifo.mp4").string()}, "is not a regular file"},
        {{"--video", (dir / "to-device.mp4").string()}, "is not a regular file"},
        {{"--video", (dir / "missing" / "v.mp4").string()}, "does not exist"},
        {{"--video", (dir / "plain" / "v.mp4").string()}, "does not exist"},
        {{"--video", "/proc/v.mp4"}, "cannot write in"},
        {{"--video", out, "--fps", "24"}, "--fps takes 30 or 60"},
        {{"--video", out, "--lang", "fr"}, "--lang takes en or es"},
        {{"--video", out, "--from", "5", "--to", "3"}, "--from 5 comes after --to 3"},
        {{"--video", out, "--to", "29"}, "--to takes a page from 1 to 28"},
        {{"--video", out, "--from", "x"}, "--from takes a page"},
        {{"--video", out, "--auto-turn", "-1"}, "--auto-turn takes seconds"},
        {{"--video", out, "--auto-turn", "0"}, "never turns a page"},
        {{"--fps", "60"}, "need --video"},
        {{"--video", out, "--pages", (dir / "pages").string()}, "give one"},
        {{"--video", out, "-e", "bogus 1"}, "unknown command"},
    };
    for (const Case& c : cases) {
        RunnerRun r = run(c.args, dir_);
        // Status 2 stands for a request refused before recording; a recording that fails midway
        // gives 1, as checked further down.
        EXPECT_EQ(r.status, 2) << c.args[0] << " " << c.args[1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // `out` must not exist during this loop, so the one recording meant to succeed at that
        // path comes last in the test.
        EXPECT_FALSE(fs::exists(out));
    }
    // The refused targets must survive untouched. status() follows links while is_symlink() looks
    // at the link itself, so a link replaced by a regular file would show up here.
    EXPECT_EQ(fs::status(dir / "fifo.mp4").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(dir / "to-fifo.mp4"));
    EXPECT_TRUE(fs::is_symlink(dir / "to-device.mp4"));
    // A failure while recording: exit 1, and still nothing at the output path.
    RunnerRun resized = run(
        {"--video", out, "--size", "320x200", "-e", "frames 2; surface 400 300; frames 2"}, dir_);
    EXPECT_EQ(resized.status, 1);
    EXPECT_NE(resized.err.find("a video keeps its size"), std::string::npos) << resized.err;
    EXPECT_FALSE(fs::exists(out));
    int leftovers = 0;
    // Hidden names are how the recorder's temporary files are recognised; directory_iterator
    // already leaves out "." and "..".
    for (auto& entry : fs::directory_iterator(dir))
        leftovers += entry.path().filename().string()[0] == '.';
    EXPECT_EQ(leftovers, 0) << "no temporary file stays behind";
    // fs::remove deletes a link itself and not what it points to, so /dev/null and folder.mp4 are
    // unaffected.
    for (const char* planted : {"fifo.mp4", "to-fifo.mp4", "to-device.mp4", "to-folder.mp4"})
        fs::remove(dir / planted);

    // An odd size is rounded up to even, with a note, and recorded.
    RunnerRun odd = run({"--video", out, "--size", "321x201", "-e", "frames 3"}, dir_);
    ASSERT_EQ(odd.status, 0) << odd.err;
    EXPECT_NE(odd.err.find("recording at 322x202 instead of 321x201"), std::string::npos)
        << odd.err;
    DecodedVideo small = decodeVideo(out);
    EXPECT_EQ(small.width, 322);
    EXPECT_EQ(small.height, 202);
    EXPECT_EQ(small.frameHashes.size(), 4u) << "the first picture and three frames";
}

TEST_F(VideoTest, AKilledRecordingLeavesNoFileAtTheOutputPath) {
    const fs::path dir = dir_ / "killed";
    fs::create_directories(dir);
    // SIGKILL comes last and is the one case where a hidden file is expected to remain. All three
    // rounds use the same output path and the same log files.
    for (int signal : {SIGTERM, SIGINT, SIGKILL}) {
        const fs::path out = dir / "book.mp4";
        pid_t pid =
            start({"--video", out.string(), "--size", "320x200"}, dir / "out.txt", dir / "err.txt");
        // Wait until the book is being read, then stop it.
        for (int i = 0; i < 600 && slurp(dir / "out.txt").find("page 1") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The wait lasts at most 600 * 50 ms, about 30 s. With no --to the run goes on well past
        // page 1, so the signal arrives in the middle of recording.
        ASSERT_NE(slurp(dir / "out.txt").find("page 1"), std::string::npos)
            << slurp(dir / "err.txt");
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        // The process must die of the signal itself. A handler that cleaned up and then called
        // exit() would fail here, even with status 128 + signal.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal;
        EXPECT_FALSE(fs::exists(out)) << "signal " << signal;
        int leftovers = 0;
        for (auto& entry : fs::directory_iterator(dir))
            leftovers += entry.path().filename().string()[0] == '.';
        // A SIGKILL cannot be caught: its hidden temporary file stays, never the output.
        EXPECT_EQ(leftovers, signal == SIGKILL ? 1 : 0) << "signal " << signal;
        // Clears the folder so that the next signal's count starts from zero.
        for (auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string()[0] == '.') fs::remove(entry.path());
    }
}

// Names in `dir` that start with `prefix`.
std::set<std::string> namesIn(const fs::path& dir, const std::string& prefix) {
    // Returned as a set, so two listings compare equal whatever order the directory was read in.
    std::set<std::string> names;
    for (auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with(prefix))
            names.insert(entry.path().filename().string());
    return names;
}

// What a killed recording leaves (its hidden temporary beside the output, its private folder for
// the store) goes with the next recording into that folder; a live recording's stays. The private
// folder's name cannot be foreseen: one planted at the old name, the process id, is not followed.
TEST_F(VideoTest, TheNextRecordingRemovesWhatKilledOnesLeftAndNoLiveOnes) {
    const fs::path dir = dir_ / "leftovers", tmp = dir_ / "tmp", planted = dir_ / "planted";
    fs::create_directories(dir);
    fs::create_directories(tmp);
    fs::create_directories(planted);
    const char* oldTmp = std::getenv("TMPDIR");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned.
    const std::string savedTmp = oldTmp ? oldTmp : "";
    // Children inherit this, so the recordings' private folders land in a directory that starts
    // empty. In the usual temporary directory the fixture's own folder, whose name also begins
    // with "talvorinda-video-", would be counted too.
    setenv("TMPDIR", tmp.c_str(), 1);
    const std::vector<std::string> endless = {"--size", "64x40", "-e", "frames 2000000"};
    const auto startRecording = [&](const std::string& name) {
        std::vector<std::string> args = {"--video", (dir / name).string()};
        args.insert(args.end(), endless.begin(), endless.end());
        // Each recording gets its own output files, since two of them run at once.
        return start(args, dir_ / (name + ".out"), dir_ / (name + ".err"));
    };
    // Until it has made both its temporary and its folder.
    const auto awaitFiles = [&](std::size_t temporaries, std::size_t folders) {
        // Gives up after 400 * 50 ms, about 20 s.
        for (int i = 0; i < 400; ++i) {
            if (namesIn(dir, ".").size() >= temporaries &&
                namesIn(tmp, "talvorinda-video-").size() >= folders)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    const pid_t live = startRecording("live.mp4");
    ASSERT_TRUE(awaitFiles(1, 1));
    // Taken before the second recording starts, so these names belong to the live one alone. They
    // are what has to remain at the end.
    const std::set<std::string> liveFiles = namesIn(dir, "."),
                                liveFolders = namesIn(tmp, "talvorinda-");
    const pid_t killed = startRecording("killed.mp4");
    ASSERT_TRUE(awaitFiles(2, 2));
    kill(killed, SIGKILL);
    // Waiting here ensures the killed process is really gone before the next recording looks for
    // leftovers.
    waitpid(killed, nullptr, 0);

    // Planted where the old code put its folder: the process id is known before it runs.
    const pid_t next = fork();
    ASSERT_GE(next, 0);
    // fork and exec are used instead of start() because exec keeps the process id: getpid() in the
    // child is already the id the runner will have, so the link can be planted under it.
    if (next == 0) {
        fs::create_directory_symlink(planted,
                                     tmp / ("talvorinda-video-" + std::to_string(getpid())));
        std::vector<std::string> all = {TALVORINDA_RUNNER, "--video", (dir / "next.mp4").string(),
                                        "--size",          "64x40",   "-e",
                                        "frames 2"};
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit leaves without running the test program's exit
        // handlers in the child, and 127 fails the parent's status check.
        _exit(127);
    }
    int status = 0;
    waitpid(next, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::is_empty(planted)) << "the planted link was followed";
    EXPECT_TRUE(fs::exists(dir / "next.mp4"));
    EXPECT_EQ(namesIn(dir, "."), liveFiles)
        << "the killed one's temporary goes, the live one's stays";
    // With one live folder the count must be 2: that folder and the planted link. A third would be
    // the killed recording's or one that the finished recording left behind.
    EXPECT_EQ(namesIn(tmp, "talvorinda-video-").size(), liveFolders.size() + 1)
        << "the live one's folder and the planted link stay, the killed one's goes";
    for (const std::string& folder : liveFolders) EXPECT_TRUE(fs::is_directory(tmp / folder));

    // What this kill leaves lies under dir_, so the suite's teardown removes it.
    kill(live, SIGKILL);
    waitpid(live, nullptr, 0);
    if (oldTmp)
        setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(VideoLinking, OnlyTheRunnerLinksFfmpeg) {
    for (const std::string& binary :
         {std::string(TALVORINDA_LIBRARY), std::string(TALVORINDA_RUNNER)}) {
        // The dynamic section's NEEDED entries name only direct dependencies, so a library pulled
        // in by another library is not counted. The quotes allow spaces in the path.
        FILE* pipe = popen(("readelf -d '" + binary + "'").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string needed;
        char line[512];
        while (fgets(line, sizeof line, pipe))
            if (std::strstr(line, "NEEDED")) needed += line;
        ASSERT_EQ(pclose(pipe), 0) << binary;
        // Without this check, a binary with no entries read would pass as one that does not link
        // FFmpeg.
        ASSERT_FALSE(needed.empty()) << binary;
        const bool linksFfmpeg = needed.find("libavcodec") != std::string::npos;
        // Works both ways: the runner must list libavcodec and the library must not.
        EXPECT_EQ(linksFfmpeg, binary == TALVORINDA_RUNNER) << binary << ":\n" << needed;
    }
}

}  // namespace
