#include "hosts/desktop/script/script.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

#include "app/screen_registry.h"

namespace talvorinda::runner {

namespace {

struct Signature {
    std::size_t minArgs;
    std::size_t maxArgs;
};

const std::map<std::string, Signature>& commands() {
    static const std::map<std::string, Signature> table = {
        {"tap", {2, 2}},        {"down", {3, 3}},      {"move", {3, 3}},  {"up", {3, 3}},
        {"wait", {1, 1}},       {"frames", {1, 1}},    {"open", {1, 1}},  {"dump", {0, 1}},
        {"shot", {1, 1}},       {"captions", {0, 1}},  {"background", {0, 0}},
        {"foreground", {0, 0}}, {"surface", {2, 2}},   {"quit", {0, 0}},
    };
    return table;
}

double number(const Command& c, std::size_t i) {
    const std::string& s = c.args[i];
    double value = 0;
    auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (err != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        throw ScriptError(c.line, "'" + c.name + "': '" + s + "' is not a number");
    return value;
}

int integer(const Command& c, std::size_t i, int min, int max) {
    double value = number(c, i);
    if (value != static_cast<int>(value) || value < min || value > max)
        throw ScriptError(c.line, "'" + c.name + "': '" + c.args[i] + "' must be a whole number from " +
                                      std::to_string(min) + " to " + std::to_string(max));
    return static_cast<int>(value);
}

void checkArguments(const Command& c) {
    if (c.name == "tap") { number(c, 0); number(c, 1); }
    else if (c.name == "down" || c.name == "move" || c.name == "up") { integer(c, 0, 0, 1000); number(c, 1); number(c, 2); }
    else if (c.name == "wait") { if (number(c, 0) < 0 || number(c, 0) > 36000) throw ScriptError(c.line, "'wait': seconds must be from 0 to 36000"); }
    else if (c.name == "frames") integer(c, 0, 0, 2160000);
    else if (c.name == "open") integer(c, 0, 0, kLastPage);
    else if (c.name == "surface") { integer(c, 0, 1, 16384); integer(c, 1, 1, 16384); }
}

void writeJson(const nlohmann::json& j, const Command& c, std::ostream& out) {
    if (c.args.empty()) {
        out << j.dump() << "\n";
        out.flush();
        return;
    }
    std::ofstream file(c.args[0]);
    if (!file || !(file << j.dump(2) << "\n"))
        throw ScriptError(c.line, "'" + c.name + "': cannot write '" + c.args[0] + "'");
}

}  // namespace

std::vector<Command> parseScript(const std::string& text) {
    std::vector<Command> parsed;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream statements(line);
        std::string statement;
        while (std::getline(statements, statement, ';')) {
            std::istringstream words(statement);
            Command c;
            c.line = number;
            if (!(words >> c.name)) continue;
            for (std::string w; words >> w;) c.args.push_back(w);
            auto it = commands().find(c.name);
            if (it == commands().end()) throw ScriptError(number, "unknown command '" + c.name + "'");
            if (c.args.size() < it->second.minArgs || c.args.size() > it->second.maxArgs)
                throw ScriptError(number, "'" + c.name + "' takes " + std::to_string(it->second.minArgs) +
                                              (it->second.maxArgs != it->second.minArgs ? " or " + std::to_string(it->second.maxArgs) : "") +
                                              " argument(s), got " + std::to_string(c.args.size()));
            checkArguments(c);
            parsed.push_back(std::move(c));
        }
    }
    return parsed;
}

nlohmann::json captionsJson() {
    nlohmann::json j = nlohmann::json::object();
    for (int page = kFirstPage; page <= kLastPage; ++page) {
        PageCaptions c = captionsOf(page);
        j[std::to_string(page)] = {{"en", c.english}, {"es", c.spanish}};
    }
    return j;
}

bool runScript(Session& session, const std::vector<Command>& commands, std::ostream& out) {
    for (const Command& c : commands) {
        const std::string& n = c.name;
        if (n == "tap") session.tap(static_cast<float>(number(c, 0)), static_cast<float>(number(c, 1)));
        else if (n == "down") session.down(integer(c, 0, 0, 1000), static_cast<float>(number(c, 1)), static_cast<float>(number(c, 2)));
        else if (n == "move") session.move(integer(c, 0, 0, 1000), static_cast<float>(number(c, 1)), static_cast<float>(number(c, 2)));
        else if (n == "up") session.up(integer(c, 0, 0, 1000), static_cast<float>(number(c, 1)), static_cast<float>(number(c, 2)));
        else if (n == "wait") session.wait(number(c, 0));
        else if (n == "frames") session.frames(integer(c, 0, 0, 2160000));
        else if (n == "open") {
            if (!session.open(integer(c, 0, 0, kLastPage))) throw ScriptError(c.line, "'open': the screen could not be built");
        } else if (n == "dump") writeJson(session.dump(), c, out);
        else if (n == "captions") writeJson(captionsJson(), c, out);
        else if (n == "shot") {
            std::string error;
            if (!session.shot(c.args[0], error)) throw ScriptError(c.line, "'shot': " + error);
        } else if (n == "background") session.background();
        else if (n == "foreground") session.foreground();
        else if (n == "surface") session.surface(integer(c, 0, 1, 16384), integer(c, 1, 1, 16384));
        else if (n == "quit") return false;
    }
    return true;
}

}  // namespace talvorinda::runner
