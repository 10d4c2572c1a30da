// The runner with the renderer built in: `shot FILE` draws the current frame in a headless GL
// context, `--pages` renders every screen, `--video` records the book, and `--frame-times FILE`
// draws every frame and times it.
#include <unistd.h>

#include <iostream>

#include "hosts/desktop/frame_times.h"
#include "hosts/desktop/render/headless_screen.h"
#include "hosts/desktop/render/page_renders.h"
#include "hosts/desktop/runner_extensions.h"
#include "hosts/desktop/video/video_recording.h"

namespace talvorinda::runner {

// What the options collect and what a scripted run builds from them. It is defined here, behind
// the header's forward declaration, so the header names no renderer or video type.
struct RunnerExtensions::State {
    PageRenderOptions pages;
    bool pagesAsked = false;
    video::VideoOptions video;
    bool videoOnly = false;  // a video option was given, so --video must be too
    std::unique_ptr<HeadlessScreen> screen;
    std::unique_ptr<FrameTimes> frameTimes;
};

RunnerExtensions::RunnerExtensions() : state_(std::make_unique<State>()) {}
RunnerExtensions::~RunnerExtensions() = default;

// The caller takes a value for each option accepted here and passes both to setOption, so a name
// added here needs a branch there too, or it ends as "unknown option".
bool RunnerExtensions::takesOption(const std::string& option) const {
    return option == "--pages" || option == "--sizes" || option == "--langs" || option == "--at" ||
           option == "--frame-times" || video::takesVideoValue(option);
}

void RunnerExtensions::setReading(bool readAlong, std::optional<double> autoTurn) {
    state_->video.readAlong = readAlong;
    state_->video.autoTurn = autoTurn;
}

bool RunnerExtensions::setOption(const std::string& option, const std::string& value,
                                 std::string& error) {
    PageRenderOptions& pages = state_->pages;
    if (video::takesVideoValue(option)) {
        // Remembered so that a video option such as --fps without --video still makes handlesRun
        // true; run then asks for --video instead of the caller saying there is nothing to run.
        if (option != "--video") state_->videoOnly = true;
        return video::setVideoOption(state_->video, option, value, error);
    }
    if (option == "--pages") {
        if (value.empty()) {
            error = "--pages needs a folder";
            return false;
        }
        pages.directory = value;
        state_->pagesAsked = true;
        return true;
    }
    if (option == "--sizes") return parseSizes(value, pages.sizes, error);
    if (option == "--langs") return parseLanguages(value, pages.languages, error);
    if (option == "--at") return parseSeconds(value, pages.at, error);
    if (option == "--frame-times") {
        // Opened while the options are still being read, so a failure here stops the runner before
        // a session exists or a frame is drawn.
        state_->frameTimes = FrameTimes::open(value, error);
        return state_->frameTimes != nullptr;
    }
    error = "unknown option " + option;
    return false;
}

bool RunnerExtensions::handlesRun() const {
    return state_->pagesAsked || !state_->video.output.empty() || state_->videoOnly;
}

// The caller comes here only when handlesRun is true, so once --pages is ruled out, an empty video
// output means that some other video option was given alone. Both refusals return 2 before
// anything is drawn.
int RunnerExtensions::run(const SessionOptions& options, const std::vector<Command>* script) {
    const bool terminal = isatty(STDOUT_FILENO) == 1;
    if (state_->pagesAsked && !state_->video.output.empty()) {
        std::cerr << "talvorinda-run: --pages and --video are two runs of their own; give one\n";
        return 2;
    }
    if (state_->pagesAsked) return renderPages(state_->pages, options, std::cout, terminal);
    if (state_->video.output.empty()) {
        std::cerr << "talvorinda-run: the video's options need --video FILE.mp4\n";
        return 2;
    }
    return video::recordVideo(state_->video, options, script, std::cout, std::cerr, terminal);
}

// Called after the session's start and before its script. The hooks installed below hold a plain
// pointer to the screen that state_ owns, so detach has to run before that screen or this object
// goes away.
void RunnerExtensions::attach(Session& session) {
    state_->screen = HeadlessScreen::open(session.options().width, session.options().height);
    if (!state_->screen) return;  // `shot` then says there is no renderer
    HeadlessScreen* screen = state_->screen.get();
    session.setFrameCapture([screen](const std::string& file, std::string& error) {
        return screen->shot(file, error);
    });
    session.setSurface(screen);
    if (FrameTimes* times = state_->frameTimes.get())
        session.setFrameStep([screen, times](double seconds) {
            // Drawn as a phone draws; the clock stays the runner's fixed one.
            screen->makeCurrent();
            // GL calls need a context that is current on the calling thread, so the frame is drawn
            // and timed between makeCurrent and release.
            times->frame(seconds, true);
            screen->release();
        });
}

// True as well when --frame-times was not given, since there is then nothing to close.
bool RunnerExtensions::closeOutputs(std::string& error) {
    return !state_->frameTimes || state_->frameTimes->close(error);
}

// The hooks go first because they point to the screen, which is destroyed last. frameTimes stays
// open: the caller closes it later through closeOutputs, where a failed write can still change the
// exit status.
void RunnerExtensions::detach(Session& session) {
    session.setFrameCapture(nullptr);
    session.setSurface(nullptr);
    session.setFrameStep(nullptr);
    state_->screen.reset();
}

}  // namespace talvorinda::runner
