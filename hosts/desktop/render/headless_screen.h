// The runner's drawing surface: a headless GL context of the surface's size, playing the part of a
// phone's surface for the library. The context is current only while a picture is asked for (a
// screenshot), so `frames` and `wait` advance the book without drawing, as a phone whose surface
// is hidden would. When the host re-creates the surface (`surface W H`), the context really is
// thrown away and a new one made before the library's entry runs its reload hooks.
#pragma once

#include <memory>
#include <string>

#include "engine/image/image.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/headless_gl.h"
#include "hosts/desktop/script/session.h"

namespace talvorinda::runner {

class HeadlessScreen : public SessionSurface {
  public:
    // Null, with one log line, when no GL context can be made here.
    static std::unique_ptr<HeadlessScreen> open(int width, int height);
    ~HeadlessScreen() override;

    // Draws the current picture (no time passes) and reads it back: exactly the surface's pixels.
    eng::Image frame();
    bool shot(const std::string& file, std::string& error);

    // SessionSurface: a new context of this size, current until release().
    void recreate(int width, int height) override;
    void release() override { gl_->release(); }

    void makeCurrent() { gl_->makeCurrent(); }
    // The library's renderer, once it has drawn in this context; for benchmarks.
    eng::GlRenderer* renderer();

  private:
    HeadlessScreen() = default;
    std::unique_ptr<eng::HeadlessGl> gl_;
};

}  // namespace talvorinda::runner
