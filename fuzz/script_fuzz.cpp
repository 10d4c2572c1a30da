// The runner's script parser on any text: it accepts or throws ScriptError, nothing else, and
// every accepted command has a known name.
#include "fuzz/fuzz_support.h"
#include "hosts/desktop/script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::scratch();
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        for (const talvorinda::runner::Command& c : talvorinda::runner::parseScript(text))
            if (c.name.empty() || c.line < 1)
                fuzzing::fuzzFail("an accepted command without a name or line");
    } catch (const talvorinda::runner::ScriptError& e) {
        if (e.line < 1) fuzzing::fuzzFail("an error that names no line");
    }
    return 0;
}
