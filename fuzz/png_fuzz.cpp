// The PNG reader on any bytes: the header and the full decode agree, and a decoded picture holds
// exactly width × height pixels.
#include "engine/image/image.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = fuzzing::writeInput("picture.png", data, size);
    eng::ImageHeader header;
    const eng::ImageResult head = eng::readPngHeader(file, header);
    eng::Image image;
    const eng::ImageResult full = eng::decodePng(file, image);
    if (full.error == eng::ImageError::None) {
        if (head.error != eng::ImageError::None)
            fuzzing::fuzzFail("decodes, but its header was refused");
        if (image.width != header.width || image.height != header.height)
            fuzzing::fuzzFail("sizes disagree");
        if (image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
            fuzzing::fuzzFail("pixel count does not match the size");
    } else if (full.reason.empty()) {
        fuzzing::fuzzFail("a refusal without a reason");
    }
    return 0;
}
