// A picture as the renderer sees it: its size is known at once (from the PNG header), its pixels
// are decoded when the renderer first asks (or earlier on the decode worker, when the cache looks
// ahead), and a GPU copy is attached by the renderer. Once on the GPU a picture read from a file
// keeps no CPU copy. Textures come from the TextureCache (pictures by path) or are made in memory
// (label text).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/image/decode_worker.h"
#include "engine/image/image.h"

namespace eng {

// Which parts of a picture can show anything, for telling what a drawn quad may change: the
// picture cut into at most kMost × kMost blocks, a block marked when a texel in it or up to two
// away (linear filtering reaches one) is not fully transparent.
struct Coverage {
    static constexpr int kMost = 32;
    int columns = 0, rows = 0;
    std::vector<std::uint8_t> marked;  // rows × columns, the picture's top row first
    // Null when every block is marked (an opaque picture): the whole quad counts.
    static std::shared_ptr<const Coverage> of(const Image& image);
};

// The renderer's data for one texture (a GL texture name); destroyed with the texture.
struct GpuTexture {
    virtual ~GpuTexture() = default;
    std::size_t bytes = 0;  // what the GPU holds for it, for the figures
};

class Texture : public Ref {
  public:
    // From an asset path; a missing or corrupt picture becomes the checkered placeholder (the
    // problem is logged once and recorded in the event log).
    // `quiet`: a problem is neither logged nor recorded (the picture is only looked at ahead).
    static Texture* fromAsset(const std::string& assetPath, bool quiet = false);
    // From pixels made in memory.
    static Texture* fromImage(Image image);

    // The longest side a picture file may have: what the GPU takes. Larger pictures become the
    // placeholder, told by their header, without being decoded. The renderer sets what its context
    // reports; until then, the side every GLES2 phone takes. Drawing thread only.
    static constexpr int kSafeSideLimit = 2048;
    static void setSideLimit(int side);
    static int sideLimit();

    const std::string& path() const { return path_; }
    Size size() const { return size_; }
    bool isPlaceholder() const { return placeholder_; }

    // Pixels, decoded on first use (taken from the decode worker when it was asked ahead). A
    // picture whose header read but whose data is corrupt turns into the placeholder here.
    const Image& image();
    bool hasImage() const { return decoded_; }
    // Asks the decode worker for the pixels, when they are not in memory yet.
    void decodeAhead();
    // Takes the worker's pixels if they are ready; never waits. True when the pixels are in memory.
    bool collectDecoded();
    // The file the pixels come from; empty for pictures made in memory.
    const std::string& file() const { return file_; }
    // Replaces the pixels (and the size) of an in-memory texture; the renderer re-uploads.
    void setImage(Image image);
    // Frees the CPU copy of an asset picture once the GPU has it; it is decoded again if needed.
    void dropImage();
    // Where the picture shows anything, known once its pixels have been in memory (null: unknown
    // or everywhere). Kept when the CPU copy is dropped.
    const std::shared_ptr<const Coverage>& coverage() const { return coverage_; }
    // Bumped whenever the pixels change, so the renderer knows to upload again.
    unsigned version() const { return version_; }
    // Bytes held on the GPU and in memory.
    std::size_t bytesHeld() const { return (gpu ? gpu->bytes : 0) + image_.bytes(); }
    // When the picture was last asked for or drawn, in ticks of one engine-wide counter.
    std::uint64_t lastUse() const { return lastUse_; }
    // Never the same for two textures of a process, even one made where a freed one was (labels
    // change pictures, and the cache lets pictures go), so what a frame drew can be told apart.
    std::uint64_t serial() const { return serial_; }
    void markUsed() { lastUse_ = ++useClock_; }

    std::unique_ptr<GpuTexture> gpu;

  private:
    Texture() = default;
    void becomePlaceholder();
    void accept(Decoded decoded);
    bool fitsGpu() const;

    std::string path_;
    std::string file_;
    Size size_;
    Image image_;
    std::shared_ptr<const Coverage> coverage_;
    bool coverageKnown_ = false;
    bool decoded_ = false;
    bool placeholder_ = false;
    unsigned version_ = 1;
    std::uint64_t lastUse_ = 0;
    static inline std::uint64_t useClock_ = 0;
    const std::uint64_t serial_ = ++made_;
    static inline std::atomic<std::uint64_t> made_ = 0;
};

}  // namespace eng
