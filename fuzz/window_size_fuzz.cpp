// "WxH" from a command line: accepted only as digits, one 'x', digits, each side from 1 to 16384
// and equal to the number its digits spell.
#include <string>

#include "fuzz/fuzz_support.h"
#include "hosts/desktop/window_size.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int width = -1, height = -1;
    if (!talvorinda::parseWindowSize(text, width, height)) return 0;
    const std::size_t x = text.find('x');
    if (x == 0 || x + 1 >= text.size() ||
        text.find_first_not_of("0123456789", x + 1) != std::string::npos ||
        text.find_first_not_of("0123456789") != x)
        fuzzing::fuzzFail("accepted text that is not WxH");
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        fuzzing::fuzzFail("a side out of range");
    if (std::stol(text.substr(0, x)) != width || std::stol(text.substr(x + 1)) != height)
        fuzzing::fuzzFail("a side differs from its digits");
    return 0;
}
