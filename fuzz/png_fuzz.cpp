// The PNG reader on any bytes: the header and the full decode agree, a decoded picture holds
// exactly width × height pixels, and the two layouts agree: the one every book picture takes
// (RGB when not a pixel is transparent) is the RGBA decode without its alpha, or that decode
// itself.
#include "engine/image/image.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = fuzzing::writeInput("picture.png", data, size);
    eng::ImageHeader header;
    const eng::ImageResult head = eng::readPngHeader(file, header);
    eng::Image image;
    const eng::ImageResult full = eng::decodePng(file, image);
    eng::Image opaque;
    const eng::ImageResult asRgb = eng::decodePng(file, opaque, eng::PixelLayout::RgbWhenOpaque);
    if ((full.error == eng::ImageError::None) != (asRgb.error == eng::ImageError::None))
        fuzzing::fuzzFail("one layout decodes, the other does not");
    if (full.error != eng::ImageError::None) {
        if (full.reason.empty() || asRgb.reason.empty())
            fuzzing::fuzzFail("a refusal without a reason");
        return 0;
    }
    if (head.error != eng::ImageError::None)
        fuzzing::fuzzFail("decodes, but its header was refused");
    if (image.width != header.width || image.height != header.height)
        fuzzing::fuzzFail("sizes disagree");
    const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
    if (image.channels != 4 || image.rgba.size() != pixels * 4)
        fuzzing::fuzzFail("pixel count does not match the size");
    bool transparent = false;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        const std::uint8_t a = image.rgba[i + 3];
        transparent = transparent || a != 255;
        if (image.rgba[i] > a || image.rgba[i + 1] > a || image.rgba[i + 2] > a)
            fuzzing::fuzzFail("a colour brighter than its alpha: not premultiplied");
    }
    if (opaque.width != image.width || opaque.height != image.height)
        fuzzing::fuzzFail("the layouts' sizes disagree");
    if (opaque.channels != (transparent ? 4 : 3))
        fuzzing::fuzzFail("RGB for a transparent picture, or RGBA for an opaque one");
    if (opaque.rgba.size() != pixels * static_cast<std::size_t>(opaque.channels))
        fuzzing::fuzzFail("the RGB layout's pixel count does not match the size");
    if (eng::withAlpha(opaque).rgba != image.rgba) fuzzing::fuzzFail("the layouts' pixels differ");
    return 0;
}
