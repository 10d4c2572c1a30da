#include "engine/core/log.h"

#include <cstdio>
#ifdef __ANDROID__
#include <android/log.h>
#endif
#include <mutex>

namespace eng {

namespace {
std::string& logName() {
    static std::string name = "eng";
    return name;
}
LogSink& currentSink() {
    static LogSink sink;
    return sink;
}
[[maybe_unused]] const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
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
#ifdef __ANDROID__
    // A phone discards standard error; its system log is where a maker looks.
    int priority = level == LogLevel::Error     ? ANDROID_LOG_ERROR
                   : level == LogLevel::Warning ? ANDROID_LOG_WARN
                                                : ANDROID_LOG_INFO;
    __android_log_write(priority, logName().c_str(), message.c_str());
#else
    std::fprintf(stderr, "[%s %s] %s\n", logName().c_str(), levelName(level), message.c_str());
#endif
}

void setLogName(const std::string& name) {
    std::lock_guard lock(logMutex());
    logName() = name;
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(logMutex());
    LogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

}  // namespace eng
