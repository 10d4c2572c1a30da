// `--pages DIR`: every screen (0 the title, 1..28 the pages) rendered after it has run for a while,
// for each window size and language, to DIR/<W>x<H>/<lang>/NN.png, and one contact sheet per size
// and language, DIR/contact-<W>x<H>-<lang>.png. Each size and language is a fresh session with its
// own temporary store, so the reader's stored language is never touched. Progress goes to standard
// output (a bar on a terminal, a line a screen otherwise), then a summary with any missing assets.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "hosts/desktop/script/session.h"

namespace talvorinda::runner {

struct PageRenderOptions {
    std::string directory;
    std::vector<std::pair<int, int>> sizes;  // empty: the session's size
    std::vector<std::string> languages = {"en", "es"};
    double at = 3;  // seconds each screen runs before its picture
};

// Parsers for the options' values; false with a message on bad input.
bool parseSizes(const std::string& text, std::vector<std::pair<int, int>>& sizes,
                std::string& error);
bool parseLanguages(const std::string& text, std::vector<std::string>& languages,
                    std::string& error);
bool parseSeconds(const std::string& text, double& seconds, std::string& error);

// 0 when every screen was rendered, 1 when some were not, 2 when nothing could be drawn.
int renderPages(const PageRenderOptions& pages, const SessionOptions& session, std::ostream& out,
                bool terminal);

}  // namespace talvorinda::runner
