/*
 * Sets SDL's GL attributes ahead of the window, then works on whichever display and surface EGL
 * has current on the calling thread. Without a current surface, one function does nothing and the
 * other falls back to SDL.
 */
#include "hosts/desktop/player/egl_settings.h"

#include <EGL/egl.h>
#include <SDL.h>

#include <string>

namespace talvorinda::player {

void requestGles2Context() {
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

void keepContentsOnSwap() {
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    if (eglGetCurrentContext() == EGL_NO_CONTEXT || display == EGL_NO_DISPLAY ||
        surface == EGL_NO_SURFACE)
        return;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    // Spaces at both ends let the searches match whole names only, not the start of a longer one;
    // a null list becomes empty and matches nothing.
    std::string list = extensions ? std::string(" ") + extensions + " " : "";
    if (list.find(" EGL_EXT_buffer_age ") != std::string::npos ||
        list.find(" EGL_KHR_partial_update ") != std::string::npos)
        return;
    eglSurfaceAttrib(display, surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED);
}

void drawableSize(SDL_Window* window, int& width, int& height) {
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    EGLint w = 0, h = 0;
    // Both sides must be known and positive before either is used, so an EGL width is never paired
    // with an SDL height.
    if (surface != EGL_NO_SURFACE && eglQuerySurface(display, surface, EGL_WIDTH, &w) &&
        eglQuerySurface(display, surface, EGL_HEIGHT, &h) && w > 0 && h > 0) {
        width = w;
        height = h;
    } else {
        SDL_GL_GetDrawableSize(window, &width, &height);
    }
}

}  // namespace talvorinda::player
