// The drawing surface a host hands the library, as the engine sees it: whatever GL context the host
// has made current on the drawing thread, and the framebuffer bound there when a frame is drawn.
// The view owns the GLES2 renderer (made on the first surface that has a current context), draws
// only while a context is current (a host without one has its clock advanced and nothing drawn),
// letterboxes the book's fixed window size into the surface and maps the host's touch pixels back.
// It does not make contexts or surfaces, swap buffers or read pixels back: those are the host's.
#pragma once

#include <memory>
#include <optional>

#include "engine/director/director.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/letterbox.h"

namespace eng {

class HostView : public FrameRenderer {
public:
    HostView();
    ~HostView() override;

    // The book's window size, fixed at the first surface.
    void setBookSize(int width, int height);
    // A drawing surface exists (again) with this size in pixels; makes the renderer if a context
    // is current and there is none yet.
    void surfaceCreated(int width, int height);
    // The surface now has this size; the book keeps its size, scaled to fit and centred.
    void surfaceChanged(int width, int height);

    // Book pixels (origin upper left) under a surface pixel (origin upper left); nothing on a bar
    // unless `clamp` (a touch already under way stays in the book).
    std::optional<Letterbox::Point> toBook(float x, float y, bool clamp) const;
    const Letterbox& letterbox() const { return box_; }

    // Whether the last renderFrame really drew (a context was current).
    bool drewLastFrame() const { return drew_; }
    // The renderer, once a context has been current; for tests and benchmarks.
    GlRenderer* renderer() { return renderer_.get(); }
    // Whether any GL context is current on the calling thread.
    static bool contextCurrent();

    // Forgets the renderer as the end of a process would; GL objects are deleted only when the
    // context they belong to is the current one.
    void reset();

    void renderFrame(Scene* running, const Transition* transition) override;
    // A frame that draws nothing: the renderer's uploads ahead, when a context is current.
    void uploadAhead();
    void invalidateState() override;
    void reloadShaders() override;
    void reinitPrimitives() override;
    void reloadTextures() override;
    void restoreDefaults() override;

private:
    bool ensureRenderer();
    void applyLayout();

    std::unique_ptr<GlRenderer> renderer_;
    void* context_ = nullptr;  // the EGLContext the renderer's GL names belong to
    int bookWidth_ = 0, bookHeight_ = 0;
    int surfaceWidth_ = 0, surfaceHeight_ = 0;
    Letterbox box_;
    bool drew_ = false;
};

}  // namespace eng
