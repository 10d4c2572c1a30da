// TrueType text through FreeType: measuring a text (several lines, blanks included) and
// rasterising it into a white-on-transparent picture that the label tints with its colour. The
// picture holds every glyph's ink whole, also where it reaches past the layout (an accent above a
// capped line), so it may be larger than the layout by the ink's margins.
// Faces are loaded once per file and size. A missing or corrupt font logs one line and falls back
// to estimated metrics, so labels keep a sensible size (and draw nothing); a font that lacks some
// of a text's characters draws them blank, with one line the first time.
#pragma once

#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/image/image.h"

namespace eng {

// Where one character of the text sits in the picture: its line and its pen span (from the
// picture's left edge, in pixels). A line break ends its line with an empty span.
struct CharSpan {
    int line = 0;
    float x0 = 0, x1 = 0;
};

struct TextLayout {
    Size size;  // width: the widest line, with its blanks; height: lines × lineHeight
    std::vector<float> lineWidths;
    std::vector<CharSpan> chars;  // one per character (code point) of the text, in order
    float lineHeight = 0;
    float ascender = 0;
    bool fontLoaded = false;
};

// The tallest a line may be, in em (0: as the font says). An application whose texts need less
// room than its font reserves (stacked accents) sets it once at start.
void setMaxLineHeight(float em);
float maxLineHeight();

TextLayout layoutText(const std::string& utf8, const std::string& fontAsset, float size);

// How far a text's ink reaches past its layout box on each side, in whole pixels.
struct TextInk {
    int left = 0, top = 0, right = 0, bottom = 0;
};
struct TextPicture {
    Image image;  // (layout width + ink.left + ink.right) × (layout height + ink.top + ink.bottom)
    TextInk ink;  // where the layout box sits in the picture: ink.left, ink.top from its top left
};
// Lines centred, laid out as layoutText lays them out (rounded up to whole pixels).
TextPicture rasterizeText(const std::string& utf8, const std::string& fontAsset, float size);

// Closes every loaded face: the next text reads its font file again, and a font that failed is
// reported again. For tools and tests that replace font files while running.
void releaseFonts();

}  // namespace eng
