// Whether a folder holds the book's assets, told cheaply before anything loads: a wrong --assets
// would otherwise give a line for every file the book misses and a book of placeholders. Every copy
// of the book has these folders (the title's pictures, the narration, the font); a broken or
// missing file inside them is the engine's to report, one line each, as always.
#pragma once

#include <sys/stat.h>

#include <string>

namespace talvorinda {

// Empty when `folder` holds the book; otherwise the one line to print.
inline std::string bookAssetsProblem(const std::string& folder) {
    const auto isFolder = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    };
    if (!isFolder(folder)) return "the assets folder '" + folder + "' does not exist";
    for (const char* part : {"menu", "mfx", "fonts"})
        if (!isFolder(folder + "/" + part))
            return "the assets folder '" + folder + "' does not hold the book (it has no " + part +
                   "/)";
    return "";
}

}  // namespace talvorinda
