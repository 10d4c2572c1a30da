// The font loader on any bytes, with a text: the first byte gives the text's length, the second
// the size; the text follows and the rest is the font file. Layout and rasterising agree: the
// picture is the layout's box with the ink's margins around it.
#include <algorithm>
#include <cmath>

#include "engine/core/asset_path.h"
#include "engine/image/font.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t textLength = std::min<std::size_t>(data[0] % 64, size - 2);
    const float fontSize = 1.0f + static_cast<float>(data[1] % 128);
    const std::string text(reinterpret_cast<const char*>(data + 2), textLength);
    eng::setAssetRoot(fuzzing::scratch());
    fuzzing::writeInput("font.ttf", data + 2 + textLength, size - 2 - textLength);
    eng::releaseFonts();
    const eng::TextLayout layout = eng::layoutText(text, "font.ttf", fontSize);
    if (!(layout.size.width >= 0 && layout.size.height > 0) || !std::isfinite(layout.size.width))
        fuzzing::fuzzFail("a layout without a sensible size");
    const eng::TextPicture picture = eng::rasterizeText(text, "font.ttf", fontSize);
    const eng::Image& image = picture.image;
    if (image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        fuzzing::fuzzFail("pixel count does not match the size");
    const eng::TextInk& ink = picture.ink;
    if (ink.left < 0 || ink.top < 0 || ink.right < 0 || ink.bottom < 0)
        fuzzing::fuzzFail("a margin below zero");
    if (image.width != std::max(1, static_cast<int>(layout.size.width)) + ink.left + ink.right ||
        image.height != std::max(1, static_cast<int>(layout.size.height)) + ink.top + ink.bottom)
        fuzzing::fuzzFail("the picture is not the layout with its ink's margins");
    return 0;
}
