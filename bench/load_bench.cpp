// The load time of the shared library, in fresh processes: see load.cmake.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What the phone's Java looks up: the load entry at load time, each native at its first call.
constexpr const char* kEntries[] = {
    "JNI_OnLoad",
    "Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeSetPaths",
    "Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeInit",
    "Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeSurfaceChanged",
    "Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeRender",
    "Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeSecondsToNextFrame",
    "Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeTouchesBegin",
    "Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeTouchesMove",
    "Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeTouchesEnd",
    "Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeTouchesCancel",
    "Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeOnPause",
    "Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeOnResume",
    "Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeAudioRender",
    "Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeSetReadAlong",
    "Java_com_tovimeko_talvorinda_TalvorindaRenderer_nativeSetAutoTurn",
};

// One load in a child process, so that every run starts from nothing; microseconds, or -1.
double loadOnce(const char* library) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    // The parent never loads the library itself, so no child inherits it already mapped.
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        // RTLD_NOW resolves the undefined functions inside this call, so that cost is timed, and
        // one that can't be resolved fails the load here.
        void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        bool found = handle != nullptr;
        // The && stops the lookups at the first failure, so dlsym is not called with a null
        // handle.
        for (const char* name : kEntries) found = found && dlsym(handle, name) != nullptr;
        double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        if (!found) us = -1;
        ssize_t written = write(fds[1], &us, sizeof us);
        _exit(written == sizeof us ? 0 : 1);  // no destructors: only the load is measured
    }
    // The parent must drop its own write end: otherwise, if the child died before writing, the
    // read below would wait forever instead of seeing end of file.
    close(fds[1]);
    double us = -1;
    if (child < 0 || read(fds[0], &us, sizeof us) != sizeof us) us = -1;
    close(fds[0]);
    // Reaping here leaves no zombies behind and keeps the loads one after another, not
    // overlapping.
    if (child > 0) waitpid(child, nullptr, 0);
    return us;
}

}  // namespace

int main(int argc, char** argv) {
    const char* library = argc > 1 ? argv[1] : TALVORINDA_LIBRARY;
    // atoi gives 0 for text that is no number; raising that to 1 keeps times from being empty when
    // it is indexed below.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 300;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double us = loadOnce(library);
        if (us < 0) {
            std::fprintf(stderr, "load_bench: %s: cannot load it or find its entries\n", library);
            return 1;
        }
        times.push_back(us);
    }
    std::sort(times.begin(), times.end());
    // With 300 sorted runs the median is times[150], the upper of the middle two, and the 90th
    // percentile is times[270]; with one run all three figures are times[0].
    std::printf("%s: %d loads, median %.0f us, fastest %.0f us, 90th percentile %.0f us\n", library,
                runs, times[times.size() / 2], times.front(), times[times.size() * 9 / 10]);
    return 0;
}
