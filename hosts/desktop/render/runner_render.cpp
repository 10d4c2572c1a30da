// The runner with the renderer built in: `shot FILE` draws the current frame in a headless GL
// context, `--pages` renders every screen, and `--frame-times FILE` draws every frame and times it.
#include <unistd.h>

#include <iostream>

#include "hosts/desktop/render/headless_screen.h"
#include "hosts/desktop/frame_times.h"
#include "hosts/desktop/render/page_renders.h"
#include "hosts/desktop/runner_extensions.h"

namespace talvorinda::runner {

struct RunnerExtensions::State {
    PageRenderOptions pages;
    bool pagesAsked = false;
    std::unique_ptr<HeadlessScreen> screen;
    std::unique_ptr<FrameTimes> frameTimes;
};

RunnerExtensions::RunnerExtensions() : state_(std::make_unique<State>()) {}
RunnerExtensions::~RunnerExtensions() = default;

bool RunnerExtensions::takesOption(const std::string& option) const {
    return option == "--pages" || option == "--sizes" || option == "--langs" || option == "--at" ||
           option == "--frame-times";
}

bool RunnerExtensions::setOption(const std::string& option, const std::string& value, std::string& error) {
    PageRenderOptions& pages = state_->pages;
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
        state_->frameTimes = FrameTimes::open(value, error);
        return state_->frameTimes != nullptr;
    }
    error = "unknown option " + option;
    return false;
}

bool RunnerExtensions::handlesRun() const { return state_->pagesAsked; }

int RunnerExtensions::run(const SessionOptions& options) {
    return renderPages(state_->pages, options, std::cout, isatty(STDOUT_FILENO) == 1);
}

void RunnerExtensions::attach(Session& session) {
    state_->screen = HeadlessScreen::open(session.options().width, session.options().height);
    if (!state_->screen) return;  // `shot` then says there is no renderer
    HeadlessScreen* screen = state_->screen.get();
    session.setFrameCapture([screen](const std::string& file, std::string& error) { return screen->shot(file, error); });
    session.setSurface(screen);
    if (FrameTimes* times = state_->frameTimes.get())
        session.setFrameStep([screen, times](double seconds) {
            // Drawn as a phone draws; the clock stays the runner's fixed one.
            screen->makeCurrent();
            times->frame(seconds, true);
            screen->release();
        });
}

void RunnerExtensions::detach(Session& session) {
    session.setFrameCapture(nullptr);
    session.setSurface(nullptr);
    session.setFrameStep(nullptr);
    state_->screen.reset();
}

}  // namespace talvorinda::runner
