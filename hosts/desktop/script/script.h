// The runner's script language: one command a line (or separated by ';'), '#' starts a comment.
//   tap X Y | down ID X Y | move ID X Y | up ID X Y     touches, layer points from the lower left
//   wait SECONDS | frames N                             advance the 1/60 s clock
//   open N                                              show screen N at once (0 title, 1..28)
//   dump [FILE]                                         the scene dump (stdout without FILE)
//   shot FILE                                           the current frame as a PNG
//   captions [FILE]                                     every page's captions as JSON
//   background | foreground | surface W H | quit
// A word in double quotes may hold blanks, ';' and '#' (\" and \\ for a quote and a backslash):
// shot "my folder/a.png". Numbers are checked against their range before they are converted.
// A bad command or argument stops the run with a message naming the line.
#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/desktop/script/session.h"

namespace talvorinda::runner {

struct ScriptError : std::runtime_error {
    ScriptError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), line(line) {}
    int line;
};

struct Command {
    int line = 0;
    std::string name;
    std::vector<std::string> args;
};

// Parses a whole script; throws ScriptError on an unknown command or wrong arguments.
std::vector<Command> parseScript(const std::string& text);

// Runs the commands on the session, writing dumps without a file to `out`. Returns false when a
// `quit` ended the script early (still a success).
bool runScript(Session& session, const std::vector<Command>& commands, std::ostream& out);

// Every page's captions, {"1": {"en": ..., "es": ...}, ...}.
nlohmann::json captionsJson();
// The files each screen asks for as it is built, in either language, in the order first asked:
// {"0": ["menu/fondo.png", ...], ..., "28": [...]}. The screens are built unseen, as the look
// ahead builds them, so nothing is played or called and the flags stay as they were.
nlohmann::json filesJson();

}  // namespace talvorinda::runner
