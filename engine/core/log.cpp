#include "engine/core/log.h"

#include <cstdio>
#include <mutex>

namespace eng {

namespace {
LogSink& currentSink() {
    static LogSink sink;
    return sink;
}
const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}
}  // namespace

// The host's audio thread may log too, so lines never interleave and the sink is never swapped
// while it writes.
std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

void logLine(LogLevel level, const std::string& message) {
    std::lock_guard lock(logMutex());
    if (currentSink()) {
        currentSink()(level, message);
        return;
    }
    std::fprintf(stderr, "[talvorinda %s] %s\n", levelName(level), message.c_str());
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(logMutex());
    LogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

}  // namespace eng
