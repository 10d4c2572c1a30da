#include "hosts/desktop/video/video_recording.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "app/screen_registry.h"
#include "app/talvorinda.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/event_log.h"
#include "engine/scene/director.h"
#include "hosts/desktop/output_file.h"
#include "hosts/desktop/owned_files.h"
#include "hosts/desktop/render/headless_screen.h"
#include "hosts/desktop/video/clock_text.h"
#include "hosts/desktop/video/mp4_writer.h"
#include "hosts/desktop/video/pending_file.h"
#include "screens/frame/story_page.h"

namespace talvorinda::video {

namespace {

constexpr int kSampleRate = 44100;
// The title is shown this long before the reader's tap.
constexpr double kTitleSeconds = 2;
constexpr double kTitleTurnSeconds = 1;  // the title's own page turn

struct RecordingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every frame: the picture the library drew, then the sound it mixed for that frame's time.
class Recording {
  public:
    Recording(Mp4Writer& writer, runner::HeadlessScreen& screen, const Mp4Settings& settings)
        : writer_(writer),
          screen_(screen),
          fps_(settings.fps),
          width_(settings.width),
          height_(settings.height) {}

    void frame() {
        std::string error;
        eng::Image picture = screen_.frame();
        // A script's `surface W H` may change the picture's size; the video keeps the one it began
        // with.
        if (picture.width != width_ || picture.height != height_)
            throw RecordingError("a video keeps its size: the surface became " +
                                 std::to_string(picture.width) + "x" +
                                 std::to_string(picture.height) + ", the video is " +
                                 std::to_string(width_) + "x" + std::to_string(height_));
        if (!writer_.addPicture(picture.rgba.data(), error)) throw RecordingError(error);
        // Each frame's share of the samples, the remainder carried, so the sound's length is exact.
        const long long end = (frames_ + 1) * kSampleRate / fps_;
        const int share = static_cast<int>(end - samples_);
        sound_.assign(static_cast<std::size_t>(share) * 2,
                      0);  // what the library does not fill stays silent
        talvorinda_audio_render(sound_.data(), share, kSampleRate);
        if (!writer_.addSound(sound_.data(), share, error)) throw RecordingError(error);
        samples_ = end;
        ++frames_;
    }

    long long frames() const { return frames_; }
    double seconds() const { return static_cast<double>(frames_) / fps_; }

  private:
    Mp4Writer& writer_;
    runner::HeadlessScreen& screen_;
    int fps_, width_, height_;
    long long frames_ = 0;
    long long samples_ = 0;
    std::vector<std::int16_t> sound_;
};

// The page on the screen, as the event log announces each change.
class PageWatch {
  public:
    PageWatch() {
        id_ = eng::EventLog::instance().subscribe([this](const nlohmann::json& e) {
            if (e.value("kind", std::string()) != "scene.replace") return;
            const std::string to = e.value("to", std::string());
            page_ = to.rfind("Scene", 0) == 0 ? std::atoi(to.c_str() + 5) : 0;
        });
    }
    ~PageWatch() { eng::EventLog::instance().unsubscribe(id_); }
    int page() const { return page_; }

  private:
    eng::EventLog::ListenerId id_ = 0;
    int page_ = 0;
};

class Progress {
  public:
    Progress(std::ostream& out, bool terminal, double estimate)
        : out_(out), terminal_(terminal), estimate_(estimate) {}

    // Called every frame; draws on a terminal twice a second and when the page changes, writes a
    // line a page otherwise.
    void at(int page, double seconds) {
        const bool newPage = page != page_;
        page_ = page;
        if (!terminal_) {
            if (newPage)
                out_ << where() << " at " << clockText(seconds) << of() << "\n" << std::flush;
            return;
        }
        if (!newPage && seconds - drawnAt_ < 0.5) return;
        drawnAt_ = seconds;
        const int width = 30;
        const int filled =
            estimate_ > 0 ? std::min(width, static_cast<int>(width * seconds / estimate_)) : 0;
        out_ << "\r[" << std::string(filled, '#') << std::string(width - filled, '.') << "] "
             << where() << "  " << clockText(seconds) << of() << "\x1b[K" << std::flush;
    }
    void end() {
        if (terminal_) out_ << "\n";
    }

  private:
    // A script's length is not known beforehand.
    std::string of() const {
        return estimate_ > 0 ? " of about " + clockText(estimate_) : std::string();
    }
    std::string where() const {
        return page_ == 0 ? std::string("title") : "page " + std::to_string(page_);
    }

    std::ostream& out_;
    bool terminal_;
    double estimate_;
    int page_ = -1;
    double drawnAt_ = -1;
};

double narrationSeconds(int page, int language) {
    return eng::AudioEngine::duration(narrationFile(page, language)).value_or(0);
}

double estimateSeconds(const VideoOptions& v) {
    double total = kTitleSeconds;
    for (int page = v.from; page <= v.to; ++page)
        total += std::max(narrationSeconds(page, v.language), 1.0) + v.readingTurn();
    return total;
}

// The title for a moment, the reader's tap, then the pages turning by themselves until page
// `to` has been read and its wait after the narration has passed (where it would have turned).
void readBook(runner::Session& session, const VideoOptions& v, Recording& recording,
              const PageWatch& pages) {
    session.wait(kTitleSeconds);
    const runner::SessionOptions& o = session.options();
    if (v.from == kFirstPage) {
        session.tap(o.width / 2.0f, o.height / 2.0f);  // on the picture, away from every button
    } else {
        // A reader cannot tap from the title to a later page; the same turn takes the video there.
        eng::Director::instance().replaceScene(
            buildScreen(v.from), eng::TransitionRequest::pageTurn(kTitleTurnSeconds, false));
    }
    eng::AudioEngine& audio = eng::AudioEngine::instance();
    const std::string lastNarration = narrationFile(v.to, v.language);
    const long long hold = std::lround(v.readingTurn() * v.fps);
    // A page that never turns would record for ever: give up well past the estimate.
    const double limit = 2 * estimateSeconds(v) + 60;
    long long quietSince = -1;
    bool lastPage = false;
    while (true) {
        session.frames(1);
        if (pages.page() > v.to) break;
        if (pages.page() == v.to) {
            // The last page waits as the others do, but the video ends instead of turning.
            if (!lastPage) talvorinda_set_auto_turn(0);
            lastPage = true;
            const bool reading = audio.musicState() == eng::MusicState::Playing &&
                                 audio.musicFile() == lastNarration;
            if (!reading && !eng::Director::instance().isChangingScene() && quietSince < 0)
                quietSince = recording.frames();
            if (quietSince >= 0 && recording.frames() - quietSince >= hold) break;
        }
        if (recording.seconds() > limit)
            throw RecordingError("page " + std::to_string(pages.page()) +
                                 " did not turn by itself; stopped at " +
                                 clockText(recording.seconds()));
    }
}

std::string megabytes(std::uintmax_t bytes) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << bytes / 1e6 << " MB";
    return text.str();
}

}  // namespace

int recordVideo(const VideoOptions& video, const runner::SessionOptions& sessionOptions,
                const std::vector<runner::Command>* script, std::ostream& out, std::ostream& err,
                bool terminal) {
    namespace fs = std::filesystem;
    auto fail = [&](int status, const std::string& message) {
        if (terminal) out << "\n";
        err << "talvorinda-run: " << message << "\n";
        return status;
    };
    std::string error;
    if (!checkVideoOptions(video, script != nullptr, error)) return fail(2, error);
    runner::SessionOptions options = sessionOptions;
    if (std::string note = evenSize(options.width, options.height); !note.empty())
        err << "talvorinda-run: " << note << "\n";
    options.frameSeconds = 1.0 / video.fps;

    PendingFile file;
    if (!file.start(video.output, error)) return fail(2, error);
    Mp4Settings settings{options.width, options.height, video.fps, kSampleRate};
    std::unique_ptr<Mp4Writer> writer = Mp4Writer::open(file.temporaryPath(), settings, error);
    if (!writer) return fail(2, error);

    // The title screen reads the language from the store: a store of its own keeps the reader's.
    std::unique_ptr<ScratchFolder> scratch = ScratchFolder::make("talvorinda-video", error);
    const fs::path store = scratch ? scratch->path() / "store.json" : fs::path();
    if (!scratch ||
        !writeFile(store, "{\"_IDIOMA\": " + std::to_string(video.language) + "}\n", error))
        return fail(1, error);
    options.storeFile = store.string();

    int status = 0;
    const auto started = std::chrono::steady_clock::now();
    double videoSeconds = 0;
    {
        PageWatch pages;
        runner::Session session(options);
        auto screen = runner::HeadlessScreen::open(options.width, options.height);
        if (!screen) return fail(2, "no GL context here, nothing can be drawn");
        // After the session's start, which begins as a fresh process with both options off.
        talvorinda_set_read_along(video.readAlong ? 1 : 0);
        talvorinda_set_auto_turn(script ? video.autoTurn.value_or(0) : video.readingTurn());
        runner::HeadlessScreen* shots = screen.get();
        session.setFrameCapture(
            [shots](const std::string& f, std::string& e) { return shots->shot(f, e); });
        session.setSurface(shots);
        Recording recording(*writer, *screen, settings);
        Progress progress(out, terminal, script ? 0 : estimateSeconds(video));
        session.setFrameObserver([&] {
            recording.frame();
            progress.at(pages.page(), recording.seconds());
        });
        try {
            recording.frame();  // the first picture, before any time passes
            if (script)
                runner::runScript(session, *script, out);
            else
                readBook(session, video, recording, pages);
            progress.end();
        } catch (const runner::ScriptError& e) {
            status = fail(2, std::string("script, ") + e.what());
        } catch (const RecordingError& e) {
            status = fail(1, e.what());
        }
        session.setFrameObserver(nullptr);
        session.setFrameCapture(nullptr);
        session.setSurface(nullptr);
        videoSeconds = recording.seconds();
    }
    scratch.reset();
    if (status != 0) return status;
    if (!writer->finish(error) || !file.commit(error)) return fail(1, error);
    writer.reset();
    std::error_code sizeError;
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    out << video.output << ": " << clockText(videoSeconds) << ", "
        << megabytes(fs::file_size(video.output, sizeError)) << " (" << options.width << "x"
        << options.height << ", " << video.fps << " fps, H.264 and AAC)\n";
    out << std::fixed << std::setprecision(2) << "recorded in " << clockText(took) << ", "
        << took / std::max(videoSeconds, 1e-9) << "x the video's duration\n";
    return 0;
}

}  // namespace talvorinda::video
