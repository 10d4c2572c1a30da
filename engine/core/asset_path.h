// The asset root and the resolution of asset paths ("menu/fondo.png") below it. Paths that would
// climb out of the root (absolute, or with a ".." part) are refused.
#pragma once

#include <optional>
#include <string>

namespace eng {

void setAssetRoot(const std::string& root);
const std::string& assetRoot();

// The full path of an asset, or nothing when the path is not a plain relative path inside the root.
std::optional<std::string> resolveAsset(const std::string& path);

}  // namespace eng
