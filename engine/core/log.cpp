#include "engine/core/log.h"

#include <cstdio>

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

void logLine(LogLevel level, const std::string& message) {
    if (currentSink()) {
        currentSink()(level, message);
        return;
    }
    std::fprintf(stderr, "[talvorinda %s] %s\n", levelName(level), message.c_str());
}

LogSink setLogSink(LogSink sink) {
    LogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

}  // namespace eng
