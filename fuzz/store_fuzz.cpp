// The store's file as anything at all: it loads, takes a value, flushes and reads back what it
// wrote. A store that read as an object keeps every key, but those holding a number beyond 64 bits
// (read as a float here); one that did not is replaced by a clean one; nothing but the store file
// is left in its folder.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/storage/key_value_store.h"
#include "fuzz/fuzz_support.h"

namespace {

bool holdsFloat(const nlohmann::json& value, int depth = 0) {
    if (value.is_number_float()) return true;
    if (depth > 40 || !value.is_structured()) return false;
    for (const auto& item : value)
        if (holdsFloat(item, depth + 1)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string dir = fuzzing::scratch() + "/store";
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/store.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const int value = static_cast<int>(size);
    {
        eng::KeyValueStore store(file);
        store.getInt("_IDIOMA", 0);
        store.setInt("fuzz", value);
        if (!store.flush()) fuzzing::fuzzFail("flush failed in a writable folder");
    }
    eng::KeyValueStore reread(file);
    if (reread.getInt("fuzz", -1) != value)
        fuzzing::fuzzFail("the flushed value did not read back");

    std::ifstream in(file, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    const nlohmann::json back = nlohmann::json::parse(written.str(), nullptr, false);
    nlohmann::json kept = nlohmann::json::parse(data, data + size, nullptr, false);
    const nlohmann::json clean = {{"fuzz", value}};
    if (kept.is_object() && back != clean) {
        kept["fuzz"] = value;
        if (!back.is_object()) fuzzing::fuzzFail("the store is no object");
        for (const auto& [key, item] : kept.items()) {
            const auto found = back.find(key);
            if (found == back.end() ? !holdsFloat(item) : *found != item)
                fuzzing::fuzzFail("keys were lost or changed");
        }
        if (back.size() > kept.size()) fuzzing::fuzzFail("keys were added");
    } else if (back != clean) {
        fuzzing::fuzzFail("a corrupt store was not replaced by a clean one");
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename() != "store.json")
            fuzzing::fuzzFail("a temporary was left behind");
    return 0;
}
