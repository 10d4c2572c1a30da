// When the narration speaks each word of its caption, from the narration manifest
// (mfx/manifest.json, written by tools/narrate.py): for every file, [start, end, firstChar,
// lastChar] per word, in seconds as heard and in characters of the caption as the library holds it.
// The manifest is read once per asset root. A missing or unreadable manifest, or an entry that
// does not fit the caption shown today, logs one line and gives no words, so nothing is lit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/next_change.h"
#include "engine/scene/label.h"

namespace talvorinda {

struct SpokenWord {
    double start = 0, end = 0;  // seconds into the file
    eng::CharRange chars;
};

// The words of narration `file` ("mfx/en/1.mp3") if the manifest has them for exactly `caption`
// (none, kept nowhere, while the manifest is on its way).
const std::vector<SpokenWord>& spokenWords(const std::string& file, const std::string& caption);
// A page names the manifest as it is built, since it reads it only later (see asset_arrivals).
void expectSpokenWords();
// The word whose interval [start, end) holds `position` (a microsecond early counts), if one does.
std::optional<eng::CharRange> wordAt(const std::vector<SpokenWord>& words, double position);
// Seconds of narration from `position` until the word lit there changes (one begins or ends);
// kNoChange after the last word.
double untilLitChanges(const std::vector<SpokenWord>& words, double position);
// Forgets what was read and logged, as a new process would.
void forgetSpokenWords();

}  // namespace talvorinda
