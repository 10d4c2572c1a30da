// The renderer's own GL objects (shaders, buffers, the white texel), the state each frame claims,
// the reload hooks after a lost context, and the read-back of a frame.
#include "engine/render/gl_renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/image/texture_cache.h"
#include "engine/render/gl_renderer_parts.h"
#include "engine/render/read_back.h"

namespace eng {

using namespace render_detail;

namespace {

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

// Whether a shader compiled or a program linked (`status` of `object`); if not, its info log is
// one error line.
template <class GetStatus, class GetLog>
bool succeeded(GLuint object, GLenum status, GetStatus getStatus, GetLog getLog,
               const char* failure) {
    GLint ok = GL_FALSE;
    getStatus(object, status, &ok);
    if (ok) return true;
    char log[512] = "";
    getLog(object, sizeof log, nullptr, log);
    logError(std::string("renderer: ") + failure + ": " + log);
    return false;
}

GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    const char* parts[2] = {kFragmentPrecision, source};
    if (kind == GL_FRAGMENT_SHADER)
        glShaderSource(shader, 2, parts, nullptr);
    else
        glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    if (!succeeded(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog,
                   "shader does not compile")) {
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
    if (!succeeded(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog,
                   "shaders do not link")) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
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
    dropPrefix();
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
    prefix_ = PrefixCache{};
    still_.forget();
    blend_ = -1;
    turnShadersRun_ = false;
    pageFresh_ = false;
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

Image GlRenderer::readPixels() const {
    return readFramebuffer(screenFramebuffer_, viewport_.x, viewport_.y, viewport_.width,
                           viewport_.height);
}

}  // namespace eng
