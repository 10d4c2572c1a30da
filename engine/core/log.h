// One readable line per problem, naming the file or call it concerns. Goes to stderr, or to the
// sink a host installs (Android's log, a test's capture).
#pragma once

#include <functional>
#include <string>

namespace eng {

enum class LogLevel { Info, Warning, Error };

void logLine(LogLevel level, const std::string& message);
inline void logWarning(const std::string& message) { logLine(LogLevel::Warning, message); }
inline void logError(const std::string& message) { logLine(LogLevel::Error, message); }
inline void logInfo(const std::string& message) { logLine(LogLevel::Info, message); }

using LogSink = std::function<void(LogLevel, const std::string&)>;
// Replaces the sink; an empty sink restores stderr. Returns the previous one.
LogSink setLogSink(LogSink sink);
// The name that marks the lines written without a sink ("[name warning] ...", or the system log's
// tag on Android); the application sets its own at start.
void setLogName(const std::string& name);

}  // namespace eng
