#include "engine/core/asset_path.h"

#include <sstream>

namespace eng {

namespace {
std::string& root() {
    // Relative to the working folder until the application says where its files are.
    static std::string r = "assets";
    return r;
}
}  // namespace

void setAssetRoot(const std::string& r) { root() = r; }
const std::string& assetRoot() { return root(); }

std::optional<std::string> resolveAsset(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
        path.find('\0') != std::string::npos)
        return std::nullopt;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part == "..") return std::nullopt;
    std::string base = root();
    if (!base.empty() && base.back() != '/') base += '/';
    return base + path;
}

}  // namespace eng
