// Pictures on the GPU: the GPU copy of each, uploads when first drawn, the pictures of the next
// screens sent ahead in bands of rows within a budget, and names let go waiting for the context.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>

#include "engine/image/decode_worker.h"
#include "engine/image/texture_cache.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gl_renderer_parts.h"

namespace eng {

using namespace render_detail;

namespace {

bool isEmpty(const Image& image) {
    return image.width <= 0 || image.height <= 0 ||
           image.rgba.size() < static_cast<size_t>(image.width) * image.height * image.channels;
}

bool everyTexelOpaque(const Image& image) {
    if (image.channels == 3) return true;
    for (size_t i = 3; i < image.rgba.size(); i += 4)
        if (image.rgba[i] != 255) return false;
    return true;
}

}  // namespace

void render_detail::setSamplerDefaults() {
    // Clamped, linear and without mipmaps: the only combination GLES2 allows for any picture size.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void GlRenderer::deleteDoomed() {
    if (life_->doomed.empty()) return;
    glDeleteTextures(static_cast<GLsizei>(life_->doomed.size()), life_->doomed.data());
    life_->doomed.clear();
}

void GlRenderer::reloadTextures() {
    // Before restoreDefaults in the hooks' order: a new context unpacks with its own alignment.
    claimState();
    TextureCache::instance().forEach([this](Texture& texture) {
        if (texture.gpu) textureName(texture);
    });
}

GlTexture* GlRenderer::ourCopy(const Texture& texture) const {
    auto* gpu = dynamic_cast<GlTexture*>(texture.gpu.get());
    return gpu && gpu->owner == life_ && gpu->generation == life_->generation ? gpu : nullptr;
}

GlTexture* GlRenderer::upToDateCopy(const Texture& texture) const {
    GlTexture* gpu = ourCopy(texture);
    return gpu && gpu->complete && gpu->version == texture.version() ? gpu : nullptr;
}

GlTexture& GlRenderer::gpuCopy(Texture& texture) {
    GlTexture* gpu = ourCopy(texture);
    if (!gpu) {
        auto fresh = std::make_unique<GlTexture>();
        fresh->owner = life_;
        fresh->generation = life_->generation;
        glGenTextures(1, &fresh->name);
        gpu = fresh.get();
        texture.gpu = std::move(fresh);
    }
    if (gpu->version != texture.version()) {
        gpu->version = texture.version();
        gpu->rowsSent = 0;
        gpu->complete = false;
    }
    return *gpu;
}

bool GlRenderer::sendRows(Texture& texture, std::size_t budget) {
    // Decoding may turn a corrupt picture into the placeholder, so the version is read after it.
    const Image& image = texture.image();
    GlTexture& gpu = gpuCopy(texture);
    if (gpu.complete) return true;
    glBindTexture(GL_TEXTURE_2D, gpu.name);
    if (isEmpty(image)) {
        // An empty picture (a label without text) must sample as transparent, not as an incomplete
        // texture's black.
        static const std::uint8_t transparent[4] = {0, 0, 0, 0};
        setSamplerDefaults();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, transparent);
        gpu.opaque = false;
        gpu.bytes = 4;
    } else {
        const GLenum format = image.channels == 3 ? GL_RGB : GL_RGBA;
        const std::size_t rowBytes = static_cast<std::size_t>(image.width) * image.channels;
        const int rows =
            static_cast<int>(std::min<std::size_t>(image.height - gpu.rowsSent, budget / rowBytes));
        if (rows <= 0) return false;
        const std::uint8_t* first =
            image.rgba.data() + static_cast<std::size_t>(gpu.rowsSent) * rowBytes;
        if (gpu.rowsSent == 0) {
            setSamplerDefaults();
            gpu.opaque = everyTexelOpaque(image);
            gpu.bytes = rowBytes * image.height;
            glTexImage2D(GL_TEXTURE_2D, 0, format, image.width, image.height, 0, format,
                         GL_UNSIGNED_BYTE, rows == image.height ? first : nullptr);
            if (rows < image.height)
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, rows, format, GL_UNSIGNED_BYTE,
                                first);
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, gpu.rowsSent, image.width, rows, format,
                            GL_UNSIGNED_BYTE, first);
        }
        gpu.rowsSent += rows;
        tickBytes_ += rowBytes * static_cast<std::size_t>(rows);
        stats_.uploadedBytes += rowBytes * static_cast<std::size_t>(rows);
        if (gpu.rowsSent < image.height) return false;
    }
    gpu.complete = true;
    ++stats_.uploads;
    // Pictures read from a file can be read again; the GPU copy is all that is needed now.
    texture.dropImage();
    return true;
}

unsigned GlRenderer::textureName(Texture& texture) {
    texture.markUsed();
    if (GlTexture* gpu = upToDateCopy(texture)) return gpu->name;
    // Needed now: the rest of it goes whatever the frame's budget.
    sendRows(texture, SIZE_MAX);
    return static_cast<GlTexture&>(*texture.gpu).name;
}

void GlRenderer::uploadAhead(const Scene* shown) {
    stats_ = FrameStats{};
    tickBytes_ = 0;
    ensureReady();
    uploadAheadWithin(uploadBudget_);
    // An idle tick has no transition running.
    if (tickBytes_ == 0) prepareAhead(shown);
}

void GlRenderer::uploadAheadWithin(std::size_t budget) {
    deleteDoomed();
    for (const RefPtr<Texture>& texture : TextureCache::instance().ahead()) {
        if (tickBytes_ >= budget) return;
        if (upToDateCopy(*texture)) continue;
        // Only what the worker has finished: the drawing thread never decodes ahead.
        if (!texture->collectDecoded()) continue;
        if (!sendRows(*texture, budget - tickBytes_)) return;
    }
}

bool GlRenderer::hasUploadsAhead() const {
    // A decode the worker has finished counts before it is taken: the last picture of a page
    // would otherwise wait for the turn and go up whole in its first frame.
    const DecodeWorker& worker = DecodeWorker::instance();
    for (const RefPtr<Texture>& texture : TextureCache::instance().ahead())
        if (!upToDateCopy(*texture) && (texture->hasImage() || worker.hasFinished(texture->file())))
            return true;
    return false;
}

}  // namespace eng
