// The font loader on any bytes, with a text: the first byte gives the text's length, the second
// the size; the text follows and the rest is the font file. Layout and rasterising agree.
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
    const eng::Image picture = eng::rasterizeText(text, "font.ttf", fontSize);
    if (picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
        fuzzing::fuzzFail("pixel count does not match the size");
    return 0;
}
