/*
 * Tells which caption characters to light at a given moment of a narration. `spokenWords` finds
 * the manifest, loads it once per resolved path and checks a file's word times against the caption
 * on first request; the result, good or empty, is cached. `wordAt` and `untilLitChanges` then
 * search that list and rely on the ascending order that the check enforces. Problems in the data
 * end in an empty list and one warning, so a caller needs no error handling for them.
 */
#include "screens/frame/spoken_words.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/core/asset_arrivals.h"
#include "engine/core/asset_path.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"

namespace talvorinda {

namespace {

constexpr const char* kManifest = "mfx/manifest.json";
// Times are rounded to milliseconds in the manifest.
constexpr double kSlack = 0.002;
// A start or end this close counts as reached: the position heard sums frame steps that a host
// rounds to its own clock and the nodes get as floats, and a wait shorter than the host's clock
// can step would never be reached (a microsecond is a twentieth of a sample).
constexpr double kReached = 1e-6;

struct Manifest {
    bool usable = false;
    nlohmann::json files;
    std::map<std::string, std::vector<SpokenWord>> checked;  // by file, once checked
};

struct Cache {
    std::map<std::string, Manifest> byRoot;  // by the manifest's resolved path
    std::set<std::string> logged;
};

Cache& cache() {
    static Cache* c =
        new Cache();  // never destroyed: pages may be released while the process exits
    return *c;
}

// `insert` reports true just for a new key, so a repeated problem stays silent until
// `forgetSpokenWords` clears the set.
void logOnce(const std::string& key, const std::string& message) {
    if (cache().logged.insert(key).second) eng::logWarning(message);
}

// Counts code points by skipping UTF-8 continuation bytes (binary 10xxxxxx): "é" is two bytes but
// counts as 1.
int codePoints(const std::string& utf8) {
    int n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

Manifest load(const std::optional<std::string>& file) {
    Manifest m;
    std::string reason;
    std::ifstream in(file ? *file : std::string());
    if (!file || !in) {
        reason = "cannot open the file";
        eng::EventLog::instance().record("asset.missing", [&] {
            return nlohmann::json{{"path", kManifest}, {"reason", reason}};
        });
    } else {
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions off, malformed text yields a discarded value, which fails the object
        // test below.
        nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
        if (j.is_object() && j.contains("files") && j["files"].is_object()) {
            m.files = std::move(j["files"]);
            m.usable = true;
            return m;
        }
        reason = "not a narration manifest";
        eng::EventLog::instance().record("asset.corrupt", [&] {
            return nlohmann::json{{"path", kManifest}, {"reason", reason}};
        });
    }
    logOnce(std::string(kManifest), std::string("narration manifest '") + kManifest +
                                        "': " + reason + "; read-along lights no word");
    return m;
}

// The entry's words, or why they do not fit the caption.
std::optional<std::vector<SpokenWord>> check(const nlohmann::json& entry,
                                             const std::string& caption, std::string& problem) {
    // The object test comes first, since `value` throws on other types; a missing text becomes
    // null, which does not equal the caption.
    if (!entry.is_object() || entry.value("text", nlohmann::json()) != caption) {
        problem = "narrated for another caption";
        return std::nullopt;
    }
    const nlohmann::json words = entry.value("words", nlohmann::json());
    const nlohmann::json duration = entry.value("duration", nlohmann::json());
    if (!words.is_array() || words.empty() || !duration.is_number()) {
        problem = "no word times";
        return std::nullopt;
    }
    const double length = duration.get<double>();
    const int chars = codePoints(caption);
    std::vector<SpokenWord> out;
    for (const nlohmann::json& w : words) {
        if (!w.is_array() || w.size() != 4 || !w[0].is_number() || !w[1].is_number() ||
            !w[2].is_number_integer() || !w[3].is_number_integer()) {
            problem = "a word is not [start, end, firstChar, lastChar]";
            return std::nullopt;
        }
        // Read wide, so a huge index cannot wrap into the caption.
        const auto first = w[2].get<long long>(), last = w[3].get<long long>();
        // Indexes are inclusive and count code points: a caption of 5 allows 0 to 4.
        if (first < 0 || first > last || last >= chars) {
            problem = "a word points outside the caption";
            return std::nullopt;
        }
        SpokenWord word{w[0].get<double>(),
                        w[1].get<double>(),
                        {static_cast<int>(first), static_cast<int>(last)}};
        if (!(word.start >= 0 && word.start < word.end && word.end <= length + kSlack)) {
            problem = "a word's times fall outside the file";
            return std::nullopt;
        }
        // Times may overlap by the 2 ms slack, but characters may not: after a word on 0 to 3 the
        // next must begin at 4 or later.
        if (!out.empty() &&
            (word.start < out.back().end - kSlack || word.chars.first <= out.back().chars.last)) {
            problem = "words overlap or are out of order";
            return std::nullopt;
        }
        out.push_back(word);
    }
    return out;
}

}  // namespace

// The returned list stays valid as other files are added, since map nodes do not move, until
// `forgetSpokenWords` clears them.
const std::vector<SpokenWord>& spokenWords(const std::string& file, const std::string& caption) {
    static const std::vector<SpokenWord> none;
    // Nothing is cached while the manifest is still arriving, so a later call looks again instead
    // of keeping a failure.
    if (eng::assetOnItsWay(kManifest)) return none;
    std::optional<std::string> path = eng::resolveAsset(kManifest);
    const std::string key = path.value_or("");
    auto it = cache().byRoot.find(key);
    if (it == cache().byRoot.end()) it = cache().byRoot.emplace(key, load(path)).first;
    Manifest& manifest = it->second;
    if (!manifest.usable) return none;
    // Results are kept by file alone within a manifest, so a file must come with the same caption
    // each time.
    auto done = manifest.checked.find(file);
    if (done != manifest.checked.end()) return done->second;
    std::string problem = "not in the manifest";
    std::optional<std::vector<SpokenWord>> words;
    if (manifest.files.contains(file)) words = check(manifest.files[file], caption, problem);
    if (!words) {
        logOnce(key + "|" + file, std::string("narration manifest: ") + file + ": " + problem +
                                      "; read-along lights no word on its page");
        words.emplace();
    }
    return manifest.checked.emplace(file, std::move(*words)).first->second;
}

void expectSpokenWords() { eng::expectAsset(kManifest); }

std::optional<eng::CharRange> wordAt(const std::vector<SpokenWord>& words, double position) {
    for (const SpokenWord& w : words) {
        if (position < w.start - kReached) break;
        if (position < w.end - kReached) return w.chars;
    }
    return std::nullopt;
}

// For a word from 1.0 to 1.5, position 0.4 gives 0.6 and position 1.2 gives 0.3. Sharing
// `kReached` with `wordAt` keeps a just-reached edge from being returned as a tiny wait.
double untilLitChanges(const std::vector<SpokenWord>& words, double position) {
    for (const SpokenWord& w : words) {
        if (position < w.start - kReached) return w.start - position;
        if (position < w.end - kReached) return w.end - position;
    }
    return eng::kNoChange;
}

// The next request reads and checks the manifest afresh, and its warnings may appear again.
void forgetSpokenWords() {
    cache().byRoot.clear();
    cache().logged.clear();
}

}  // namespace talvorinda
