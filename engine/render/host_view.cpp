#include "engine/render/host_view.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include "engine/core/log.h"

namespace eng {

HostView::HostView() = default;

HostView::~HostView() { reset(); }

bool HostView::contextCurrent() { return eglGetCurrentContext() != EGL_NO_CONTEXT; }

void HostView::setBookSize(int width, int height) {
    bookWidth_ = width;
    bookHeight_ = height;
    applyLayout();
}

void HostView::surfaceCreated(int width, int height) {
    surfaceWidth_ = width;
    surfaceHeight_ = height;
    applyLayout();
    // A renderer that exists is brought back by the reload hooks, which the entry runs next.
    if (!renderer_) ensureRenderer();
}

void HostView::surfaceChanged(int width, int height) {
    surfaceWidth_ = width;
    surfaceHeight_ = height;
    applyLayout();
}

void HostView::applyLayout() {
    int bw = bookWidth_ > 0 ? bookWidth_ : surfaceWidth_, bh = bookHeight_ > 0 ? bookHeight_ : surfaceHeight_;
    int sw = surfaceWidth_ > 0 ? surfaceWidth_ : bw, sh = surfaceHeight_ > 0 ? surfaceHeight_ : bh;
    box_ = Letterbox::fit(bw, bh, sw, sh);
    if (!renderer_) return;
    renderer_->setSurfaceSize(box_.drawableWidth, box_.drawableHeight);
    renderer_->setViewport(box_.x, box_.y, box_.width, box_.height);
}

std::optional<Letterbox::Point> HostView::toBook(float x, float y, bool clamp) const {
    return box_.toBook(x, y, clamp);
}

bool HostView::ensureRenderer() {
    if (!contextCurrent()) return false;
    if (!renderer_) {
        renderer_ = std::make_unique<GlRenderer>();
        context_ = eglGetCurrentContext();
        applyLayout();
    } else if (eglGetCurrentContext() != context_) {
        // The host made a new context without telling us: its names are not ours, reload all.
        logWarning("renderer: the GL context changed without a new surface; reloading");
        invalidateState();
        reloadShaders();
        reinitPrimitives();
        reloadTextures();
        restoreDefaults();
    }
    return true;
}

void HostView::renderFrame(Scene* running, const Transition* transition) {
    drew_ = false;
    if (!ensureRenderer()) return;
    // Whatever the host bound is the screen: 0 for a window, its own framebuffer otherwise.
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    renderer_->setScreenFramebuffer(static_cast<unsigned>(framebuffer));
    renderer_->renderFrame(running, transition);
    drew_ = true;
}

void HostView::uploadAhead() {
    if (renderer_ && contextCurrent() && eglGetCurrentContext() == context_) renderer_->uploadAhead();
}

void HostView::invalidateState() {
    if (!renderer_) {
        ensureRenderer();
        return;
    }
    renderer_->invalidateState();
    context_ = eglGetCurrentContext();
}

void HostView::reloadShaders() {
    if (renderer_ && contextCurrent()) renderer_->reloadShaders();
}
void HostView::reinitPrimitives() {
    if (renderer_ && contextCurrent()) renderer_->reinitPrimitives();
}
void HostView::reloadTextures() {
    if (renderer_ && contextCurrent()) renderer_->reloadTextures();
}
void HostView::restoreDefaults() {
    if (!renderer_ || !contextCurrent()) return;
    applyLayout();
    renderer_->restoreDefaults();
}

void HostView::reset() {
    if (renderer_ && eglGetCurrentContext() != context_) renderer_->invalidateState();
    renderer_.reset();
    context_ = nullptr;
    bookWidth_ = bookHeight_ = surfaceWidth_ = surfaceHeight_ = 0;
    box_ = Letterbox{};
    drew_ = false;
}

}  // namespace eng
