// What every harness needs: a private scratch folder (in memory when /dev/shm exists), a way to
// put the input in a file there, and silence from the engine's log, whose lines would only slow
// the run. A harness calls fuzzFail to report a broken promise: it aborts, so libFuzzer keeps the
// input as a finding.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"

namespace fuzzing {

inline const std::string& scratch() {
    // Never destroyed, so that the exit handler that removes the folder can still name it.
    static const std::string* dir = [] {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                              std::string("/talvorinda-fuzz.XXXXXX");
        if (!mkdtemp(pattern.data())) std::abort();
        eng::setLogSink([](eng::LogLevel, const std::string&) {});
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch(), ignored);
        });
        return new std::string(pattern);
    }();
    return *dir;
}

inline std::string writeInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string file = scratch() + "/" + name;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

[[noreturn]] inline void fuzzFail(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

}  // namespace fuzzing
