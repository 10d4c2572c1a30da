// What the renderer's files share: the GPU copy of a picture, the vertex attributes' slots and the
// size of one draw call. Private to engine/render.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/image/texture.h"

namespace eng {

// Which context a GL name belongs to: names from before a context loss, or from a renderer that is
// gone, are never deleted (they mean nothing now); such textures are simply uploaded afresh.
// A texture may be let go while its context is not current (a host draws only now and then), so
// its name waits in `doomed` until the renderer next has the context.
struct GlLife {
    bool alive = true;
    unsigned generation = 1;
    std::vector<unsigned> doomed;
};

struct GlTexture : GpuTexture {
    std::shared_ptr<GlLife> owner;
    unsigned generation = 0;
    GLuint name = 0;
    unsigned version = 0;
    bool opaque = false;  // every texel's alpha is 255
    int rowsSent = 0;     // a picture uploaded ahead goes in bands of rows over several frames
    bool complete = false;
    bool drawn = false;  // a frame, or a tick preparing ahead, has drawn with it
    ~GlTexture() override {
        if (name && owner && owner->alive && owner->generation == generation)
            owner->doomed.push_back(name);
    }
};

namespace render_detail {

// Short indices address 65,536 vertices: a draw call covers at most this many quads.
constexpr std::uint32_t kQuadsPerDraw = 16384;

enum Attribute : GLuint { kPosition = 0, kTexCoord = 1, kColor = 2 };

// For the texture bound now.
void setSamplerDefaults();
// Points the three attributes at QuadVertex data starting `offset` bytes into the bound buffer.
void pointAttributes(std::uintptr_t offset);

}  // namespace render_detail
}  // namespace eng
