/*
 * Renders the title and every page to PNG files for each asked size and language, with a contact
 * sheet for each pair, and prints a summary. The parse functions turn command-line text into the
 * lists and the time that renderPages works from. renderPages makes a new session and a new
 * headless screen for each pair, then opens, waits, draws and writes one screen after another.
 * Failures and asset problems are gathered across all pairs and reported at the end, so one bad
 * screen does not stop the run.
 */
#include "hosts/desktop/render/page_renders.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "app/screen_registry.h"
#include "engine/image/texture_cache.h"
#include "hosts/desktop/output_file.h"
#include "hosts/desktop/owned_files.h"
#include "hosts/desktop/render/contact_sheet.h"
#include "hosts/desktop/render/headless_screen.h"
#include "hosts/desktop/window_size.h"

namespace talvorinda::runner {

namespace {

constexpr int kScreens = kLastPage + 1;  // the title and every page

std::string sizeName(std::pair<int, int> size) {
    return std::to_string(size.first) + "x" + std::to_string(size.second);
}

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Empty text gives no parts, and a comma at the end adds none, but two commas in a row give an
// empty part, which the callers check like any other.
std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    return parts;
}

// Reports each finished screen: a line of its own when the output is not a terminal, otherwise one
// bar redrawn in place. total must equal the number of steps to come, since the bar's length and
// its closing newline depend on it.
class Progress {
  public:
    Progress(std::ostream& out, bool terminal, int total)
        : out_(out), terminal_(terminal), total_(total) {}
    void step(const std::string& what) {
        ++done_;
        if (!terminal_) {
            // A pipe is read as the run goes, and a killed run keeps what it said.
            out_ << what << "\n" << std::flush;
            return;
        }
        const int width = 30;
        // Rounded down, so the bar is full only at the last step: 20 of 80 gives 600 / 80 = 7
        // marks. The carriage return goes back over the old bar, and the escape at the end erases
        // what a longer name left behind.
        int filled = done_ * width / total_;
        out_ << "\r[" << std::string(filled, '#') << std::string(width - filled, '.') << "] "
             << done_ << "/" << total_ << "  " << what << "\x1b[K" << std::flush;
        if (done_ == total_) out_ << "\n";
    }

  private:
    std::ostream& out_;
    bool terminal_;
    int total_;
    int done_ = 0;
};

}  // namespace

// On a bad part the sizes before it stay in the list, so the list is to be used only when this
// returns true.
bool parseSizes(const std::string& text, std::vector<std::pair<int, int>>& sizes,
                std::string& error) {
    sizes.clear();
    for (const std::string& part : splitCommas(text)) {
        int w = 0, h = 0;
        if (!parseWindowSize(part, w, h)) {
            error = "--sizes takes WxH[,WxH...], each side from 1 to " +
                    std::to_string(kMaxWindowSide) + ", for example 1280x800,2560x1600 (not '" +
                    part + "')";
            return false;
        }
        sizes.emplace_back(w, h);
    }
    if (sizes.empty()) error = "--sizes needs at least one size";
    return !sizes.empty();
}

bool parseLanguages(const std::string& text, std::vector<std::string>& languages,
                    std::string& error) {
    languages.clear();
    for (const std::string& part : splitCommas(text)) {
        if (part != "en" && part != "es") {
            error = "--langs takes en, es or en,es (not '" + part + "')";
            return false;
        }
        languages.push_back(part);
    }
    if (languages.empty()) error = "--langs needs en, es or both";
    return !languages.empty();
}

bool parseSeconds(const std::string& text, double& seconds, std::string& error) {
    std::istringstream in(text);
    double value = 0;
    // The number must reach the very end of the text, so 2.5 is taken while 2.5s, or 2.5 with a
    // space after it, is refused. seconds is written only on success, so a refused value leaves
    // the caller's setting alone.
    if (!(in >> value) || !in.eof() || !std::isfinite(value) || value < 0 || value > 600) {
        error = "--at takes seconds from 0 to 600 (not '" + text + "')";
        return false;
    }
    seconds = value;
    return true;
}

// Returns 0 when every screen and contact sheet was written, 1 when some were not, and 2 when the
// run had to stop early for want of a scratch folder, a store file or a GL context. With no sizes
// given, the base session's size is used.
int renderPages(const PageRenderOptions& pages, const SessionOptions& base, std::ostream& out,
                bool terminal) {
    namespace fs = std::filesystem;
    std::vector<std::pair<int, int>> sizes = pages.sizes;
    if (sizes.empty()) sizes.emplace_back(base.width, base.height);
    std::error_code ec;
    fs::create_directories(pages.directory, ec);
    std::string error;
    std::unique_ptr<ScratchFolder> scratch = ScratchFolder::make("talvorinda-pages", error);
    if (!scratch) {
        out << "talvorinda-run: " << error << "\n";
        return 2;
    }

    Progress progress(out, terminal,
                      static_cast<int>(sizes.size() * pages.languages.size()) * kScreens);
    std::map<std::string, std::set<std::string>> problems;  // asset path → screens that wanted it
    std::vector<std::string> failures, sheets;
    for (auto size : sizes) {
        for (const std::string& language : pages.languages) {
            // The title screen reads the language from the store; a store of its own keeps the
            // reader's.
            fs::path store = scratch->path() / ("store-" + language + ".json");
            // Written before the session is made from it. The name holds only the language, so
            // each further size writes the same file afresh and starts from the same store.
            if (!writeFile(store,
                           std::string("{\"_IDIOMA\": ") + (language == "es" ? "1" : "0") + "}\n",
                           error)) {
                out << "talvorinda-run: " << error << "\n";
                return 2;
            }
            SessionOptions options = base;
            options.width = size.first;
            options.height = size.second;
            options.storeFile = store.string();

            Session session(options);
            auto screen = HeadlessScreen::open(size.first, size.second);
            if (!screen) {
                out << (terminal ? "\n" : "")
                    << "talvorinda-run: no GL context here, nothing can be drawn\n";
                return 2;
            }
            fs::path folder = fs::path(pages.directory) / sizeName(size) / language;
            fs::create_directories(folder, ec);
            // Only thumbnails are kept for the contact sheet: full frames of every screen would be
            // large.
            std::vector<eng::Image> thumbnails(kScreens);
            std::vector<bool> rendered(kScreens, false);
            for (int n = 0; n < kScreens; ++n) {
                // The session starts on the title screen (its events are the session's first ones);
                // every page is opened as its scene wrapper builds it.
                if (n > 0) session.clearEvents();
                bool built = n == 0 || session.open(n);
                std::string name = sizeName(size) + "/" + language + "/" + twoDigits(n) + ".png";
                std::string written;
                if (built) {
                    // Time passes here without drawing; the frame after it then shows the screen
                    // as it stands pages.at seconds on.
                    session.wait(pages.at);
                    eng::Image picture = screen->frame();
                    rendered[n] =
                        writePngFile((folder / (twoDigits(n) + ".png")).string(), picture, written);
                    const auto [tw, th] = thumbnailSize(size.first, size.second);
                    thumbnails[n] = thumbnail(picture, tw, th);
                }
                if (!rendered[n])
                    failures.push_back(name + ": " +
                                       (built ? written : "the screen was not built"));
                // The seventh letter tells the two kinds apart, c for corrupt and m for missing,
                // so an asset with both troubles gets two entries. A set of names counts a screen
                // once however often it asked; the same page at another size or language is
                // another name.
                for (const char* kind : {"asset.missing", "asset.corrupt"})
                    for (const auto& e : session.eventsOf(kind))
                        problems[e.value("path", std::string("?")) +
                                 (kind[6] == 'c' ? " (corrupt)" : "")]
                            .insert(name);
                progress.step(name);
                // Pictures of screens already shown are not needed again.
                eng::TextureCache::instance().evictUnused();
            }
            // The entries point into thumbnails, which must stay in place until the sheet is made.
            // A screen that was drawn but whose file could not be written also gets null, and so
            // shows as an empty frame.
            std::vector<ContactEntry> entries;
            for (int n = 0; n < kScreens; ++n)
                entries.push_back({n, rendered[n] ? &thumbnails[n] : nullptr});
            fs::path sheet =
                fs::path(pages.directory) / ("contact-" + sizeName(size) + "-" + language + ".png");
            if (std::string written; writePngFile(sheet.string(), contactSheet(entries), written))
                sheets.push_back(sheet.string());
            else
                failures.push_back(sheet.string() + ": " + written + " (the contact sheet)");
        }
    }
    scratch.reset();

    // A failed contact sheet is not a failed screen and is left out of the subtraction: with 80
    // screens, 3 screen failures and 1 sheet failure, this prints 77 of 80.
    int total = static_cast<int>(sizes.size() * pages.languages.size()) * kScreens;
    out << "Rendered "
        << total - static_cast<int>(std::count_if(failures.begin(), failures.end(),
                                                  [](const std::string& f) {
                                                      return f.find("contact sheet") ==
                                                             std::string::npos;
                                                  }))
        << " of " << total << " screens to " << pages.directory << "\n";
    for (const std::string& s : sheets) out << "Contact sheet: " << s << "\n";
    for (const std::string& f : failures) out << "Failed: " << f << "\n";
    if (problems.empty()) {
        out << "No missing assets.\n";
    } else {
        out << "Missing assets (" << problems.size() << "):\n";
        for (const auto& [path, screens] : problems)
            out << "  " << path << "  (" << screens.size() << " screen"
                << (screens.size() == 1 ? "" : "s") << ", first " << *screens.begin() << ")\n";
    }
    // Missing or corrupt assets are only listed; they do not change the result by themselves.
    return failures.empty() ? 0 : 1;
}

}  // namespace talvorinda::runner
