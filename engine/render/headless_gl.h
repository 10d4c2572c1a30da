// A GLES2 context without any display, for the headless runner, tests and benchmarks: EGL on Mesa's
// surfaceless platform, drawing into a pbuffer when the driver offers one, else into a framebuffer
// object of the same size, bound whenever the context is made current.
// For tests it can also play a swap chain: a ring of framebuffer objects, one of which is the back
// buffer at a time, so the frame in it is as old as the ring is long (buffer age 2, 3...).
// Failures are one log line and a null result, never a crash.
#pragma once

#include <memory>
#include <vector>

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
    // What stands for the screen: 0 for the pbuffer, or the name of the fallback framebuffer object
    // (or of the ring's back buffer).
    unsigned framebuffer() const { return ring_.empty() ? framebuffer_ : ring_[back_].framebuffer; }
    // A ring of `count` buffers of the surface's size (2 or more), or the plain surface again (1).
    // The ring's buffers start out black.
    bool setBufferCount(int count);
    int bufferCount() const { return ring_.empty() ? 1 : static_cast<int>(ring_.size()); }
    // The next buffer of the ring becomes the back buffer (and is bound, if current): a swap.
    void swapBuffers();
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
    // The surface's pixels (the ring's back buffer), top row first, as RGBA.
    Image readPixels() const;
    // The ring's front buffer, the one swapped out last: what a screen would show now.
    Image readFront() const;

  private:
    HeadlessGl() = default;
    bool open(int width, int height);
    void close();
    bool makeSurface(int width, int height);
    void destroySurface();
    bool makeRing(int count);
    void destroyRing();
    Image read(unsigned framebuffer) const;

    void* context_ = nullptr;  // EGLContext
    void* surface_ = nullptr;  // EGLSurface, when pbuffers are offered
    void* config_ = nullptr;   // EGLConfig
    unsigned framebuffer_ = 0, colorTexture_ = 0;
    int width_ = 0, height_ = 0;
    struct RingBuffer {
        unsigned framebuffer = 0, texture = 0;
    };
    std::vector<RingBuffer> ring_;
    std::size_t back_ = 0;
};

}  // namespace eng
