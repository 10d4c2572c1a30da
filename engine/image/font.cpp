#include "engine/image/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "engine/core/asset_arrivals.h"
#include "engine/core/asset_path.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/image/text_pictures.h"

namespace eng {

namespace {

std::vector<std::u32string> splitLines(const std::string& utf8) {
    std::vector<std::u32string> lines(1);
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        char32_t cp = 0xFFFD;
        int len = 1;
        if (c < 0x80)
            cp = c;
        else if ((c >> 5) == 6 && i + 1 < utf8.size()) {
            cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            len = 2;
        } else if ((c >> 4) == 14 && i + 2 < utf8.size()) {
            cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            len = 3;
        } else if ((c >> 3) == 30 && i + 3 < utf8.size()) {
            cp = ((c & 0x07) << 18) | ((utf8[i + 1] & 0x3F) << 12) | ((utf8[i + 2] & 0x3F) << 6) |
                 (utf8[i + 3] & 0x3F);
            len = 4;
        }
        i += len;
        if (cp == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(cp);
    }
    return lines;
}

// A broken font may claim any advance; no real glyph moves the pen back or more than a few em.
constexpr float kMaxAdvance = 4.0f;  // em

// A glyph as FreeType rendered it: its 8-bit coverage (tight rows, empty when it has none or is
// not 8-bit rows laid out top down) and where it sits against the pen and the baseline.
struct RenderedGlyph {
    int left = 0, top = 0;  // the bitmap's offsets from the pen, FreeType's bitmap_left and _top
    int width = 0, rows = 0;
    std::vector<std::uint8_t> coverage;
    long advance = 0;  // 26.6 pixels
};

class FontLibrary {
  public:
    static FontLibrary& instance() {
        // Never destroyed: labels may still be released while the process exits.
        static FontLibrary* lib = new FontLibrary();
        return *lib;
    }
    // A face set to `size` pixels, or null when the font cannot be used (logged once per file).
    FT_Face face(const std::string& fontAsset, float size) {
        // A font on its way gives estimated sizes for now, and is neither kept nor said missing.
        if (assetOnItsWay(fontAsset) || !library_) return nullptr;
        auto key = std::make_pair(fontAsset, static_cast<long>(std::lround(size * 64)));
        auto it = faces_.find(key);
        if (it != faces_.end()) return it->second;
        FT_Face face = nullptr;
        std::optional<std::string> file = resolveAsset(fontAsset);
        FT_Error err =
            file ? FT_New_Face(library_, file->c_str(), 0, &face) : FT_Err_Cannot_Open_Resource;
        if (err == 0) err = FT_Set_Char_Size(face, 0, key.second, 72, 72);
        // A face without line metrics would give labels no height at all: as good as no font.
        if (err == 0 && (face->size->metrics.height <= 0 || face->size->metrics.ascender <= 0))
            err = FT_Err_Invalid_File_Format;
        if (err != 0) {
            if (face) FT_Done_Face(face);
            face = nullptr;
            if (failed_.insert(fontAsset).second) {
                bool missing = !file || err == FT_Err_Cannot_Open_Resource;
                std::string reason = missing ? "cannot open the file" : "not a usable font";
                logWarning("font '" + fontAsset + "': " + reason + "; labels use estimated sizes");
                EventLog::instance().record(missing ? "asset.missing" : "asset.corrupt", [&] {
                    return nlohmann::json{{"path", fontAsset}, {"reason", reason}};
                });
            }
        }
        faces_[key] = face;
        return face;
    }
    // Once per font: the characters of `text` it has no glyph for, which it would draw blank.
    void checkCoverage(FT_Face face, const std::string& fontAsset,
                       const std::vector<std::u32string>& text) {
        if (lacking_.count(fontAsset)) return;
        std::set<char32_t> missing;
        for (const std::u32string& line : text)
            for (char32_t cp : line)
                if (FT_Get_Char_Index(face, cp) == 0) missing.insert(cp);
        if (missing.empty()) return;
        lacking_.insert(fontAsset);
        std::string which;
        int listed = 0;
        for (char32_t cp : missing) {
            if (++listed > kListedMissing) {
                which += ", ...";
                break;
            }
            char code[16];
            std::snprintf(code, sizeof code, "%sU+%04X", listed > 1 ? ", " : "",
                          static_cast<unsigned>(cp));
            which += code;
        }
        logWarning("font '" + fontAsset + "' lacks " + std::to_string(missing.size()) +
                   (missing.size() == 1 ? " character" : " characters") + " of a text (" + which +
                   "); they are drawn blank");
    }
    // Glyphs are loaded once per face, rendered at once: hinting runs the font's own program for
    // every load, which was most of a page's build (its caption laid out) and of the caption's
    // first draw. Laying a text out so readies its picture's glyphs too.
    float advance(FT_Face face, char32_t cp, float size) {
        const RenderedGlyph* g = rendered(face, cp);
        return g ? std::clamp(static_cast<float>(g->advance) / 64.0f, 0.0f, kMaxAdvance * size) : 0;
    }
    // Null when the font cannot load the glyph.
    const RenderedGlyph* rendered(FT_Face face, char32_t cp) {
        auto& known = rendered_[face];
        auto it = known.find(cp);
        if (it != known.end()) return it->second ? &*it->second : nullptr;
        std::optional<RenderedGlyph>& slot = known[cp];
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) return nullptr;
        FT_GlyphSlot g = face->glyph;
        RenderedGlyph glyph;
        glyph.advance = g->advance.x;
        glyph.left = g->bitmap_left;
        glyph.top = g->bitmap_top;
        // Only 8-bit coverage rows laid out top down are read as such; a font's embedded
        // one-bit or upside-down bitmaps would be read past their rows.
        const bool gray = g->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY &&
                          g->bitmap.pitch >= static_cast<int>(g->bitmap.width);
        if (gray && g->bitmap.width > 0 && g->bitmap.rows > 0) {
            glyph.width = static_cast<int>(g->bitmap.width);
            glyph.rows = static_cast<int>(g->bitmap.rows);
            glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
            for (int row = 0; row < glyph.rows; ++row)
                std::copy_n(g->bitmap.buffer + static_cast<size_t>(row) * g->bitmap.pitch,
                            glyph.width, &glyph.coverage[static_cast<size_t>(row) * glyph.width]);
        }
        slot = std::move(glyph);
        return &*slot;
    }
    void release() {
        rendered_.clear();
        for (auto& [key, face] : faces_)
            if (face) FT_Done_Face(face);
        faces_.clear();
        failed_.clear();
        lacking_.clear();
    }
    ~FontLibrary() {
        release();
        if (library_) FT_Done_FreeType(library_);
    }

  private:
    FontLibrary() {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    static constexpr int kListedMissing = 8;
    FT_Library library_ = nullptr;
    std::map<std::pair<std::string, long>, FT_Face> faces_;
    std::map<FT_Face, std::unordered_map<char32_t, std::optional<RenderedGlyph>>> rendered_;
    std::set<std::string> failed_;
    std::set<std::string> lacking_;  // fonts whose missing characters were reported
};

// Nor does a real glyph's ink reach more than this past the layout's box.
constexpr float kMaxInkReach = 2.0f;  // em

float& lineCap() {
    static float em = 0;
    return em;
}

}  // namespace

void setMaxLineHeight(float em) { lineCap() = em > 0 && std::isfinite(em) ? em : 0; }
float maxLineHeight() { return lineCap(); }

TextLayout layoutText(const std::string& utf8, const std::string& fontAsset, float size) {
    TextLayout layout;
    std::vector<std::u32string> lines = splitLines(utf8);
    FT_Face face = FontLibrary::instance().face(fontAsset, size);
    layout.fontLoaded = face != nullptr;
    if (face) {
        FontLibrary::instance().checkCoverage(face, fontAsset, lines);
        // A cap below the font's own height is split above and below as the font splits its lines.
        const float ascent = static_cast<float>(face->size->metrics.ascender) / 64.0f;
        const float descent = -static_cast<float>(face->size->metrics.descender) / 64.0f;
        const float natural = static_cast<float>(face->size->metrics.height) / 64.0f;
        const float cap = lineCap() > 0 ? lineCap() * size : natural;
        layout.lineHeight = std::ceil(std::min(natural, cap));
        layout.ascender = std::ceil(layout.lineHeight * ascent / std::max(1.0f, ascent + descent));
    } else {
        layout.lineHeight = std::ceil(size * 1.25f);
        layout.ascender = std::ceil(size);
    }
    float widest = 0;
    std::vector<std::vector<float>> advances(lines.size());
    for (size_t li = 0; li < lines.size(); ++li) {
        float w = 0;
        for (char32_t cp : lines[li]) {
            advances[li].push_back(face ? FontLibrary::instance().advance(face, cp, size)
                                        : size * 0.5f);
            w += advances[li].back();
        }
        w = std::ceil(w);
        layout.lineWidths.push_back(w);
        widest = std::max(widest, w);
    }
    layout.size = Size(widest, layout.lineHeight * static_cast<float>(lines.size()));
    // The same pen walk as rasterizeText, so a span is where its glyph is drawn.
    for (size_t li = 0; li < lines.size(); ++li) {
        float penX = (layout.size.width - layout.lineWidths[li]) / 2.0f;
        for (float advance : advances[li]) {
            layout.chars.push_back({static_cast<int>(li), penX, penX + advance});
            penX += advance;
        }
        if (li + 1 < lines.size()) layout.chars.push_back({static_cast<int>(li), penX, penX});
    }
    return layout;
}

void releaseFonts() {
    FontLibrary::instance().release();
    TextPictures::instance().clear();
}

TextPicture rasterizeText(const std::string& utf8, const std::string& fontAsset, float size) {
    TextLayout layout = layoutText(utf8, fontAsset, size);
    const long long boxWidth = std::max(1, static_cast<int>(layout.size.width));
    const long long boxHeight = std::max(1, static_cast<int>(layout.size.height));
    // Each glyph's coverage where the layout puts it (from the box's top left), and the box
    // grown to hold all of their ink.
    struct Glyph {
        long long x = 0, y = 0;
        int width = 0, rows = 0;
        const std::vector<std::uint8_t>* coverage = nullptr;  // the font library's
    };
    std::vector<Glyph> glyphs;
    long long minX = 0, minY = 0, maxX = boxWidth, maxY = boxHeight;
    FT_Face face = FontLibrary::instance().face(fontAsset, size);
    std::vector<std::u32string> lines = face ? splitLines(utf8) : std::vector<std::u32string>{};
    for (size_t li = 0; li < lines.size(); ++li) {
        float penX = (layout.size.width - layout.lineWidths[li]) / 2.0f;
        float baseline = layout.lineHeight * static_cast<float>(li) + layout.ascender;
        for (char32_t cp : lines[li]) {
            const RenderedGlyph* g = FontLibrary::instance().rendered(face, cp);
            if (!g) continue;
            if (!g->coverage.empty()) {
                Glyph glyph;
                // In 64 bits: a broken font's bitmap offsets may be anywhere.
                glyph.x = std::lround(penX) + static_cast<long long>(g->left);
                glyph.y = static_cast<long long>(baseline) - g->top;
                glyph.width = g->width;
                glyph.rows = g->rows;
                glyph.coverage = &g->coverage;
                // Only inked pixels count: a bitmap may carry blank rows and columns.
                for (int row = 0; row < glyph.rows; ++row)
                    for (int col = 0; col < glyph.width; ++col) {
                        if (g->coverage[static_cast<size_t>(row) * glyph.width + col] == 0)
                            continue;
                        minX = std::min(minX, glyph.x + col);
                        maxX = std::max(maxX, glyph.x + col + 1);
                        minY = std::min(minY, glyph.y + row);
                        maxY = std::max(maxY, glyph.y + row + 1);
                    }
                glyphs.push_back(glyph);
            }
            penX += FontLibrary::instance().advance(face, cp, size);
        }
    }
    // A broken font may put ink anywhere; no real glyph reaches further than this past its line.
    const auto reach = static_cast<long long>(std::ceil(kMaxInkReach * size));
    TextPicture picture;
    picture.ink = {static_cast<int>(std::min(-minX, reach)),
                   static_cast<int>(std::min(-minY, reach)),
                   static_cast<int>(std::min(maxX - boxWidth, reach)),
                   static_cast<int>(std::min(maxY - boxHeight, reach))};
    Image& img = picture.image;
    img.width = static_cast<int>(boxWidth) + picture.ink.left + picture.ink.right;
    img.height = static_cast<int>(boxHeight) + picture.ink.top + picture.ink.bottom;
    img.rgba.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
    for (const Glyph& glyph : glyphs)
        for (int row = 0; row < glyph.rows; ++row)
            for (int col = 0; col < glyph.width; ++col) {
                const long long x = glyph.x + col + picture.ink.left;
                const long long y = glyph.y + row + picture.ink.top;
                if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
                std::uint8_t cov = (*glyph.coverage)[static_cast<size_t>(row) * glyph.width + col];
                std::uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
                std::uint8_t v = std::max(p[3], cov);
                p[0] = p[1] = p[2] = p[3] = v;
            }
    return picture;
}

}  // namespace eng
