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

struct TextLayout {
    Size size;                    // width: the widest line, with its blanks; height: lines × lineHeight
    std::vector<float> lineWidths;
    float lineHeight = 0;
    float ascender = 0;
    bool fontLoaded = false;
};

TextLayout layoutText(const std::string& utf8, const std::string& fontAsset, float size);
// Lines centred; the picture is exactly the layout's size (rounded up to whole pixels).
Image rasterizeText(const std::string& utf8, const std::string& fontAsset, float size);

// Closes every loaded face: the next text reads its font file again, and a font that failed is
// reported again. For tools and tests that replace font files while running.
void releaseFonts();

}  // namespace eng
