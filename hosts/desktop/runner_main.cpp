// talvorinda-run: the headless runner. Boots the real library as a host would, on a fixed 1/60 s
// clock, and runs a script of touches, waits, dumps and screenshots. See README.md for the
// options, the commands and the formats.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "app/talvorinda.h"
#include "engine/core/asset_path.h"
#include "engine/core/event_log.h"
#include "hosts/desktop/book_assets.h"
#include "hosts/desktop/output_file.h"
#include "hosts/desktop/reading_flags.h"
#include "hosts/desktop/runner_extensions.h"
#include "hosts/desktop/script/script.h"
#include "hosts/desktop/window_size.h"

namespace {

constexpr const char* kUsage =
    "usage: talvorinda-run [--size WxH] [--store FILE] [--assets DIR] [--events FILE|-]\n"
    "                      [--read-along] [--auto-turn SECONDS] [--frame-times FILE]\n"
    "                      (--script FILE | -e 'cmd; cmd' | --pages DIR [--sizes WxH,...] [--langs "
    "en,es] [--at S])\n"
    "       talvorinda-run --video FILE.mp4 [--size WxH] [--lang en|es] [--fps 30|60] "
    "[--read-along]\n"
    "                      [--auto-turn SECONDS] [--from N] [--to M] [--script FILE | -e 'cmd; "
    "cmd']\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "talvorinda-run: %s\n", message.c_str());
    return 2;
}

// The error first, where it is seen, then what the runner takes.
int failWithUsage(const std::string& message) {
    fail(message);
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    talvorinda::runner::SessionOptions options;
    std::string eventsFile, scriptFile, inlineScript;
    bool scriptGiven = false;
    talvorinda::runner::RunnerExtensions extensions;
    bool readAlong = false;
    double autoTurn = 0;
    bool autoTurnGiven = false;  // a video turns by itself unless told otherwise
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string> v;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--read-along") {
            readAlong = true;
        } else if (arg == "--auto-turn") {
            if (!(v = value()) || !talvorinda::parseAutoTurn(*v, autoTurn))
                return fail(talvorinda::kAutoTurnUsage);
            autoTurnGiven = true;
        } else if (extensions.takesOption(arg)) {
            if (!(v = value())) return fail(arg + " needs a value");
            if (std::string error; !extensions.setOption(arg, *v, error)) return fail(error);
        } else if (arg == "--size" || arg == "--store" || arg == "--assets" || arg == "--events" ||
                   arg == "--script" || arg == "-e") {
            if (!(v = value())) return fail(arg + " needs a value");
            if (arg == "--size" && !talvorinda::parseWindowSize(*v, options.width, options.height))
                return fail("--size takes WxH, each side from 1 to " +
                            std::to_string(talvorinda::kMaxWindowSide) + ", for example 1280x800");
            if (arg == "--store") options.storeFile = *v;
            if (arg == "--assets") options.assets = *v;
            if (arg == "--events") eventsFile = *v;
            if (arg == "--script") scriptFile = *v;
            if (arg == "-e") inlineScript = *v;
            scriptGiven = scriptGiven || arg == "--script" || arg == "-e";
        } else {
            return failWithUsage("unknown option '" + arg + "'");
        }
    }

    // Running nothing is no success: say what the runner needs.
    if (!scriptGiven && !extensions.handlesRun())
        return failWithUsage("nothing to run: give --script FILE or -e 'commands'");
    // The library's own default when no --assets was given.
    talvorinda_set_asset_root(options.assets.c_str());
    if (std::string problem = talvorinda::bookAssetsProblem(eng::assetRoot()); !problem.empty())
        return fail(problem);
    std::string scriptText = inlineScript;
    if (!scriptFile.empty()) {
        // A folder opens as a stream that reads nothing; pipes (--script <(...)) must still work.
        std::error_code error;
        if (std::filesystem::is_directory(scriptFile, error))
            return fail("the script '" + scriptFile + "' is a folder, not a file");
        std::ifstream in(scriptFile, std::ios::binary);
        if (!in)
            return fail("cannot read the script '" + scriptFile + "': " + std::strerror(errno));
        std::stringstream all;
        if (!(all << in.rdbuf()) && in.peek() != std::char_traits<char>::eof())
            return fail("cannot read the script '" + scriptFile + "'");
        scriptText = all.str();
    }
    std::vector<talvorinda::runner::Command> commands;
    try {
        commands = talvorinda::runner::parseScript(scriptText);
    } catch (const talvorinda::runner::ScriptError& e) {
        return fail((scriptFile.empty() ? std::string("-e") : scriptFile) + ", " + e.what());
    }

    talvorinda::OutputFile eventsOut;
    if (std::string error;
        !eventsFile.empty() && eventsFile != "-" && !eventsOut.open(eventsFile, error))
        return fail("events: " + error);
    int listener = 0;
    if (!eventsFile.empty())
        listener = eng::EventLog::instance().subscribe([&eventsOut](const nlohmann::json& e) {
            if (eventsOut.isOpen()) {
                eventsOut.write(e.dump() + "\n");
                eventsOut.flush();
            } else {
                std::cout << e.dump() << "\n" << std::flush;
            }
        });

    int status = 0;
    if (extensions.handlesRun()) {
        const bool scripted = !scriptFile.empty() || !inlineScript.empty();
        extensions.setReading(readAlong,
                              autoTurnGiven ? std::optional<double>(autoTurn) : std::nullopt);
        status = extensions.run(options, scripted ? &commands : nullptr);
    } else {
        // A script's events go straight to --events; a long run must not hold them all in memory.
        options.keepEvents = false;
        talvorinda::runner::Session session(options);
        // After the session's start, which begins as a fresh process with both options off.
        talvorinda_set_read_along(readAlong ? 1 : 0);
        talvorinda_set_auto_turn(autoTurn);
        extensions.attach(session);
        try {
            talvorinda::runner::runScript(session, commands, std::cout);
        } catch (const talvorinda::runner::ScriptError& e) {
            status = fail((scriptFile.empty() ? std::string("-e") : scriptFile) + ", " + e.what());
        }
        extensions.detach(session);
    }
    if (listener) eng::EventLog::instance().unsubscribe(listener);
    // A full disk must not pass for a finished run: every output is checked as it closes.
    const auto outputFailed = [&status](const std::string& error) {
        fail(error);
        if (status == 0) status = 2;
    };
    std::string error;
    if (eventsOut.isOpen() && !eventsOut.close(error)) outputFailed("events: " + error);
    if (!extensions.closeOutputs(error)) outputFailed(error);
    if (!std::cout.flush()) outputFailed("cannot write to standard output");
    return status;
}
