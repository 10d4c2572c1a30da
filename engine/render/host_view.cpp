#include "engine/render/host_view.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "engine/image/decode_worker.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/html5_webgl.h>
#endif

namespace eng {

namespace {

// The context current on this thread. A browser page makes its WebGL context itself, not
// through EGL, so there the page's context is asked for.
void* currentContext() {
#ifdef __EMSCRIPTEN__
    return reinterpret_cast<void*>(static_cast<intptr_t>(emscripten_webgl_get_current_context()));
#else
    return eglGetCurrentContext();
#endif
}

// Whether the page's canvas keeps what was drawn into it from one frame to the next.
bool canvasKeepsContents() {
#ifdef __EMSCRIPTEN__
    EmscriptenWebGLContextAttributes attributes;
    return emscripten_webgl_get_context_attributes(emscripten_webgl_get_current_context(),
                                                   &attributes) == EMSCRIPTEN_RESULT_SUCCESS &&
           attributes.preserveDrawingBuffer;
#else
    return false;
#endif
}

// EGL_BUFFER_AGE_EXT and EGL_BUFFER_AGE_KHR are the same attribute.
constexpr EGLint kBufferAge = 0x313D;
constexpr std::size_t kKeptBuffers = 8;

// What a display offers for drawing in part, looked up once per display.
struct DisplayFeatures {
    EGLDisplay display = EGL_NO_DISPLAY;
    bool bufferAge = false;
    bool partialUpdate = false;
    PFNEGLSETDAMAGEREGIONKHRPROC setDamageRegion = nullptr;
};

const DisplayFeatures& featuresOf(EGLDisplay display) {
    static DisplayFeatures features;
    if (features.display == display) return features;
    features = DisplayFeatures{display};
    const char* list = eglQueryString(display, EGL_EXTENSIONS);
    std::istringstream names(list ? list : "");
    for (std::string name; names >> name;) {
        if (name == "EGL_EXT_buffer_age") features.bufferAge = true;
        if (name == "EGL_KHR_partial_update") features.partialUpdate = true;
    }
    if (features.partialUpdate)
        features.setDamageRegion = reinterpret_cast<PFNEGLSETDAMAGEREGIONKHRPROC>(
            eglGetProcAddress("eglSetDamageRegionKHR"));
    features.partialUpdate = features.partialUpdate && features.setDamageRegion;
    // Partial update answers the same age query.
    features.bufferAge = features.bufferAge || features.partialUpdate;
    return features;
}

// The page on the screen, unless a transition is under way.
const Scene* pageShown() {
    const Director& director = Director::instance();
    return director.transition() ? nullptr : director.runningScene();
}

}  // namespace

HostView::HostView() = default;

HostView::~HostView() { reset(); }

bool HostView::contextCurrent() { return currentContext() != nullptr; }

void HostView::surfaceCreated(int width, int height) {
    surfaceWidth_ = width;
    surfaceHeight_ = height;
    // A new surface, perhaps a new context whose framebuffer names mean other buffers.
    wholeNext_ = true;
    kept_.clear();
    applyLayout();
    // A renderer that exists is brought back by the reload hooks, which the entry runs next.
    if (!renderer_) ensureRenderer();
}

void HostView::surfaceChanged(int width, int height) {
    surfaceWidth_ = width;
    surfaceHeight_ = height;
    wholeNext_ = true;
    applyLayout();
}

void HostView::applyLayout() {
    const Size window = Director::instance().winSize();
    int bw = window.width > 0 ? static_cast<int>(window.width) : surfaceWidth_,
        bh = window.height > 0 ? static_cast<int>(window.height) : surfaceHeight_;
    int sw = surfaceWidth_ > 0 ? surfaceWidth_ : bw, sh = surfaceHeight_ > 0 ? surfaceHeight_ : bh;
    box_ = Letterbox::fit(bw, bh, sw, sh);
    if (!renderer_) return;
    renderer_->setSurfaceSize(box_.drawableWidth, box_.drawableHeight);
    renderer_->setViewport(box_.x, box_.y, box_.width, box_.height);
}

std::optional<Letterbox::Point> HostView::toContent(float x, float y, bool clamp) const {
    return box_.toContent(x, y, clamp);
}

bool HostView::ensureRenderer() {
    if (!contextCurrent()) return false;
    if (!renderer_) {
        renderer_ = std::make_unique<GlRenderer>();
        context_ = currentContext();
        applyLayout();
    } else if (currentContext() != context_) {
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
    drew_ = changedPicture_ = false;
    if (!ensureRenderer()) return;
    // Whatever the host bound is the screen: 0 for a window, its own framebuffer otherwise.
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    renderer_->setScreenFramebuffer(static_cast<unsigned>(framebuffer));
    int age = bufferAge(static_cast<unsigned>(framebuffer));
    if (wholeNext_) renderer_->forgetScreen();
    const GlRenderer::FramePlan& plan = renderer_->planFrame(running, transition, age);
    // Nothing new to show: a host that may skip presenting keeps the picture it has, and the
    // frame's time goes to the next screens' pictures, as on an idle tick.
    if (plan.changes.empty() && skipsUnchanged_) {
        renderer_->uploadAhead(transition ? nullptr : running);
        return;
    }
    setDamageRegion(plan.redraw);
    renderer_->drawPlanned();
    if (target_) target_->frame = renderer_->framesDrawn();
    wholeNext_ = false;
    drew_ = true;
    changedPicture_ = !plan.changes.empty();
}

int HostView::bufferAge(unsigned framebuffer) {
    target_ = nullptr;
    partialUpdate_ = false;
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    bool keeps = false;
    int age = 0;
    if (framebuffer != 0 || canvasKeepsContents()) {
        // The host's own framebuffer object, or a page's canvas that preserves its drawing buffer,
        // holds whatever was last drawn into it.
        keeps = true;
    } else if (display != EGL_NO_DISPLAY && surface != EGL_NO_SURFACE) {
        EGLint largest = -1, value = 0;
        // Only a pbuffer answers this; pbuffers are never swapped, so they keep their contents.
        eglQuerySurface(display, surface, EGL_LARGEST_PBUFFER, &largest);
        const DisplayFeatures& features = featuresOf(display);
        if (largest != -1) {
            keeps = true;
        } else if (features.bufferAge && eglQuerySurface(display, surface, kBufferAge, &value)) {
            age = value;
            partialUpdate_ = features.partialUpdate;
        } else if (eglQuerySurface(display, surface, EGL_SWAP_BEHAVIOR, &value) &&
                   value == EGL_BUFFER_PRESERVED) {
            keeps = true;
        }
    }
    if (keeps) {
        auto it = std::find_if(kept_.begin(), kept_.end(), [&](const KeptBuffer& k) {
            return k.surface == surface && k.framebuffer == framebuffer;
        });
        if (it == kept_.end()) {
            if (kept_.size() >= kKeptBuffers)
                kept_.erase(std::min_element(
                    kept_.begin(), kept_.end(),
                    [](const KeptBuffer& a, const KeptBuffer& b) { return a.frame < b.frame; }));
            kept_.push_back({surface, framebuffer, 0});
            it = kept_.end() - 1;
        }
        target_ = &*it;
        age = target_->frame > 0 ? static_cast<int>(std::min<long long>(
                                       renderer_->framesDrawn() - target_->frame + 1, 1 << 20))
                                 : 0;
        // Only a host that presents just the changed frames keeps its buffer as the library left
        // it; one that presents every frame gets every frame whole unless EGL itself says the age.
        if (!skipsUnchanged_) age = 0;
    }
    return wholeNext_ ? 0 : age;
}

void HostView::setDamageRegion(const DamageRegion& region) {
    if (!partialUpdate_) return;
    const DisplayFeatures& features = featuresOf(eglGetCurrentDisplay());
    std::vector<EGLint> rects;
    if (region.isWhole()) {
        // A whole frame clears the bars too.
        rects = {0, 0, box_.drawableWidth, box_.drawableHeight};
    } else {
        for (const PixelRect& r : region.rects())
            rects.insert(rects.end(), {r.x, r.y, r.width, r.height});
    }
    features.setDamageRegion(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW), rects.data(),
                             static_cast<EGLint>(rects.size() / 4));
}

bool HostView::ownContextCurrent() const {
    return context_ != nullptr && currentContext() == context_;
}

void HostView::uploadAhead() {
    if (renderer_ && ownContextCurrent()) renderer_->uploadAhead(pageShown());
}

bool HostView::hasWorkAhead() const {
    if (!renderer_) return false;
    if (DecodeWorker::instance().pending() > 0 || renderer_->hasUploadsAhead()) return true;
    // Made ready only in ticks that have the context.
    return ownContextCurrent() && !renderer_->turnReadyFor(pageShown());
}

void HostView::invalidateState() {
    if (!renderer_) {
        ensureRenderer();
        return;
    }
    renderer_->invalidateState();
    context_ = currentContext();
    wholeNext_ = true;
    kept_.clear();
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

bool HostView::readyForUnseen(const Scene* shown) const {
    return renderer_ && ownContextCurrent() && renderer_->readyForUnseen(shown);
}

void HostView::drawUnseen(const Scene& scene) {
    if (renderer_ && ownContextCurrent()) renderer_->drawUnseen(scene);
}

void HostView::forgetUnseen() {
    if (renderer_) renderer_->forgetUnseen();
}

void HostView::reset() {
    if (renderer_ && currentContext() != context_) renderer_->invalidateState();
    renderer_.reset();
    context_ = nullptr;
    surfaceWidth_ = surfaceHeight_ = 0;
    box_ = Letterbox{};
    drew_ = changedPicture_ = false;
    wholeNext_ = true;
    skipsUnchanged_ = false;
    kept_.clear();
    target_ = nullptr;
}

}  // namespace eng
