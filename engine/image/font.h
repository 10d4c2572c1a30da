// TrueType text through FreeType: measuring a text (several lines, blanks included) and
// rasterising it into a white-on-transparent picture that the label tints with its colour.
// Faces are loaded once per file and size. A missing or corrupt font logs one line and falls back
// to estimated metrics, so labels keep a sensible size (and draw nothing).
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
// Lines centred; the picture is exactly the layout's size (rounded up to whole pixels).
Image rasterizeText(const std::string& utf8, const std::string& fontAsset, float size);

// Closes every loaded face: the next text reads its font file again, and a font that failed is
// reported again. For tools and tests that replace font files while running.
void releaseFonts();

}  // namespace eng
