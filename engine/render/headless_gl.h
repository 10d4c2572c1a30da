// A GLES2 context without any display, for the headless runner, tests and benchmarks: EGL on Mesa's
// surfaceless platform, drawing into a pbuffer when the driver offers one, else into a framebuffer
// object of the same size, bound whenever the context is made current.
// Failures are one log line and a null result, never a crash.
#pragma once

#include <memory>

#include "engine/image/image.h"

namespace eng {

class HeadlessGl {
public:
    // Whether a headless context can be made here (probed once, then remembered).
    static bool available();
    // A context with a drawing surface of width × height pixels, current on this thread.
    static std::unique_ptr<HeadlessGl> create(int width, int height);
    ~HeadlessGl();
    HeadlessGl(const HeadlessGl&) = delete;
    HeadlessGl& operator=(const HeadlessGl&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // What stands for the screen: 0 for the pbuffer, or the name of the fallback framebuffer object.
    unsigned framebuffer() const { return framebuffer_; }
    bool usesPbuffer() const { return surface_ != nullptr; }

    // A new surface size, keeping the context and every GL object in it.
    bool resize(int width, int height);
    // Throws the context away and makes a new one, as when a phone's drawing surface is re-created:
    // every GL object name the renderer held is gone.
    bool recreate(int width, int height);
    // Makes the context current on this thread with its surface bound as the framebuffer.
    void makeCurrent() const;
    // Leaves no context current on this thread (the library then draws nothing).
    void release() const;
    // The surface's pixels, top row first, as RGBA.
    Image readPixels() const;

private:
    HeadlessGl() = default;
    bool open(int width, int height);
    void close();
    bool makeSurface(int width, int height);
    void destroySurface();

    void* context_ = nullptr;  // EGLContext
    void* surface_ = nullptr;  // EGLSurface, when pbuffers are offered
    void* config_ = nullptr;   // EGLConfig
    unsigned framebuffer_ = 0, colorTexture_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace eng
