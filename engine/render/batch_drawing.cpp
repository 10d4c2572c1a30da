// Drawing a frame's quads: one vertex buffer a frame, a draw call per 16 quads of each run of a
// texture and a blend, and a few quads outside the batch.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/render/gl_renderer.h"
#include "engine/render/gl_renderer_parts.h"

namespace eng {

using namespace render_detail;

// Loads the scale and offset that take window units to clip space: in a window 800 wide, x = 0
// becomes -1 and x = 800 becomes 800 * 2 / 800 - 1 = 1.
void GlRenderer::useProgram(const Program& program) {
    glUseProgram(program.name);
    Size window = windowSize();
    glUniform4f(program.projection, 2 / window.width, 2 / window.height, -1, -1);
}

void GlRenderer::setBlend(BlendMode mode, bool opaque) {
    // An opaque picture drawn opaque replaces what is under it: the same pixels without reading
    // them.
    int state = opaque ? kOpaque : static_cast<int>(mode);
    if (blend_ == state) return;
    // GL_BLEND is switched only when going between opaque and blended, or when blend_ is negative
    // and the GL state is not known.
    if (opaque != (blend_ == kOpaque) || blend_ < 0) {
        if (opaque)
            glDisable(GL_BLEND);
        else
            glEnable(GL_BLEND);
    }
    blend_ = state;
    if (opaque) return;
    // The source factor is GL_ONE in both modes, because colours arrive already multiplied by
    // their alpha; additive drawing leaves what is under it undimmed.
    if (mode == BlendMode::Additive)
        glBlendFunc(GL_ONE, GL_ONE);
    else
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// The offset is in bytes into the buffer bound to GL_ARRAY_BUFFER at the time of the call, so that
// buffer must be bound first. Colour bytes are normalised, 255 becoming 1.0.
void render_detail::pointAttributes(std::uintptr_t offset) {
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kTexCoord);
    glEnableVertexAttribArray(kColor);
    glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offset + offsetof(QuadVertex, x)));
    glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offset + offsetof(QuadVertex, u)));
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offset + offsetof(QuadVertex, r)));
}

void GlRenderer::collect(const Node* root, DrawList& list) {
    list.clear();
    if (root) root->visit(list, Affine::identity());
}

// glClear pays no heed to the viewport, so the clear is not limited to `area`.
void GlRenderer::bindTarget(unsigned framebuffer, const Rectangle& area) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(area.x, area.y, area.width, area.height);
    glClearColor(clear_[0], clear_[1], clear_[2], 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Needs the GPU copy attached, so drawList asks after its upload loop. One corner with alpha below
// 255 in any of the command's quads makes the whole command blend.
bool GlRenderer::drawnOpaque(const DrawList& list, const DrawCommand& c) const {
    auto* gpu = c.texture ? dynamic_cast<GlTexture*>(c.texture->gpu.get()) : nullptr;
    if (!gpu || !gpu->opaque || c.blend != BlendMode::Premultiplied) return false;
    const auto& vertices = list.vertices();
    for (size_t v = c.firstQuad * 4; v < (c.firstQuad + c.quadCount) * 4; ++v)
        if (vertices[v].a != 255) return false;
    return true;
}

// `only` holds one flag per call-sized chunk, counted through all commands: with 16 quads a call,
// commands of 20 and 5 quads make chunks 0 (16 quads), 1 (4) and 2 (5). Without `upload`,
// quadVertices_ must still hold this list's vertices.
void GlRenderer::drawList(const DrawList& list, const std::vector<std::uint8_t>* only,
                          bool upload) {
    const auto& commands = list.commands();
    for (size_t i = 0; i < commands.size(); ++i)
        if (i == 0 || commands[i].texture != commands[i - 1].texture) ++stats_.textureChanges;
    if (commands.empty()) return;
    // Uploads first, so binding a texture while drawing never interrupts the batch.
    names_.resize(commands.size());
    for (size_t i = 0; i < commands.size(); ++i)
        if (commands[i].texture) {
            names_[i] = textureName(*commands[i].texture);
            static_cast<GlTexture&>(*commands[i].texture->gpu).drawn = true;
        } else {
            names_[i] = 0;
        }
    const auto& vertices = list.vertices();

    glBindBuffer(GL_ARRAY_BUFFER, quadVertices_);
    if (upload)
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(QuadVertex)),
                     vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices_);
    useProgram(sprite_);
    // Differs from quad 0, so pointAt(0) really sets the attributes the first time.
    std::uint32_t base = ~0u;
    auto pointAt = [&](std::uint32_t firstQuad) {
        if (base == firstQuad) return;
        base = firstQuad;
        pointAttributes(static_cast<std::uintptr_t>(firstQuad) * 4 * sizeof(QuadVertex));
    };
    pointAt(0);
    GLuint bound = ~0u;
    std::size_t chunk = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        const DrawCommand& c = commands[i];
        bool ready = false;
        // The chunk number advances on skipped chunks as well, which keeps it in step with `only`.
        for (std::uint32_t done = 0; done < c.quadCount; done += kQuadsPerCall, ++chunk) {
            if (only && !(*only)[chunk]) continue;
            // Binding and blending wait for the first chunk really drawn, so a command skipped
            // entirely changes no state.
            if (!ready) {
                if (names_[i] != bound) glBindTexture(GL_TEXTURE_2D, bound = names_[i]);
                setBlend(c.blend, drawnOpaque(list, c));
                ready = true;
            }
            // Vertex numbers are 16-bit: with base 0, quad 20000 would start at vertex 80000, past
            // 65535.
            const std::uint32_t first = c.firstQuad + done;
            const std::uint32_t count = std::min(c.quadCount - done, kQuadsPerCall);
            // Past the reach of short indices, the attributes move up to start at this call.
            if (first < base || first + count > base + kQuadsPerDraw) pointAt(first);
            // The offset is in bytes: quad 5 with base 0 starts 5 * 6 * 2 = 60 bytes into the
            // index buffer.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first - base) *
                                                         6 * sizeof(std::uint16_t)));
            ++stats_.drawCalls;
            ++stats_.sceneBatches;
            stats_.quads += count;
        }
    }
    glDisableVertexAttribArray(kColor);
}

void GlRenderer::beginScreen() {
    stats_.redrawnPixels = static_cast<long long>(viewport_.width) * viewport_.height;
    // The whole surface is cleared, so letterbox bars are the clear colour too.
    bindTarget(screenFramebuffer_, surface_);
    glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
}

void GlRenderer::drawToScreen(const DrawList& list) {
    // Cleared first, since beginScreen and drawList both write to the figures.
    stats_ = FrameStats{};
    ensureReady();
    beginScreen();
    drawList(list);
}

// Overwrites quadVertices_, so a later drawList without `upload` would not find its list there.
// The blend state is the caller's to set, and at most kQuadsPerDraw quads are drawn, as the
// attributes do not move up here.
void GlRenderer::drawQuads(unsigned texture, const QuadVertex* quads, std::size_t quadCount) {
    if (quadCount == 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, quadVertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadCount * 4 * sizeof(QuadVertex)),
                 quads, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices_);
    useProgram(sprite_);
    pointAttributes(0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawElements(GL_TRIANGLES,
                   static_cast<GLsizei>(std::min<std::size_t>(quadCount, kQuadsPerDraw) * 6),
                   GL_UNSIGNED_SHORT, nullptr);
    glDisableVertexAttribArray(kColor);
    ++stats_.drawCalls;
}

}  // namespace eng
