#include "engine/image/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "engine/core/asset_path.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"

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

class FontLibrary {
  public:
    static FontLibrary& instance() {
        // Never destroyed: labels may still be released while the process exits.
        static FontLibrary* lib = new FontLibrary();
        return *lib;
    }
    // A face set to `size` pixels, or null when the font cannot be used (logged once per file).
    FT_Face face(const std::string& fontAsset, float size) {
        if (!library_) return nullptr;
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
    void release() {
        for (auto& [key, face] : faces_)
            if (face) FT_Done_Face(face);
        faces_.clear();
        failed_.clear();
    }
    ~FontLibrary() {
        release();
        if (library_) FT_Done_FreeType(library_);
    }

  private:
    FontLibrary() {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    FT_Library library_ = nullptr;
    std::map<std::pair<std::string, long>, FT_Face> faces_;
    std::set<std::string> failed_;
};

// A broken font may claim any advance; no real glyph moves the pen back or more than a few em.
constexpr float kMaxAdvance = 4.0f;  // em

float advanceOf(FT_Face face, char32_t cp, float size) {
    if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) != 0) return 0;
    return std::clamp(static_cast<float>(face->glyph->advance.x) / 64.0f, 0.0f, kMaxAdvance * size);
}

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
            advances[li].push_back(face ? advanceOf(face, cp, size) : size * 0.5f);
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

void releaseFonts() { FontLibrary::instance().release(); }

Image rasterizeText(const std::string& utf8, const std::string& fontAsset, float size) {
    TextLayout layout = layoutText(utf8, fontAsset, size);
    Image img;
    img.width = std::max(1, static_cast<int>(layout.size.width));
    img.height = std::max(1, static_cast<int>(layout.size.height));
    img.rgba.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
    FT_Face face = FontLibrary::instance().face(fontAsset, size);
    if (!face) return img;
    std::vector<std::u32string> lines = splitLines(utf8);
    for (size_t li = 0; li < lines.size(); ++li) {
        float penX = (layout.size.width - layout.lineWidths[li]) / 2.0f;
        float baseline = layout.lineHeight * static_cast<float>(li) + layout.ascender;
        for (char32_t cp : lines[li]) {
            if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) continue;
            FT_GlyphSlot g = face->glyph;
            // Only 8-bit coverage rows laid out top down are read as such; a font's embedded
            // one-bit or upside-down bitmaps would be read past their rows.
            const bool gray = g->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY &&
                              g->bitmap.pitch >= static_cast<int>(g->bitmap.width);
            // In 64 bits: a broken font's bitmap offsets may be anywhere.
            const long long x0 = std::lround(penX) + static_cast<long long>(g->bitmap_left);
            const long long y0 = static_cast<long long>(baseline) - g->bitmap_top;
            for (unsigned row = 0; gray && row < g->bitmap.rows; ++row)
                for (unsigned col = 0; col < g->bitmap.width; ++col) {
                    const long long x = x0 + col, y = y0 + row;
                    if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
                    std::uint8_t cov =
                        g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col];
                    std::uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
                    std::uint8_t v = std::max(p[3], cov);
                    p[0] = p[1] = p[2] = p[3] = v;
                }
            penX += std::clamp(static_cast<float>(g->advance.x) / 64.0f, 0.0f, kMaxAdvance * size);
        }
    }
    return img;
}

}  // namespace eng
