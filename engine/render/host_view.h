// The drawing surface a host hands the library, as the engine sees it: whatever GL context the host
// has made current on the drawing thread, and the framebuffer bound there when a frame is drawn.
// The view owns the GLES2 renderer (made on the first surface that has a current context), draws
// only while a context is current (a host without one has its clock advanced and nothing drawn),
// letterboxes the book's window (the director's window size) into the surface and maps the host's
// touch pixels back.
// Frames are drawn in part where the surface lets the view know what its buffer holds: the EGL
// buffer age of a window surface (EGL_EXT_buffer_age, with EGL_KHR_partial_update's damage region
// set before drawing where offered), or, for a host that presents only changed frames, the frame
// the view itself last drew into a pbuffer, a window that keeps its contents or the host's own
// framebuffer object. Anything else is drawn whole.
// It does not make contexts or surfaces, swap buffers or read pixels back: those are the host's.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/render/gl_renderer.h"
#include "engine/render/letterbox.h"
#include "engine/scene/director.h"

namespace eng {

class HostView : public FrameRenderer {
  public:
    HostView();
    ~HostView() override;

    // A drawing surface exists (again) with this size in pixels; makes the renderer if a context
    // is current and there is none yet.
    void surfaceCreated(int width, int height);
    // The surface now has this size; the window keeps its size, scaled to fit and centred.
    void surfaceChanged(int width, int height);

    // Window pixels (origin upper left) under a surface pixel (origin upper left); nothing on a bar
    // unless `clamp` (a touch already under way stays in the window).
    std::optional<Letterbox::Point> toContent(float x, float y, bool clamp) const;
    const Letterbox& letterbox() const { return box_; }

    // Whether the last renderFrame really drew (a context was current, and something changed or
    // unchanged frames are drawn too).
    bool drewLastFrame() const { return drew_; }
    // Whether that frame showed anything new.
    bool lastFrameChangedPicture() const { return changedPicture_; }
    // The next frame is drawn whole (the host asked for the picture again, or a resume).
    void redrawWholeNext() { wholeNext_ = true; }
    // A host that may skip presenting: a frame in which nothing changed is not drawn at all.
    void setSkipsUnchangedFrames(bool on) { skipsUnchanged_ = on; }
    // The renderer, once a context has been current; for tests and benchmarks.
    GlRenderer* renderer() { return renderer_.get(); }
    // Whether any GL context is current on the calling thread.
    static bool contextCurrent();

    // Forgets the renderer as the end of a process would; GL objects are deleted only when the
    // context they belong to is the current one.
    void reset();

    void renderFrame(Scene* running, const Transition* transition) override;
    // A frame that draws nothing: the renderer's uploads ahead, when a context is current, and
    // what it makes ready for the next page turn.
    void uploadAhead();
    // Whether pictures of the next screens still wait to be decoded or sent up, or the next page
    // turn to be made ready, which needs ticks of the drawing thread even while the picture
    // stands still.
    bool hasWorkAhead() const;
    void invalidateState() override;
    void reloadShaders() override;
    void reinitPrimitives() override;
    void reloadTextures() override;
    void restoreDefaults() override;
    // The director's rehearsal, drawn with this view's context only.
    bool readyForUnseen(const Scene* shown) const override;
    void drawUnseen(const Scene& scene) override;
    void forgetUnseen() override;

  private:
    bool ensureRenderer();
    // Whether the context the renderer's GL names belong to is current on this thread.
    bool ownContextCurrent() const;
    void applyLayout();
    int bufferAge(unsigned framebuffer);
    void setDamageRegion(const DamageRegion& region);

    std::unique_ptr<GlRenderer> renderer_;
    void* context_ = nullptr;  // the EGLContext the renderer's GL names belong to
    int surfaceWidth_ = 0, surfaceHeight_ = 0;
    Letterbox box_;
    bool drew_ = false;
    bool changedPicture_ = false;
    bool wholeNext_ = true;
    bool skipsUnchanged_ = false;
    // Buffers that keep what was drawn into them, with the frame the view last drew into each.
    struct KeptBuffer {
        void* surface = nullptr;  // EGLSurface
        unsigned framebuffer = 0;
        long long frame = 0;
    };
    std::vector<KeptBuffer> kept_;
    KeptBuffer* target_ = nullptr;  // this frame's, when it keeps its contents
    bool partialUpdate_ = false;    // this frame's surface takes a damage region
};

}  // namespace eng
