// A picture as the renderer sees it: its size is known at once (from the PNG header), its pixels
// are decoded only when the renderer first asks, and a GPU copy is attached by the renderer.
// Textures come from the TextureCache (pictures by path) or are made in memory (label text).
#pragma once

#include <memory>
#include <string>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/image/image.h"

namespace eng {

// The renderer's data for one texture (a GL texture name); destroyed with the texture.
struct GpuTexture {
    virtual ~GpuTexture() = default;
};

class Texture : public Ref {
public:
    // From an asset path; a missing or corrupt picture becomes the checkered placeholder (the
    // problem is logged once and recorded in the event log).
    static Texture* fromAsset(const std::string& assetPath);
    // From pixels made in memory.
    static Texture* fromImage(Image image);

    const std::string& path() const { return path_; }
    Size size() const { return size_; }
    bool isPlaceholder() const { return placeholder_; }

    // Pixels, decoded on first use. A picture whose header read but whose data is corrupt turns
    // into the placeholder here.
    const Image& image();
    bool hasImage() const { return decoded_; }
    // Replaces the pixels (and the size) of an in-memory texture; the renderer re-uploads.
    void setImage(Image image);
    // Frees the CPU copy of an asset picture once the GPU has it; it is decoded again if needed.
    void dropImage();
    // Bumped whenever the pixels change, so the renderer knows to upload again.
    unsigned version() const { return version_; }

    std::unique_ptr<GpuTexture> gpu;

private:
    Texture() = default;
    void becomePlaceholder();

    std::string path_;
    std::string file_;
    Size size_;
    Image image_;
    bool decoded_ = false;
    bool placeholder_ = false;
    unsigned version_ = 1;
};

}  // namespace eng
