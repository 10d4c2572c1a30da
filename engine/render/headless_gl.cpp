/*
 * Builds a windowless GLES2 context on one EGL display shared by the process, and gives it
 * something to draw into. Opening picks a configuration, creates the context, then tries a pbuffer
 * and falls back to a texture-backed framebuffer object. A ring of further framebuffer objects can
 * stand in front of that surface, and drawing, swapping and reading back then follow the ring's
 * back index. GL names are created and deleted only with this context current, so teardown makes
 * it current first, frees the ring, then the surface, and the context last.
 */
#include "engine/render/headless_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/render/read_back.h"

namespace eng {

namespace {

// Checked before a size reaches EGL or GL. At this limit an RGBA8 picture takes 16384 × 16384 × 4
// = 1,073,741,824 bytes, which still fits a signed 32-bit integer.
constexpr int kMaxSide = 16384;

// Matches whole words of a space-separated list: looking for "EGL_a" in "EGL_a_b EGL_a" passes
// over the first hit, since '_' follows it, and accepts the second. A null list holds nothing. The
// name must not be empty, because the search moves on by its length.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// Reading the EGL error also resets it, so this has to run once, right after the call that failed
// and before another EGL call.
std::string eglErrorText() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "EGL error 0x%04x", static_cast<unsigned>(eglGetError()));
    return buf;
}

// One display for the whole process: it stays initialised, so contexts can come and go.
EGLDisplay surfacelessDisplay(std::string& why) {
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    static bool tried = false;
    // The first outcome is final: a failure is remembered with its reason and not tried again in
    // this process.
    if (tried) {
        why = failure;
        return display;
    }
    tried = true;
    // Asking without a display lists what EGL itself can do before one exists. EGL versions that
    // cannot answer return null, which counts as not having the platform.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        failure = "EGL has no surfaceless platform";
    } else if (auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                   eglGetProcAddress("eglGetPlatformDisplayEXT"));
               !getDisplay) {
        failure = "eglGetPlatformDisplayEXT is missing";
    } else {
        // Held in a local until it is initialised, so callers can take anything other than
        // EGL_NO_DISPLAY as ready for use.
        EGLDisplay d = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor))
            failure = "cannot initialise the surfaceless display (" + eglErrorText() + ")";
        else
            display = d;
    }
    why = failure;
    return display;
}

}  // namespace

// The state is -1 before the probe, then 0 or 1. The first call makes its own small context
// current and then leaves none, so make it before setting up a context that must stay current.
bool HeadlessGl::available() {
    static int known = -1;
    if (known < 0) {
        auto probe = create(16, 16);
        known = probe != nullptr;
        // Leave no context current from a mere probe.
        probe.reset();
    }
    return known == 1;
}

std::unique_ptr<HeadlessGl> HeadlessGl::create(int width, int height) {
    std::unique_ptr<HeadlessGl> gl(new HeadlessGl());
    // A failed open needs no cleanup here: the destructor closes whatever had been made.
    if (!gl->open(width, height)) return nullptr;
    return gl;
}

HeadlessGl::~HeadlessGl() { close(); }

bool HeadlessGl::open(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        logWarning("headless GL: unusable surface size " + std::to_string(width) + "x" +
                   std::to_string(height));
        return false;
    }
    std::string why;
    EGLDisplay display = surfacelessDisplay(why);
    if (display == EGL_NO_DISPLAY) {
        logWarning("headless GL: " + why);
        return false;
    }
    // The bound API is per-thread state that eglCreateContext reads, so it is set before the
    // context is made.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        logWarning("headless GL: no OpenGL ES API (" + eglErrorText() + ")");
        return false;
    }
    const EGLint common[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                             EGL_RED_SIZE,        8,
                             EGL_GREEN_SIZE,      8,
                             EGL_BLUE_SIZE,       8,
                             EGL_ALPHA_SIZE,      8};
    EGLint withPbuffer[16], anySurface[16];
    std::memcpy(withPbuffer, common, sizeof common);
    std::memcpy(anySurface, common, sizeof common);
    // Ten entries are shared, so the pbuffer list ends at index 12, within its 16.
    const int n = sizeof common / sizeof common[0];
    withPbuffer[n] = EGL_SURFACE_TYPE;
    withPbuffer[n + 1] = EGL_PBUFFER_BIT;
    withPbuffer[n + 2] = EGL_NONE;
    anySurface[n] = EGL_NONE;

    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig succeeds even when nothing matches, hence the separate test of the count.
    bool pbuffer = eglChooseConfig(display, withPbuffer, &config, 1, &count) && count > 0;
    if (!pbuffer && !(eglChooseConfig(display, anySurface, &config, 1, &count) && count > 0)) {
        logWarning("headless GL: no RGBA8 OpenGL ES 2 configuration (" + eglErrorText() + ")");
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        logWarning("headless GL: cannot create an OpenGL ES 2 context (" + eglErrorText() + ")");
        return false;
    }
    // Stored before the surface is attempted, so that close() can undo the later failures; it does
    // nothing while this is null.
    context_ = context;
    config_ = config;
    if (pbuffer) {
        const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        EGLSurface surface = eglCreatePbufferSurface(display, config, size);
        // A driver that lists pbuffers but cannot make one of this size falls back to a framebuffer
        // object.
        if (surface != EGL_NO_SURFACE) surface_ = surface;
    }
    // Without a pbuffer the context is made current with no surface at all, which fails on drivers
    // that do not support that.
    EGLSurface draw = surface_ ? static_cast<EGLSurface>(surface_) : EGL_NO_SURFACE;
    if (!eglMakeCurrent(display, draw, draw, context)) {
        logWarning("headless GL: cannot make the context current (" + eglErrorText() + ")");
        close();
        return false;
    }
    width_ = width;
    height_ = height;
    if (!surface_ && !makeSurface(width, height)) {
        logWarning("headless GL: cannot make a " + std::to_string(width) + "x" +
                   std::to_string(height) + " framebuffer object");
        close();
        return false;
    }
    return true;
}

// The old ring and the frames in it go first, so if the new one fails the plain surface is left in
// use. The context must be current for those deletions. The second makeCurrent is needed because
// building a ring of 3 leaves buffer 2 bound, while drawing has to start in buffer 0.
bool HeadlessGl::setBufferCount(int count) {
    if (!context_) return false;
    makeCurrent();
    destroyRing();
    bool ok = count <= 1 || makeRing(count);
    makeCurrent();
    return ok;
}

bool HeadlessGl::makeRing(int count) {
    for (int i = 0; i < count; ++i) {
        RingBuffer b;
        glGenTextures(1, &b.texture);
        glBindTexture(GL_TEXTURE_2D, b.texture);
        // The default minifying filter expects mipmaps, and this texture has a single level.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glGenFramebuffers(1, &b.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, b.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, b.texture, 0);
        // Added before the completeness check, so that destroyRing also frees the buffer that
        // failed.
        ring_.push_back(b);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            logWarning("headless GL: cannot make a ring of " + std::to_string(count) + " buffers");
            destroyRing();
            return false;
        }
        // A buffer never drawn holds no earlier frame: black, as a fresh swap chain's would be.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    back_ = 0;
    return true;
}

void HeadlessGl::destroyRing() {
    for (RingBuffer& b : ring_) {
        glDeleteFramebuffers(1, &b.framebuffer);
        glDeleteTextures(1, &b.texture);
    }
    ring_.clear();
    back_ = 0;
}

// With 3 buffers the back index runs 0, 1, 2, 0, so a buffer comes round again after three swaps,
// still holding its old frame. Without a ring there is nothing to swap.
void HeadlessGl::swapBuffers() {
    if (ring_.empty()) return;
    back_ = (back_ + 1) % ring_.size();
    // Framebuffer names mean something only in their own context. If another is current, the
    // binding waits for the next makeCurrent.
    if (eglGetCurrentContext() == static_cast<EGLContext>(context_))
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer());
}

// Needs the context current. Success leaves the new framebuffer object bound; failure deletes both
// names and leaves them 0.
bool HeadlessGl::makeSurface(int width, int height) {
    glGenTextures(1, &colorTexture_);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) destroySurface();
    return complete;
}

void HeadlessGl::destroySurface() {
    std::string why;
    EGLDisplay display = surfacelessDisplay(why);
    if (surface_) {
        // EGL puts off destroying a surface that is still current, so it is detached first. The
        // context itself stays current for the GL deletions that follow.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context_));
        eglDestroySurface(display, static_cast<EGLSurface>(surface_));
        surface_ = nullptr;
    }
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colorTexture_) glDeleteTextures(1, &colorTexture_);
    framebuffer_ = colorTexture_ = 0;
}

// A bad size is refused before anything is touched, so the old surface survives it. A later
// failure keeps the context, but the old surface is already gone.
bool HeadlessGl::resize(int width, int height) {
    if (!context_) return false;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        logWarning("headless GL: unusable surface size " + std::to_string(width) + "x" +
                   std::to_string(height));
        return false;
    }
    makeCurrent();
    // The ring's length and the kind of surface are both noted before the calls that erase them.
    int buffers = bufferCount();
    destroyRing();
    bool pbuffer = surface_ != nullptr;
    destroySurface();
    std::string why;
    EGLDisplay display = surfacelessDisplay(why);
    // Only a view that had a pbuffer asks for another. If that fails it moves to a framebuffer
    // object and stays with one through later resizes.
    if (pbuffer) {
        const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        EGLSurface surface =
            eglCreatePbufferSurface(display, static_cast<EGLConfig>(config_), size);
        if (surface != EGL_NO_SURFACE) surface_ = surface;
    }
    EGLSurface draw = surface_ ? static_cast<EGLSurface>(surface_) : EGL_NO_SURFACE;
    eglMakeCurrent(display, draw, draw, static_cast<EGLContext>(context_));
    width_ = width;
    height_ = height;
    if (!surface_ && !makeSurface(width, height)) {
        logWarning("headless GL: cannot resize the surface to " + std::to_string(width) + "x" +
                   std::to_string(height));
        return false;
    }
    return buffers <= 1 || makeRing(buffers);
}

bool HeadlessGl::recreate(int width, int height) {
    // Read first, since close() empties the ring. If opening then fails, the count is lost and the
    // object is left without a context.
    int buffers = bufferCount();
    close();
    if (!open(width, height)) return false;
    return buffers <= 1 || setBufferCount(buffers);
}

void HeadlessGl::makeCurrent() const {
    if (!context_) return;
    std::string why;
    EGLSurface draw = surface_ ? static_cast<EGLSurface>(surface_) : EGL_NO_SURFACE;
    eglMakeCurrent(surfacelessDisplay(why), draw, draw, static_cast<EGLContext>(context_));
    // The binding belongs to the context and outlasts a switch away, so it is set again here
    // rather than trusted to be the back buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer());
}

void HeadlessGl::release() const {
    std::string why;
    eglMakeCurrent(surfacelessDisplay(why), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

Image HeadlessGl::readPixels() const { return read(framebuffer()); }

Image HeadlessGl::readFront() const {
    if (ring_.empty()) return readPixels();
    // Adding the size before subtracting keeps the unsigned index from wrapping: with 3 buffers
    // and back 0, the front is (0 + 3 - 1) % 3 = 2. Before any swap that buffer is still black.
    return read(ring_[(back_ + ring_.size() - 1) % ring_.size()].framebuffer);
}

// The context must already be current. After a successful read the back buffer is bound again, so
// drawing continues there even when the front was read.
Image HeadlessGl::read(unsigned framebuffer) const {
    Image image = readFramebuffer(framebuffer, 0, 0, width_, height_);
    if (image.rgba.empty()) return image;
    glBindFramebuffer(GL_FRAMEBUFFER, this->framebuffer());
    return image;
}

// The context is detached before it is destroyed, as EGL would otherwise keep it alive while
// current. The display stays initialised for other contexts, and the cleared fields make a second
// close harmless.
void HeadlessGl::close() {
    if (!context_) return;
    std::string why;
    EGLDisplay display = surfacelessDisplay(why);
    makeCurrent();
    destroyRing();
    destroySurface();
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, static_cast<EGLContext>(context_));
    context_ = nullptr;
    config_ = nullptr;
    width_ = height_ = 0;
}

}  // namespace eng
