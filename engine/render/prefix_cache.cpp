// The prefix cache: the screen as a frame's still leading draw calls leave it, kept in a texture
// of the screen's size, so that a frame drawn in part copies its rectangles from there instead of
// drawing those calls again in every rectangle. It is taken from the screen itself, in a frame
// drawn whole, between those calls and the rest (a texture drawn into may round blends apart
// from the screen's own buffer), and copied back exactly (nearest texels at pixel centres,
// blending off), so the pixels stay those of a whole redraw.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>

#include "engine/render/gl_renderer.h"
#include "engine/render/gl_renderer_parts.h"

namespace eng {

using namespace render_detail;

namespace {

std::size_t callsOf(const DrawList& list, std::size_t commands) {
    std::size_t calls = 0;
    for (std::size_t i = 0; i < commands; ++i)
        calls += (list.commands()[i].quadCount + GlRenderer::kQuadsPerCall - 1) /
                 GlRenderer::kQuadsPerCall;
    return calls;
}

}  // namespace

bool GlRenderer::prefixCacheWorks() {
    if (prefix_.works < 0) {
        // Texture coordinates must be precise to a pixel across the screen (mediump is not, past
        // 1024 pixels).
        GLint range[2] = {0, 0}, precision = 0;
        glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        prefix_.works = precision >= 23 ? 1 : 0;
    }
    if (!prefix_.works) return false;
    // The copy keeps 8 bits a channel: the screen's must be those.
    GLint bits[4] = {0, 0, 0, 0};
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer_);
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    glGetIntegerv(GL_ALPHA_BITS, &bits[3]);
    screenAlpha_ = bits[3] != 0;
    return bits[0] == 8 && bits[1] == 8 && bits[2] == 8 && (bits[3] == 8 || bits[3] == 0);
}

bool GlRenderer::prefixHeld(const DrawList& list) const {
    return prefix_.calls > 0 && prefix_.width == viewport_.width &&
           prefix_.height == viewport_.height && prefix_.window == windowSize() &&
           prefix_.alpha == screenAlpha_ && std::equal(clear_, clear_ + 3, prefix_.clear) &&
           prefix_.drawn.matching(list) == prefix_.drawn.commands();
}

std::size_t GlRenderer::prefixToKeep(const DrawList& list) {
    const std::size_t still = still_.stillCommands();
    if (still == 0 || !prefixCacheWorks()) {
        if (!prefixHeld(list)) dropPrefix();
        return 0;
    }
    const bool held = prefixHeld(list);
    if (held && still <= prefix_.drawn.commands()) return 0;
    // Whether those calls draw enough pixels to pay for the copy.
    const auto& vertices = list.vertices();
    const auto& commands = list.commands();
    const PixelRect screen{viewport_.x, viewport_.y, viewport_.width, viewport_.height};
    quadBoxes_.clear();
    for (std::size_t i = 0; i < still; ++i) {
        const DrawCommand& c = commands[i];
        const Coverage* coverage = c.texture ? c.texture->coverage().get() : nullptr;
        for (std::uint32_t q = c.firstQuad; q < c.firstQuad + c.quadCount; ++q)
            damage_.visibleBoxes(&vertices[static_cast<std::size_t>(q) * 4], coverage, quadBoxes_);
    }
    double pixels = 0;
    for (const PixelRect& box : quadBoxes_)
        pixels += static_cast<double>(box.clipped(screen).area());
    if (pixels < kPrefixScreens * static_cast<double>(screen.area())) {
        if (!held) dropPrefix();
        return 0;
    }
    return still;
}

std::size_t GlRenderer::prefixCalls(const DrawList& list) {
    prefixCacheWorks();
    if (!prefixHeld(list)) return 0;
    return prefix_.calls;
}

void GlRenderer::drawWhole(const DrawList& list, std::size_t keep) {
    beginScreen();
    if (keep == 0) {
        drawList(list);
        return;
    }
    std::size_t calls = callsOf(list, list.commands().size());
    reaching_.assign(calls, 0);
    calls = callsOf(list, keep);
    std::fill(reaching_.begin(), reaching_.begin() + static_cast<std::ptrdiff_t>(calls), 1);
    drawList(list, &reaching_);
    if (keepPrefix()) {
        prefix_.drawn.take(list, keep);
        prefix_.calls = calls;
        std::copy(clear_, clear_ + 3, prefix_.clear);
        prefix_.window = windowSize();
        stats_.prefixKept = true;
    }
    for (std::uint8_t& flag : reaching_) flag = !flag;
    drawList(list, &reaching_, false);
}

bool GlRenderer::keepPrefix() {
    PrefixCache& p = prefix_;
    const GLenum format = screenAlpha_ ? GL_RGBA : GL_RGB;
    if (!p.texture || p.width != viewport_.width || p.height != viewport_.height ||
        p.alpha != screenAlpha_) {
        dropPrefix();
        glGenTextures(1, &p.texture);
        glBindTexture(GL_TEXTURE_2D, p.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), viewport_.width,
                     viewport_.height, 0, format, GL_UNSIGNED_BYTE, nullptr);
        p.width = viewport_.width;
        p.height = viewport_.height;
        p.alpha = screenAlpha_;
    } else {
        glBindTexture(GL_TEXTURE_2D, p.texture);
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, viewport_.x, viewport_.y, p.width, p.height);
    if (glGetError() != GL_NO_ERROR) {
        dropPrefix();
        return false;
    }
    return true;
}

void GlRenderer::restorePrefix(const std::vector<PixelRect>& rects, const Rectangle& area) {
    // Each rectangle a quad in the viewport's pixels, its texels exactly its pixels.
    copyQuads_.clear();
    const float w = static_cast<float>(area.width), h = static_cast<float>(area.height);
    for (const PixelRect& r : rects) {
        const float x0 = static_cast<float>(r.x - area.x), y0 = static_cast<float>(r.y - area.y),
                    x1 = x0 + static_cast<float>(r.width), y1 = y0 + static_cast<float>(r.height);
        for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}})
            copyQuads_.push_back({x, y, x / w, y / h});
    }
    if (copyQuads_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, quadVertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(copyQuads_.size() * sizeof(QuadVertex)),
                 copyQuads_.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices_);
    glUseProgram(sprite_.name);
    glUniform4f(sprite_.projection, 2 / w, 2 / h, -1, -1);
    pointAttributes(0);
    glBindTexture(GL_TEXTURE_2D, prefix_.texture);
    setBlend(BlendMode::Premultiplied, true);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(copyQuads_.size() / 4 * 6), GL_UNSIGNED_SHORT,
                   nullptr);
    glDisableVertexAttribArray(kColor);
    ++stats_.drawCalls;
    stats_.prefixCalls = static_cast<int>(prefix_.calls);
}

void GlRenderer::dropPrefix() {
    if (prefix_.texture) glDeleteTextures(1, &prefix_.texture);
    const int works = prefix_.works;
    prefix_ = PrefixCache{};
    prefix_.works = works;
}

}  // namespace eng
