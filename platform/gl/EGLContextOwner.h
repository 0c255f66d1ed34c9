#pragma once

#include <EGL/egl.h>

// Owns an EGL context of a display; move-only. Destroying a context that is
// still current somewhere is left to EGL, which frees it once released.
class EGLContextOwner {
public:
    EGLContextOwner() noexcept = default;
    EGLContextOwner(EGLDisplay display, EGLContext context) noexcept : display_(display), context_(context) {}
    ~EGLContextOwner() { reset(); }
    EGLContextOwner(EGLContextOwner&& other) noexcept;
    EGLContextOwner& operator=(EGLContextOwner&& other) noexcept;
    EGLContextOwner(const EGLContextOwner&) = delete;
    EGLContextOwner& operator=(const EGLContextOwner&) = delete;

    // An OpenGL ES context of the client version (1 or 2) on the display,
    // needing no surface; empty when the display cannot make one.
    static EGLContextOwner create(EGLDisplay display, int clientVersion);

    EGLDisplay display() const noexcept { return display_; }
    EGLContext get() const noexcept { return context_; }
    explicit operator bool() const noexcept { return context_ != EGL_NO_CONTEXT; }
    void reset() noexcept;

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
};
