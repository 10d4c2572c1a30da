#include "engine/image/texture.h"

#include "engine/core/asset_path.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"

namespace eng {

namespace {
void reportProblem(const std::string& path, ImageError error, const std::string& reason) {
    const char* kind = error == ImageError::Missing ? "asset.missing" : "asset.corrupt";
    logWarning(std::string(error == ImageError::Missing ? "missing picture " : "corrupt picture ") +
               "'" + path + "': " + reason + "; showing a placeholder");
    EventLog::instance().record(kind, [&] { return nlohmann::json{{"path", path}, {"reason", reason}}; });
}
}  // namespace

Texture* Texture::fromAsset(const std::string& assetPath) {
    auto* t = new Texture();
    t->path_ = assetPath;
    std::optional<std::string> file = resolveAsset(assetPath);
    if (!file) {
        reportProblem(assetPath, ImageError::Missing, "path outside the asset folder");
        t->becomePlaceholder();
        return t;
    }
    t->file_ = *file;
    ImageHeader header;
    ImageResult result = readPngHeader(t->file_, header);
    if (result.error != ImageError::None) {
        reportProblem(assetPath, result.error, result.reason);
        t->becomePlaceholder();
        return t;
    }
    t->size_ = Size(static_cast<float>(header.width), static_cast<float>(header.height));
    return t;
}

Texture* Texture::fromImage(Image image) {
    auto* t = new Texture();
    t->setImage(std::move(image));
    return t;
}

void Texture::becomePlaceholder() {
    placeholder_ = true;
    image_ = checkeredPlaceholder();
    if (size_.width == 0 || size_.height == 0)
        size_ = Size(static_cast<float>(image_.width), static_cast<float>(image_.height));
    decoded_ = true;
    ++version_;
}

const Image& Texture::image() {
    if (!decoded_) {
        ImageResult result = decodePng(file_, image_);
        if (result.error != ImageError::None) {
            reportProblem(path_, result.error, result.reason);
            becomePlaceholder();
        } else {
            decoded_ = true;
        }
    }
    return image_;
}

void Texture::setImage(Image image) {
    image_ = std::move(image);
    size_ = Size(static_cast<float>(image_.width), static_cast<float>(image_.height));
    decoded_ = true;
    ++version_;
}

void Texture::dropImage() {
    // Only pictures that can be read again from their file.
    if (file_.empty() || placeholder_) return;
    image_ = Image{};
    decoded_ = false;
}

}  // namespace eng
