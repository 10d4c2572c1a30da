/*
 * Turns picture files and in-memory pixels into textures, reading a file's header at once and its
 * pixels only when they are needed. fromAsset takes the size from the header; image() later gets
 * the pixels from the decode worker or decodes them itself, and accept stores them. Failures end
 * in becomePlaceholder, so image() has pixels to return either way. decoded_ tells whether image_
 * is filled, and dropImage clears it again for pictures that have a file.
 */
#include "engine/image/texture.h"

#include <algorithm>

#include "engine/core/asset_path.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"

namespace eng {

namespace {
bool overtakenLogged = false;
int sideLimitNow = Texture::kSafeSideLimit;

void report(const char* kind, const char* what, const std::string& path,
            const std::string& reason) {
    logWarning(std::string(what) + " '" + path + "': " + reason + "; showing a placeholder");
    EventLog::instance().record(kind, [&] {
        return nlohmann::json{{"path", path}, {"reason", reason}};
    });
}

void reportProblem(const std::string& path, ImageError error, const std::string& reason) {
    if (error == ImageError::Missing)
        report("asset.missing", "missing picture", path, reason);
    else
        report("asset.corrupt", "corrupt picture", path, reason);
}

// Present and readable, but not usable here: recorded as the corrupt ones are.
void reportTooLarge(const std::string& path, Size size) {
    report("asset.corrupt", "picture too large", path,
           std::to_string(static_cast<int>(size.width)) + "x" +
               std::to_string(static_cast<int>(size.height)) + ", and this GPU takes at most " +
               std::to_string(sideLimitNow) + " a side");
}
}  // namespace

void Texture::setSideLimit(int side) { sideLimitNow = side > 0 ? side : kSafeSideLimit; }
int Texture::sideLimit() { return sideLimitNow; }

bool Texture::fitsGpu() const {
    return size_.width <= static_cast<float>(sideLimitNow) &&
           size_.height <= static_cast<float>(sideLimitNow);
}

// Works with one bit per column, which is why kMost cannot exceed 32. A picture without four
// channels, or with too few bytes for its size, gives null and so counts as visible everywhere. A
// fully transparent one is not null: it gets a coverage with no block marked.
std::shared_ptr<const Coverage> Coverage::of(const Image& image) {
    if (image.channels != 4 || image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4)
        return nullptr;
    auto coverage = std::make_shared<Coverage>();
    const int w = image.width, h = image.height;
    coverage->columns = std::min(kMost, w);
    coverage->rows = std::min(kMost, h);
    const int columns = coverage->columns, rows = coverage->rows;
    // Each texel's block, and the blocks of the two texels on either side: filtering reaches one,
    // and a block's edge may fall inside a texel.
    std::vector<std::uint32_t> reach(static_cast<std::size_t>(w));
    // The clamp keeps x - 2 and x + 2 inside the picture at its edges. With w = 64 and 32 columns,
    // texel 3 reaches texels 1 to 5, which lie in blocks 0, 1, 1, 2 and 2, so its mask is binary
    // 111.
    auto column = [&](int x) { return std::clamp(x, 0, w - 1) * columns / w; };
    for (int x = 0; x < w; ++x)
        reach[static_cast<std::size_t>(x)] = (1u << column(x - 2)) | (1u << column(x - 1)) |
                                             (1u << column(x)) | (1u << column(x + 1)) |
                                             (1u << column(x + 2));
    std::vector<std::uint32_t> rowReach(static_cast<std::size_t>(rows), 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* texel = &image.rgba[static_cast<std::size_t>(y) * w * 4 + 3];
        std::uint32_t marks = 0;
        for (int x = 0; x < w; ++x, texel += 4)
            if (*texel) marks |= reach[static_cast<std::size_t>(x)];
        if (!marks) continue;
        for (int near = std::max(0, y - 2); near <= std::min(h - 1, y + 2); ++near)
            rowReach[static_cast<std::size_t>(near * rows / h)] |= marks;
    }
    // Shifting a 32-bit value by 32 is undefined, so the full width has its own case.
    const std::uint32_t all = columns == 32 ? ~0u : (1u << columns) - 1;
    if (std::all_of(rowReach.begin(), rowReach.end(), [&](std::uint32_t r) { return r == all; }))
        return nullptr;
    coverage->marked.resize(static_cast<std::size_t>(columns) * rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            coverage->marked[static_cast<std::size_t>(r) * columns + c] =
                (rowReach[static_cast<std::size_t>(r)] >> c) & 1u;
    return coverage;
}

// Returns a new object whose first reference belongs to the caller. No pixels are read here:
// success leaves decoded_ false, with size_ and file_ filled. Never null; each failure returns a
// texture that already holds the placeholder.
Texture* Texture::fromAsset(const std::string& assetPath, bool quiet) {
    auto* t = new Texture();
    t->path_ = assetPath;
    t->markUsed();
    std::optional<std::string> file = resolveAsset(assetPath);
    if (!file) {
        if (!quiet) reportProblem(assetPath, ImageError::Missing, "path outside the asset folder");
        t->becomePlaceholder();
        return t;
    }
    t->file_ = *file;
    ImageHeader header;
    ImageResult result = readPngHeader(t->file_, header);
    if (result.error != ImageError::None) {
        if (!quiet) reportProblem(assetPath, result.error, result.reason);
        t->becomePlaceholder();
        return t;
    }
    t->size_ = Size(static_cast<float>(header.width), static_cast<float>(header.height));
    // Refused before decoding: its pixels could take hundreds of megabytes and still not upload.
    // The placeholder keeps the picture's size, so the screen is laid out as drawn.
    if (!t->fitsGpu()) {
        if (!quiet) reportTooLarge(assetPath, t->size_);
        t->becomePlaceholder();
    }
    return t;
}

Texture* Texture::fromImage(Image image) {
    auto* t = new Texture();
    t->setImage(std::move(image));
    return t;
}

// A size already read from the header is kept: a 4096 x 3000 picture over the limit still measures
// 4096 x 3000, though its pixels are the checkered ones. Null coverage marked as known makes the
// whole quad count.
void Texture::becomePlaceholder() {
    placeholder_ = true;
    image_ = checkeredPlaceholder();
    coverage_ = nullptr;
    coverageKnown_ = true;
    if (size_.width == 0 || size_.height == 0)
        size_ = Size(static_cast<float>(image_.width), static_cast<float>(image_.height));
    decoded_ = true;
    ++version_;
}

const Image& Texture::image() {
    // A context that takes less than the one this picture was first measured against.
    if (!decoded_ && !fitsGpu()) {
        reportTooLarge(path_, size_);
        becomePlaceholder();
    }
    if (!decoded_) {
        bool decodedHere = false;
        // Pixels decoded ahead, if the worker gives any; without a result the file is decoded on
        // this thread. decodedHere only feeds the one-time log line.
        std::optional<Decoded> ahead = DecodeWorker::instance().take(file_, decodedHere);
        if (decodedHere && !overtakenLogged) {
            overtakenLogged = true;
            logInfo("pictures: the reader turned faster than the decode worker; '" + path_ +
                    "' and others are decoded while drawing");
        }
        if (!ahead) {
            ahead.emplace();
            ahead->result = decodePng(file_, ahead->image, PixelLayout::RgbWhenOpaque);
        }
        accept(std::move(*ahead));
    }
    return image_;
}

// An oversized picture is not requested; image() reports it and swaps in the placeholder.
void Texture::decodeAhead() {
    if (!decoded_ && !file_.empty() && fitsGpu()) DecodeWorker::instance().request(file_);
}

// Also true after a failed decode, because accept then puts the placeholder in memory.
bool Texture::collectDecoded() {
    if (decoded_) return true;
    if (file_.empty()) return false;
    std::optional<Decoded> ready = DecodeWorker::instance().takeFinished(file_);
    if (ready) accept(std::move(*ready));
    return ready.has_value();
}

// version_ stays as it is on success: these are the texture's first pixels or the same ones again
// after dropImage, so nothing drawn from them has changed.
void Texture::accept(Decoded decoded) {
    if (decoded.result.error != ImageError::None) {
        reportProblem(path_, decoded.result.error, decoded.result.reason);
        becomePlaceholder();
        return;
    }
    image_ = std::move(decoded.image);
    decoded_ = true;
    // The same file gives the same pixels when it is decoded again after a drop.
    if (!coverageKnown_) coverage_ = Coverage::of(image_);
    coverageKnown_ = true;
}

void Texture::setImage(Image image) {
    image_ = std::move(image);
    coverage_ = Coverage::of(image_);
    coverageKnown_ = true;
    size_ = Size(static_cast<float>(image_.width), static_cast<float>(image_.height));
    decoded_ = true;
    ++version_;
}

void Texture::dropImage() {
    // Only pictures that can be read again from their file.
    if (file_.empty() || placeholder_) return;
    // size_, coverage_ and version_ stay, so layout and damage tracking do not notice the drop.
    image_ = Image{};
    decoded_ = false;
}

}  // namespace eng
