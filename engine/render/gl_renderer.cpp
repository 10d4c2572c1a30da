#include "engine/render/gl_renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/log.h"
#include "engine/image/texture.h"
#include "engine/image/texture_cache.h"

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

namespace {

// Short indices address 65,536 vertices: a draw call covers at most this many quads.
constexpr std::uint32_t kQuadsPerDraw = 16384;

// One vertex shader for every quad and for the curled page: window points, texture coordinates,
// tint.
const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform vec4 u_projection;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_Position = vec4(a_position * u_projection.xy + u_projection.zw, 0.0, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

const char* kFragmentPrecision = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_color;
)";

const char* kSpriteFragment = R"(
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";

// The back of the page is paper with the picture showing faintly through; the tint is the light.
const char* kCurlFragment = R"(
void main() {
    vec4 c = texture2D(u_texture, v_texCoord);
    if (!gl_FrontFacing) c.rgb = mix(c.rgb, vec3(0.96, 0.94, 0.9) * c.a, 0.8);
    gl_FragColor = vec4(c.rgb * v_color.rgb, c.a);
}
)";

enum Attribute : GLuint { kPosition = 0, kTexCoord = 1, kColor = 2 };

GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    const char* parts[2] = {kFragmentPrecision, source};
    if (kind == GL_FRAGMENT_SHADER)
        glShaderSource(shader, 2, parts, nullptr);
    else
        glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        logError(std::string("renderer: shader does not compile: ") + log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint link(const char* vertexSource, const char* fragmentSource) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource),
           fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, kPosition, "a_position");
    glBindAttribLocation(program, kTexCoord, "a_texCoord");
    glBindAttribLocation(program, kColor, "a_color");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[512] = "";
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        logError(std::string("renderer: shaders do not link: ") + log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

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

void setSamplerDefaults() {
    // Clamped, linear and without mipmaps: the only combination GLES2 allows for any picture size.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

GlRenderer::GlRenderer() : life_(std::make_shared<GlLife>()) {
    reloadShaders();
    reinitPrimitives();
    restoreDefaults();
}

GlRenderer::~GlRenderer() {
    // Free what this renderer put on the GPU while its context is still current.
    TextureCache::instance().forEach([this](Texture& texture) {
        auto* gpu = dynamic_cast<GlTexture*>(texture.gpu.get());
        if (gpu && gpu->owner == life_) texture.gpu.reset();
    });
    deleteObjects();
    deleteDoomed();
    life_->alive = false;
}

void GlRenderer::deleteDoomed() {
    if (life_->doomed.empty()) return;
    glDeleteTextures(static_cast<GLsizei>(life_->doomed.size()), life_->doomed.data());
    life_->doomed.clear();
}

void GlRenderer::deleteObjects() {
    if (sprite_.name) glDeleteProgram(sprite_.name);
    if (curl_.name) glDeleteProgram(curl_.name);
    sprite_ = curl_ = Program{};
    GLuint buffers[] = {quadVertices_, quadIndices_, curlVertices_, curlIndices_};
    for (GLuint b : buffers)
        if (b) glDeleteBuffers(1, &b);
    quadVertices_ = quadIndices_ = curlVertices_ = curlIndices_ = 0;
    if (white_) glDeleteTextures(1, &white_);
    white_ = 0;
    for (Target& t : targets_) {
        if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
        if (t.texture) glDeleteTextures(1, &t.texture);
        t = Target{};
    }
}

void GlRenderer::setSurfaceSize(int width, int height) {
    surface_ = {0, 0, std::max(0, width), std::max(0, height)};
    if (!viewportSet_) viewport_ = surface_;
}

void GlRenderer::setViewport(int x, int y, int width, int height) {
    viewport_ = {x, y, std::max(0, width), std::max(0, height)};
    viewportSet_ = true;
}

Size GlRenderer::windowSize() const {
    Size window = Director::instance().winSize();
    if (window.width <= 0 || window.height <= 0)
        window = Size(static_cast<float>(viewport_.width), static_cast<float>(viewport_.height));
    return window;
}

void GlRenderer::invalidateState() {
    // The context that held these names is gone; a new generation makes every texture upload again.
    ++life_->generation;
    life_->doomed.clear();
    sprite_ = curl_ = Program{};
    quadVertices_ = quadIndices_ = curlVertices_ = curlIndices_ = white_ = 0;
    for (Target& t : targets_) t = Target{};
    blend_ = -1;
    turnShadersRun_ = false;
    damage_.forget();
}

void GlRenderer::reloadShaders() {
    if (sprite_.name) glDeleteProgram(sprite_.name);
    if (curl_.name) glDeleteProgram(curl_.name);
    sprite_.name = link(kVertexShader, kSpriteFragment);
    curl_.name = link(kVertexShader, kCurlFragment);
    for (Program* p : {&sprite_, &curl_}) {
        if (!p->name) continue;
        p->projection = glGetUniformLocation(p->name, "u_projection");
        p->sampler = glGetUniformLocation(p->name, "u_texture");
        glUseProgram(p->name);
        glUniform1i(p->sampler, 0);
    }
    glUseProgram(0);
}

void GlRenderer::reinitPrimitives() {
    GLuint buffers[] = {quadVertices_, quadIndices_, curlVertices_, curlIndices_};
    for (GLuint b : buffers)
        if (b) glDeleteBuffers(1, &b);
    glGenBuffers(1, &quadVertices_);
    glGenBuffers(1, &quadIndices_);
    glGenBuffers(1, &curlVertices_);
    glGenBuffers(1, &curlIndices_);
    // Every quad is two triangles over its four corners (lower left, lower right, upper left, upper
    // right).
    std::vector<std::uint16_t> indices(kQuadsPerDraw * 6);
    for (std::uint32_t q = 0; q < kQuadsPerDraw; ++q) {
        auto v = static_cast<std::uint16_t>(q * 4);
        std::uint16_t quad[6] = {v,
                                 static_cast<std::uint16_t>(v + 1),
                                 static_cast<std::uint16_t>(v + 2),
                                 static_cast<std::uint16_t>(v + 2),
                                 static_cast<std::uint16_t>(v + 1),
                                 static_cast<std::uint16_t>(v + 3)};
        std::copy(quad, quad + 6, indices.begin() + q * 6);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof indices[0]), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    if (white_) glDeleteTextures(1, &white_);
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    setSamplerDefaults();
    const std::uint8_t texel[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);

    // Pictures larger than this context takes are refused before they are decoded.
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    Texture::setSideLimit(maxSide);
}

void GlRenderer::reloadTextures() {
    // Before restoreDefaults in the hooks' order: a new context unpacks with its own alignment.
    claimState();
    TextureCache::instance().forEach([this](Texture& texture) {
        if (texture.gpu) textureName(texture);
    });
}

void GlRenderer::restoreDefaults() {
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    vertexAttributes_ = attributes;
    claimState();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glClearColor(clear_[0], clear_[1], clear_[2], 1);
    glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
}

void GlRenderer::claimState() {
    // A host may draw between frames (an overlay, a recorder) and leave anything behind; taken back
    // once a frame. Program, buffers, attribute pointers, framebuffer, viewport and clear colour
    // are set before each use anyway.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DITHER);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDisable(GL_SAMPLE_COVERAGE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glFrontFace(GL_CCW);  // the curl tells its page's back by gl_FrontFacing
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    blend_ = static_cast<int>(BlendMode::Premultiplied);
    // Opaque pictures go up as RGB, whose rows of an odd width are not 4-byte aligned.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Uploads bind on the active unit, and the samplers read unit 0.
    glActiveTexture(GL_TEXTURE0);
    // Only QuadVertex's three attributes read arrays.
    for (int i = kColor + 1; i < vertexAttributes_; ++i)
        glDisableVertexAttribArray(static_cast<GLuint>(i));
}

void GlRenderer::ensureReady() {
    deleteDoomed();
    // A host that skipped the reload hooks after invalidateState still gets a working frame.
    if (!sprite_.name || !curl_.name) reloadShaders();
    if (!quadVertices_) reinitPrimitives();
    claimState();
}

GlTexture& GlRenderer::gpuCopy(Texture& texture) {
    auto* gpu = dynamic_cast<GlTexture*>(texture.gpu.get());
    if (!gpu || gpu->owner != life_ || gpu->generation != life_->generation) {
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
    auto* gpu = dynamic_cast<GlTexture*>(texture.gpu.get());
    bool ours = gpu && gpu->owner == life_ && gpu->generation == life_->generation;
    if (ours && gpu->complete && gpu->version == texture.version()) return gpu->name;
    // Needed now: the rest of it goes whatever the frame's budget.
    sendRows(texture, SIZE_MAX);
    return static_cast<GlTexture&>(*texture.gpu).name;
}

void GlRenderer::uploadAhead() {
    stats_ = FrameStats{};
    tickBytes_ = 0;
    ensureReady();
    uploadAheadWithin(uploadBudget_);
    // An idle tick has no transition running.
    if (tickBytes_ == 0) prepareAhead();
}

void GlRenderer::uploadAheadWithin(std::size_t budget) {
    deleteDoomed();
    for (const RefPtr<Texture>& texture : TextureCache::instance().ahead()) {
        if (tickBytes_ >= budget) return;
        auto* gpu = dynamic_cast<GlTexture*>(texture->gpu.get());
        bool ours = gpu && gpu->owner == life_ && gpu->generation == life_->generation;
        if (ours && gpu->complete && gpu->version == texture->version()) continue;
        // Only what the worker has finished: the drawing thread never decodes ahead.
        if (!texture->collectDecoded()) continue;
        if (!sendRows(*texture, budget - tickBytes_)) return;
    }
}

bool GlRenderer::hasUploadsAhead() const {
    for (const RefPtr<Texture>& texture : TextureCache::instance().ahead()) {
        auto* gpu = dynamic_cast<GlTexture*>(texture->gpu.get());
        bool ours = gpu && gpu->owner == life_ && gpu->generation == life_->generation;
        if (!(ours && gpu->complete && gpu->version == texture->version()) && texture->hasImage())
            return true;
    }
    return false;
}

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
    if (opaque != (blend_ == kOpaque) || blend_ < 0) {
        if (opaque)
            glDisable(GL_BLEND);
        else
            glEnable(GL_BLEND);
    }
    blend_ = state;
    if (opaque) return;
    if (mode == BlendMode::Additive)
        glBlendFunc(GL_ONE, GL_ONE);
    else
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

namespace {
// Points the three attributes at QuadVertex data starting `offset` bytes into the bound buffer.
void pointAttributes(std::uintptr_t offset) {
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
}  // namespace

void GlRenderer::collect(const Node* root, DrawList& list) {
    list.clear();
    if (root) root->visit(list, Affine::identity());
}

void GlRenderer::bindTarget(unsigned framebuffer, const Rectangle& area) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(area.x, area.y, area.width, area.height);
    glClearColor(clear_[0], clear_[1], clear_[2], 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GlRenderer::drawList(const DrawList& list, const std::vector<std::uint8_t>* only,
                          bool upload) {
    const auto& commands = list.commands();
    stats_.quads += list.quadCount();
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
    auto opaqueRun = [&](const DrawCommand& c) {
        auto* gpu = c.texture ? dynamic_cast<GlTexture*>(c.texture->gpu.get()) : nullptr;
        if (!gpu || !gpu->opaque || c.blend != BlendMode::Premultiplied) return false;
        for (size_t v = c.firstQuad * 4; v < (c.firstQuad + c.quadCount) * 4; ++v)
            if (vertices[v].a != 255) return false;
        return true;
    };

    glBindBuffer(GL_ARRAY_BUFFER, quadVertices_);
    if (upload)
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(QuadVertex)),
                     vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices_);
    useProgram(sprite_);
    std::uint32_t base = ~0u;
    auto pointAt = [&](std::uint32_t firstQuad) {
        if (base == firstQuad) return;
        base = firstQuad;
        pointAttributes(static_cast<std::uintptr_t>(firstQuad) * 4 * sizeof(QuadVertex));
    };
    pointAt(0);
    GLuint bound = ~0u;
    for (size_t i = 0; i < commands.size(); ++i) {
        if (only && !(*only)[i]) continue;
        const DrawCommand& c = commands[i];
        if (names_[i] != bound) glBindTexture(GL_TEXTURE_2D, bound = names_[i]);
        setBlend(c.blend, opaqueRun(c));
        for (std::uint32_t done = 0; done < c.quadCount;) {
            std::uint32_t first = c.firstQuad + done;
            // Past the reach of short indices, the attributes move up to start at this run.
            if (first + 1 > base + kQuadsPerDraw || first < base) pointAt(first);
            std::uint32_t count = std::min(c.quadCount - done, base + kQuadsPerDraw - first);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first - base) *
                                                         6 * sizeof(std::uint16_t)));
            ++stats_.drawCalls;
            ++stats_.sceneBatches;
            done += count;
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
    stats_ = FrameStats{};
    ensureReady();
    beginScreen();
    drawList(list);
}

void GlRenderer::renderFrame(Scene* running, const Transition* transition) {
    planFrame(running, transition, 0);
    drawPlanned();
}

void GlRenderer::updateMapping() {
    Size window = windowSize();
    damage_.setMapping({viewport_.x, viewport_.y, viewport_.width, viewport_.height},
                       static_cast<float>(viewport_.width) / window.width,
                       static_cast<float>(viewport_.height) / window.height);
}

const GlRenderer::FramePlan& GlRenderer::planFrame(Scene* running, const Transition* transition,
                                                   int bufferAge) {
    updateMapping();
    double progress = transition ? transition->progress() : 1;
    // At its ends a transition is exactly one of its scenes, drawn directly.
    Scene* whole = running;
    if (transition && transition->outgoing && transition->incoming) {
        if (progress <= 0)
            whole = transition->outgoing.get();
        else if (progress < 1)
            whole = nullptr;
        else
            whole = transition->incoming.get();
    }
    PixelRect screen{viewport_.x, viewport_.y, viewport_.width, viewport_.height};
    planned_ = whole;
    plannedTransition_ = transition;
    plan_.transition = !whole;
    if (!whole) {
        // Both pages move all over the screen; the frame after it starts from nothing known.
        damage_.forget();
        plan_.changes = plan_.redraw = DamageRegion::whole(screen);
        return plan_;
    }
    list_.setRecordsSpans(true);
    collect(whole, list_);
    plan_.changes = damage_.compare(list_);
    plan_.redraw = damage_.forBufferAge(bufferAge, plan_.changes);
    return plan_;
}

void GlRenderer::drawPlanned() {
    stats_ = FrameStats{};
    tickBytes_ = 0;
    ensureReady();
    if (plan_.transition && plannedTransition_) {
        drawTransition(*plannedTransition_);
    } else if (plan_.redraw.isWhole()) {
        beginScreen();
        drawList(list_);
    } else {
        drawDamaged(list_, plan_.redraw.rects());
    }
    damage_.drawn(plan_.changes);
    // What this frame's own pictures left of the budget goes to the pictures of the next screens.
    uploadAheadWithin(uploadBudget_);
    if (!plannedTransition_ && tickBytes_ == 0) prepareAhead();
}

void GlRenderer::drawToScreen(const DrawList& list, const std::vector<PixelRect>& rects) {
    stats_ = FrameStats{};
    ensureReady();
    drawDamaged(list, rects);
}

void GlRenderer::drawDamaged(const DrawList& list, const std::vector<PixelRect>& rects) {
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer_);
    glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    glClearColor(clear_[0], clear_[1], clear_[2], 1);
    glEnable(GL_SCISSOR_TEST);
    const auto& vertices = list.vertices();
    quadPixels_.clear();
    for (std::size_t q = 0; q < list.quadCount(); ++q) {
        const QuadVertex* corner = &vertices[q * 4];
        PointBox box{corner[0].x, corner[0].y, corner[0].x, corner[0].y};
        for (int i = 1; i < 4; ++i) {
            box.minX = std::min(box.minX, corner[i].x);
            box.minY = std::min(box.minY, corner[i].y);
            box.maxX = std::max(box.maxX, corner[i].x);
            box.maxY = std::max(box.maxY, corner[i].y);
        }
        quadPixels_.push_back(damage_.toPixels(box));
    }
    const auto& commands = list.commands();
    for (const PixelRect& rect : rects) {
        glScissor(rect.x, rect.y, rect.width, rect.height);
        glClear(GL_COLOR_BUFFER_BIT);
        // The runs of which a quad reaches into the rectangle, each drawn whole as in a whole
        // frame: the software rasteriser blends an odd pixel one step off when a run is cut
        // down to the quads that reach in (the page sweep saw it on pages 1 and 27).
        reaching_.assign(commands.size(), 0);
        for (std::size_t i = 0; i < commands.size(); ++i)
            for (std::uint32_t q = commands[i].firstQuad;
                 q < commands[i].firstQuad + commands[i].quadCount && !reaching_[i]; ++q)
                reaching_[i] = quadPixels_[q].intersects(rect);
        // The vertices go up once, for the first rectangle.
        drawList(list, &reaching_, &rect == rects.data());
        stats_.redrawnPixels += rect.area();
        ++stats_.damageRects;
    }
    glDisable(GL_SCISSOR_TEST);
}

bool GlRenderer::ensureTarget(Target& target) {
    int w = viewport_.width, h = viewport_.height;
    // One GL refused at this size is not asked again: every turn falls back alike.
    if (target.framebuffer && target.width == w && target.height == h) return target.complete;
    if (!target.texture) glGenTextures(1, &target.texture);
    if (!target.framebuffer) glGenFramebuffers(1, &target.framebuffer);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    setSamplerDefaults();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, refuseTargets_ ? 0 : w, refuseTargets_ ? 0 : h, 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    target.complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    target.width = w;
    target.height = h;
    ++stats_.targetsMade;
    if (!target.complete)
        logError("renderer: cannot draw into a " + std::to_string(w) + "x" + std::to_string(h) +
                 " texture; page turns show their pages without the curl");
    return target.complete;
}

bool GlRenderer::targetsSized() const {
    return std::all_of(std::begin(targets_), std::end(targets_), [&](const Target& t) {
        return t.framebuffer && t.width == viewport_.width && t.height == viewport_.height;
    });
}

bool GlRenderer::turnPrepared() const { return targetsSized() && turnShadersRun_; }

void GlRenderer::prepareAhead() {
    if (viewport_.width <= 0 || viewport_.height <= 0) return;
    // The first use of a target, of a combination of state or of a picture may cost the driver
    // (memory, a shader variant, a deferred upload); a tick with time to spare pays it instead of
    // the first turn or the first frame of the next screen. All of it goes into the targets, which
    // every turn clears first.
    auto undrawn = [&](const RefPtr<Texture>& texture) {
        auto* gpu = dynamic_cast<GlTexture*>(texture->gpu.get());
        return gpu && gpu->owner == life_ && gpu->generation == life_->generation &&
               gpu->complete && !gpu->drawn;
    };
    const auto& ahead = TextureCache::instance().ahead();
    const bool turn = !turnPrepared();
    if (!turn && std::none_of(ahead.begin(), ahead.end(), undrawn)) return;
    const FrameStats frame = stats_;
    int pictures = 0;
    // Both, so that a refused pair is known at this size and not asked again.
    const bool made = ensureTarget(targets_[0]), madeToo = ensureTarget(targets_[1]);
    if (made && madeToo) {
        Target& page = targets_[0];
        Target& scratch = targets_[1];
        if (turn) {
            bindTarget(scratch.framebuffer, {0, 0, scratch.width, scratch.height});
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, scratch.framebuffer);
            glViewport(0, 0, scratch.width, scratch.height);
        }
        const QuadVertex speck[4] = {{0, 0, 0, 0, 255, 255, 255, 255},
                                     {1, 0, 1, 0, 255, 255, 255, 255},
                                     {0, 1, 0, 1, 255, 255, 255, 255},
                                     {1, 1, 1, 1, 255, 255, 255, 255}};
        if (turn) {
            for (int state : {static_cast<int>(BlendMode::Premultiplied), kOpaque,
                              static_cast<int>(BlendMode::Additive)}) {
                setBlend(
                    state == kOpaque ? BlendMode::Premultiplied : static_cast<BlendMode>(state),
                    state == kOpaque);
                drawQuads(white_, speck, 1);
            }
        }
        for (const RefPtr<Texture>& texture : ahead) {
            if (!undrawn(texture)) continue;
            auto& gpu = static_cast<GlTexture&>(*texture->gpu);
            // Opaque pictures are drawn with blending off where nothing tints them, on otherwise.
            if (gpu.opaque) {
                setBlend(BlendMode::Premultiplied, true);
                drawQuads(gpu.name, speck, 1);
            }
            setBlend(BlendMode::Premultiplied);
            drawQuads(gpu.name, speck, 1);
            gpu.drawn = true;
            ++pictures;
        }
        if (turn) {
            bindTarget(page.framebuffer, {0, 0, page.width, page.height});
            setBlend(BlendMode::Premultiplied);
            drawFullPage(scratch.texture, 1);
            drawCurl(scratch.texture, 0.5);
        }
    }
    // A refused target is prepared as well: turns fall back without trying it again.
    turnShadersRun_ = true;
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer_);
    glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
    const int targetsMade = stats_.targetsMade;
    stats_ = frame;
    stats_.targetsMade = targetsMade;
    stats_.turnPrepared = turn;
    stats_.picturesPrepared = pictures;
}

void GlRenderer::drawScene(Scene* scene, Target& target) {
    bindTarget(target.framebuffer, {0, 0, target.width, target.height});
    collect(scene, list_);
    drawList(list_);
}

void GlRenderer::drawTransition(const Transition& transition) {
    double progress = transition.progress();
    if (!ensureTarget(targets_[0]) || !ensureTarget(targets_[1])) {
        // Without offscreen targets the change still shows its scenes, only without the effect.
        collect(progress < 0.5 ? transition.outgoing.get() : transition.incoming.get(), list_);
        beginScreen();
        drawList(list_);
        return;
    }
    Target& outgoing = targets_[0];
    Target& incoming = targets_[1];
    drawScene(transition.outgoing.get(), outgoing);
    drawScene(transition.incoming.get(), incoming);

    beginScreen();
    setBlend(BlendMode::Premultiplied);
    if (transition.request.kind == TransitionKind::CrossFade) {
        drawFullPage(incoming.texture, 1);
        drawFullPage(outgoing.texture, static_cast<float>(1 - progress));
        return;
    }
    if (!transition.request.backwards) {
        // The outgoing page curls away from the right edge over the incoming one.
        drawFullPage(incoming.texture, 1);
        drawCurl(outgoing.texture, progress);
    } else {
        // Turning back: the earlier page comes over from the left and uncurls onto the current one,
        // the forward turn played backwards.
        drawFullPage(outgoing.texture, 1);
        drawCurl(incoming.texture, 1 - progress);
    }
}

void GlRenderer::drawFullPage(unsigned texture, float fade) {
    Size window = windowSize();
    auto a = static_cast<std::uint8_t>(std::lround(std::clamp(fade, 0.0f, 1.0f) * 255));
    // Offscreen textures have their first row at the bottom.
    QuadVertex quad[4] = {{0, 0, 0, 0, a, a, a, a},
                          {window.width, 0, 1, 0, a, a, a, a},
                          {0, window.height, 0, 1, a, a, a, a},
                          {window.width, window.height, 1, 1, a, a, a, a}};
    drawQuads(texture, quad, 1);
}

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

void GlRenderer::drawCurl(unsigned texture, double progress) {
    curlMesh_.build(progress, windowSize());
    drawQuads(white_, curlMesh_.shadow().data(), curlMesh_.shadow().size() / 4);
    const auto& vertices = curlMesh_.vertices();
    const auto& indices = curlMesh_.indices();
    glBindBuffer(GL_ARRAY_BUFFER, curlVertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(QuadVertex)),
                 vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, curlIndices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)), indices.data(),
                 GL_STREAM_DRAW);
    useProgram(curl_);
    pointAttributes(0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, nullptr);
    glDisableVertexAttribArray(kColor);
    ++stats_.drawCalls;
}

Image GlRenderer::readPixels() const {
    Image image;
    image.width = viewport_.width;
    image.height = viewport_.height;
    image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
    if (image.rgba.empty()) return image;
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> upsideDown(image.rgba.size());
    glReadPixels(viewport_.x, viewport_.y, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE,
                 upsideDown.data());
    const size_t row = static_cast<size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&image.rgba[static_cast<size_t>(y) * row],
                    &upsideDown[static_cast<size_t>(image.height - 1 - y) * row], row);
    return image;
}

}  // namespace eng
