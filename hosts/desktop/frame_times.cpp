/*
 * Runs the library's frame step between two readings of a steady clock and logs the elapsed time
 * through an OutputFile, whose write failures surface at close.
 */
#include "hosts/desktop/frame_times.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdio>

#include "app/talvorinda.h"
#include "engine/scene/director.h"

namespace talvorinda {

std::unique_ptr<FrameTimes> FrameTimes::open(const std::string& file, std::string& error) {
    auto times = std::unique_ptr<FrameTimes>(new FrameTimes());
    if (!times->out_.open(file, error)) {
        error = "frame times: " + error;
        return nullptr;
    }
    return times;
}

int FrameTimes::frame(double seconds, bool drawsEveryFrame) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const int changed = talvorinda_frame(seconds);
    const bool drawn = drawsEveryFrame || changed != 0;
    // GL may only queue its commands, so without this wait the time would leave out drawing still
    // pending.
    if (drawn) glFinish();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!drawn) return changed;
    // Both are read after the step, so the line describes the state that frame left.
    const eng::Director& director = eng::Director::instance();
    const eng::Scene* scene = director.runningScene();
    char line[160];
    std::snprintf(line, sizeof line, "%lld %s %.3f\n", director.frameCount(),
                  scene ? scene->screenName().c_str() : "-", ms);
    out_.write(line);
    return changed;
}

}  // namespace talvorinda
