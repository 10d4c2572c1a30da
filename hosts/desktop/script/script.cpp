/*
 * Reads the runner's script language and plays it on a session. parseScript cuts each line into
 * statements, looks their names up in a table and checks the count and range of their arguments,
 * so a malformed script throws ScriptError with its line number before its first command runs.
 * runScript then takes the commands in order and either calls the session or writes JSON. A
 * Command keeps its arguments as text and they are converted again when it runs, so the limits in
 * checkArguments and in runScript have to stay equal.
 */
#include "hosts/desktop/script/script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>

#include "app/screen_registry.h"
#include "book/flags.h"
#include "engine/core/asset_arrivals.h"
#include "engine/core/ref.h"
#include "engine/core/unseen_build.h"
#include "hosts/desktop/output_file.h"
#include "hosts/desktop/window_size.h"

namespace talvorinda::runner {

namespace {

// Both bounds are inclusive. {0, 1} is a command with an optional output file, as in dump.
struct Signature {
    std::size_t minArgs;
    std::size_t maxArgs;
};

// A new command needs an entry here, a branch in checkArguments if it takes numbers, and a branch
// in runScript, without which it would parse and then do nothing.
const std::map<std::string, Signature>& commands() {
    static const std::map<std::string, Signature> table = {
        {"tap", {2, 2}},     {"down", {3, 3}},     {"move", {3, 3}},       {"up", {3, 3}},
        {"wait", {1, 1}},    {"frames", {1, 1}},   {"open", {1, 1}},       {"dump", {0, 1}},
        {"shot", {1, 1}},    {"captions", {0, 1}}, {"background", {0, 0}}, {"foreground", {0, 0}},
        {"surface", {2, 2}}, {"quit", {0, 0}},     {"files", {0, 1}},
    };
    return table;
}

// A word as an error message may show it: printable ASCII as it is, other bytes as \xNN, and
// long words cut, so that a binary file given as a script gives a readable message.
std::string shown(const std::string& word) {
    // Counts bytes of the word, not characters of the result. An escaped byte takes four
    // characters, so the longest result is 40 * 4 plus the dots and two quotes, 165 characters.
    constexpr std::size_t kLongest = 40;
    std::string out;
    for (std::size_t i = 0; i < word.size() && i < kLongest; ++i) {
        // Without the cast a byte such as 0xc3 could be negative as a char, and %02x would print
        // it as ffffffc3.
        const auto c = static_cast<unsigned char>(word[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            // A backslash, an x, two digits and the closing zero.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    if (word.size() > kLongest) out += "...";
    return "'" + out + "'";
}

// The whole word as a decimal number, as std::from_chars reads one: no blanks, '+' or hex.
bool wholeNumber(const std::string& s, double& value) {
#if defined(__cpp_lib_to_chars)
    auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars stops at the first character it cannot use and still reports success, so "12px"
    // is refused only because end is not the end of the word.
    return err == std::errc() && end == s.data() + s.size();
#else
    // The browser build's C++ library has no floating-point from_chars; strtod (the "C" locale,
    // never changed here) reads the same words once those it would take besides are refused.
    const std::size_t digits = !s.empty() && s[0] == '-' ? 1 : 0;
    // strtod would skip a leading blank, accept "+5" and read "0x10" as 16. The size test refuses
    // an empty word and a lone "-".
    if (s.size() <= digits || s[digits] == '+' || s[digits] == '-' ||
        std::isspace(static_cast<unsigned char>(s[digits])) ||
        (s.size() > digits + 1 && s[digits] == '0' &&
         (s[digits + 1] == 'x' || s[digits + 1] == 'X')))
        return false;
    char* end = nullptr;
    // strtod sets errno when a value is out of range but does not clear it on success, so an
    // earlier ERANGE would make a good number fail.
    errno = 0;
    value = std::strtod(s.c_str(), &end);
    return errno != ERANGE && end == s.c_str() + s.size();
#endif
}

// Parsed as a double and checked against [min, max] before anything converts it.
double number(const Command& c, std::size_t i, double min, double max) {
    const std::string& s = c.args[i];
    double value = 0;
    // "nan" and "inf" are words that wholeNumber accepts. NaN would also slip through the range
    // test below, since both of its comparisons are false.
    if (!wholeNumber(s, value) || !std::isfinite(value))
        throw ScriptError(c.line, "'" + c.name + "': " + shown(s) + " is not a number");
    if (value < min || value > max) {
        char range[64];
        // The widest limits in use, those of coordinate, give "from -1000000 to 1000000", 24
        // characters.
        std::snprintf(range, sizeof range, "from %.0f to %.0f", min, max);
        throw ScriptError(c.line, "'" + c.name + "': " + shown(s) + " must be " + range);
    }
    return value;
}

// Touch coordinates: far beyond any window, yet well inside what a float holds.
constexpr double kFarthest = 1e6;

// Near 1e6 neighbouring floats are 1/16 apart, so the cast still keeps some of the fraction.
float coordinate(const Command& c, std::size_t i) {
    return static_cast<float>(number(c, i, -kFarthest, kFarthest));
}

int integer(const Command& c, std::size_t i, int min, int max) {
    const std::string& s = c.args[i];
    double value = 0;
    // Written as "not inside" so that NaN fails as well. The test is on the value, not the
    // spelling: "5.0" and "1e3" pass, "2.5" does not. Only a value already within int's limits
    // reaches the cast.
    if (!wholeNumber(s, value) || !(value >= min && value <= max) || value != std::trunc(value))
        throw ScriptError(c.line, "'" + c.name + "': " + shown(s) +
                                      " must be a whole number from " + std::to_string(min) +
                                      " to " + std::to_string(max));
    return static_cast<int>(value);
}

// Called for its exceptions; the converted values are dropped. The limits of wait and frames are
// the same length of time: 36000 seconds at 60 frames a second are 2160000 frames. Commands not
// named here take no numbers.
void checkArguments(const Command& c) {
    if (c.name == "tap") {
        coordinate(c, 0);
        coordinate(c, 1);
    } else if (c.name == "down" || c.name == "move" || c.name == "up") {
        integer(c, 0, 0, 1000);
        coordinate(c, 1);
        coordinate(c, 2);
    } else if (c.name == "wait")
        number(c, 0, 0, 36000);
    else if (c.name == "frames")
        integer(c, 0, 0, 2160000);
    else if (c.name == "open")
        integer(c, 0, 0, kLastPage);
    else if (c.name == "surface") {
        integer(c, 0, 1, kMaxWindowSide);
        integer(c, 1, 1, kMaxWindowSide);
    }
}

// Without a file name the JSON goes out as one compact line, flushed so that a program reading the
// pipe has it before the next command runs. In a file it is indented by two spaces.
void writeJson(const nlohmann::json& j, const Command& c, std::ostream& out) {
    if (c.args.empty()) {
        out << j.dump() << "\n";
        out.flush();
        return;
    }
    std::string error;
    if (!writeFile(c.args[0], j.dump(2) + "\n", error))
        throw ScriptError(c.line, "'" + c.name + "': " + error);
}

// Splits one line into statements of words. Outside double quotes a blank separates words, ';'
// ends a statement and '#' the line; inside them every character is part of the word, and \" and
// \\ stand for a quote and a backslash.
std::vector<std::vector<std::string>> statementsOf(const std::string& line, int number) {
    // Starts with one empty statement so that back() is valid from the first word. Empty
    // statements, from a blank line or a closing ';', are left in for parseScript to skip. For
    // example, tap 10 20; dump "my file.json" gives two statements, of three words and two.
    std::vector<std::vector<std::string>> statements(1);
    std::string word;
    // inWord is kept apart from the text of the word so that "" still counts as an argument, an
    // empty one.
    bool inWord = false, quoted = false;
    const auto endWord = [&] {
        if (inWord) statements.back().push_back(std::move(word));
        word.clear();
        inWord = false;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A backslash before any other character stays as it is, so "a\b" keeps its backslash.
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
                word += line[++i];
            else if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            // A quote may open inside a word and does not end it: ab"c d" is the single word abc
            // d.
            quoted = inWord = true;
        } else if (c == '#') {
            break;
        } else if (c == ';') {
            endWord();
            statements.emplace_back();
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
            // Counting '\r' as a blank lets a script with CRLF line ends read the same as one
            // without.
            endWord();
        } else {
            word += c;
            inWord = true;
        }
    }
    // Each line is split by itself, so a quoted word cannot run on to the next line.
    if (quoted) throw ScriptError(number, "a quote is not closed");
    endWord();
    return statements;
}

}  // namespace

std::vector<Command> parseScript(const std::string& text) {
    std::vector<Command> parsed;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so the number in an error matches the line in an
        // editor. Statements joined by ';' share one number.
        ++number;
        for (std::vector<std::string>& words : statementsOf(line, number)) {
            if (words.empty()) continue;
            Command c;
            c.line = number;
            c.name = std::move(words.front());
            c.args.assign(std::make_move_iterator(words.begin() + 1),
                          std::make_move_iterator(words.end()));
            auto it = commands().find(c.name);
            if (it == commands().end())
                throw ScriptError(number, "unknown command " + shown(c.name));
            if (c.args.size() < it->second.minArgs || c.args.size() > it->second.maxArgs)
                throw ScriptError(number, "'" + c.name + "' takes " +
                                              std::to_string(it->second.minArgs) +
                                              (it->second.maxArgs != it->second.minArgs
                                                   ? " or " + std::to_string(it->second.maxArgs)
                                                   : "") +
                                              " argument(s), got " + std::to_string(c.args.size()));
            checkArguments(c);
            parsed.push_back(std::move(c));
        }
    }
    return parsed;
}

// The keys are page numbers as text and sort as text, so "10" comes before "2" in the output.
nlohmann::json captionsJson() {
    nlohmann::json j = nlohmann::json::object();
    for (int page = kFirstPage; page <= kLastPage; ++page) {
        PageCaptions c = captionsOf(page);
        j[std::to_string(page)] = {{"en", c.english}, {"es", c.spanish}};
    }
    return j;
}

// Finds the files by building every screen, the title included, once in each language and noting
// what the builds ask for. The language is a global, so it is saved first and put back after the
// last screen.
nlohmann::json filesJson() {
    nlohmann::json j = nlohmann::json::object();
    const std::int32_t language = _IDIOMA;
    for (int screen = 0; screen <= kLastPage; ++screen) {
        std::vector<std::string> files;
        for (std::int32_t l : {0, 1}) {
            _IDIOMA = l;
            eng::AssetRequests requests;
            {
                // The inner block ends the unseen build before the requests are read, while the
                // recorder, declared outside it, is still alive.
                eng::UnseenBuild unseen;
                buildScreen(screen);
            }
            // Merges both languages in the order first asked: a, b in one and a, c in the other
            // give a, b, c.
            for (const std::string& f : requests.asked())
                if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
        }
        // Between frames, as the director's look ahead: the unseen screens go at once.
        eng::AutoreleasePool::instance().drain();
        j[std::to_string(screen)] = files;
    }
    _IDIOMA = language;
    return j;
}

// Returns false when quit ended the script early and true when it ran to its end. A screen that
// cannot be built, a failed picture or an output file that cannot be written throws ScriptError,
// and the commands after it do not run.
bool runScript(Session& session, const std::vector<Command>& commands, std::ostream& out) {
    for (const Command& c : commands) {
        const std::string& n = c.name;
        if (n == "tap")
            session.tap(coordinate(c, 0), coordinate(c, 1));
        else if (n == "down")
            session.down(integer(c, 0, 0, 1000), coordinate(c, 1), coordinate(c, 2));
        else if (n == "move")
            session.move(integer(c, 0, 0, 1000), coordinate(c, 1), coordinate(c, 2));
        else if (n == "up")
            session.up(integer(c, 0, 0, 1000), coordinate(c, 1), coordinate(c, 2));
        else if (n == "wait")
            session.wait(number(c, 0, 0, 36000));
        else if (n == "frames")
            session.frames(integer(c, 0, 0, 2160000));
        else if (n == "open") {
            // The number was already checked when the script was parsed, so a failure here comes
            // from opening the screen itself.
            if (!session.open(integer(c, 0, 0, kLastPage)))
                throw ScriptError(c.line, "'open': the screen could not be built");
        } else if (n == "dump")
            writeJson(session.dump(), c, out);
        else if (n == "captions")
            writeJson(captionsJson(), c, out);
        else if (n == "files")
            writeJson(filesJson(), c, out);
        else if (n == "shot") {
            std::string error;
            if (!session.shot(c.args[0], error)) throw ScriptError(c.line, "'shot': " + error);
        } else if (n == "background")
            session.background();
        else if (n == "foreground")
            session.foreground();
        else if (n == "surface")
            session.surface(integer(c, 0, 1, kMaxWindowSide), integer(c, 1, 1, kMaxWindowSide));
        else if (n == "quit")
            return false;
    }
    return true;
}

}  // namespace talvorinda::runner
