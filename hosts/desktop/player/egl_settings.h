// What the window player asks of SDL and EGL: a GLES2 context on EGL, as on a phone; a window
// buffer whose contents outlive a swap where EGL tells no buffer age; and the size GL really draws
// into.
#pragma once

struct SDL_Window;

namespace talvorinda::player {

// Before the window is made: EGL, GLES 2.0, double-buffered, no depth buffer.
void requestGles2Context();
// With the window's context current. The library redraws only what changed when it knows what the
// window's buffer holds. With EGL's buffer age it knows by itself; without it (Mesa under X draws
// into buffers that do not keep their contents) the buffer is asked to keep them across swaps, so
// the last frame is still there. Under GLX, or where EGL refuses, every changed frame is drawn
// whole.
void keepContentsOnSwap();
// The size of what GL really draws into. SDL's own figure can be wrong: without a window manager,
// full screen changes SDL's idea of the size while the window keeps its own; SDL's is taken only
// where EGL cannot tell.
void drawableSize(SDL_Window* window, int& width, int& height);

}  // namespace talvorinda::player
