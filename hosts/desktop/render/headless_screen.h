// The runner's screen: a headless GL context of the book's size with the renderer attached to the
// director. A frame is drawn only when asked for (a screenshot). When the host re-creates the
// surface (`surface W H`), the context really is thrown away before the reload hooks run, as on a
// phone, so the hooks must bring everything back.
#pragma once

#include <memory>
#include <string>

#include "engine/image/image.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/headless_gl.h"

namespace talvorinda::runner {

class HeadlessScreen {
public:
    // Null, with one log line, when no GL context can be made here.
    static std::unique_ptr<HeadlessScreen> open(int width, int height);
    ~HeadlessScreen();

    // Installs the renderer on the director (again: a fresh session resets the director).
    void attach();
    // Draws the director's current frame and reads it back: exactly the window's pixels.
    eng::Image frame();
    bool shot(const std::string& file, std::string& error);

    // For benchmarks, which time the renderer's halves themselves.
    eng::GlRenderer& renderer();
    void makeCurrent() { gl_->makeCurrent(); }

private:
    class LosingRenderer;
    HeadlessScreen() = default;

    std::unique_ptr<eng::HeadlessGl> gl_;
    std::unique_ptr<LosingRenderer> renderer_;
};

}  // namespace talvorinda::runner
