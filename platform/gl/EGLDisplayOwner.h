#pragma once

#include <EGL/egl.h>

// Owns an initialised EGL display and terminates it when it goes.
class EGLDisplayOwner {
public:
    // The process's surfaceless display of Mesa, initialised on first use;
    // EGL_NO_DISPLAY when this machine's EGL offers none.
    static EGLDisplay surfaceless();

    explicit EGLDisplayOwner(EGLDisplay display) noexcept : display_(display) {}
    ~EGLDisplayOwner();
    EGLDisplayOwner(const EGLDisplayOwner&) = delete;
    EGLDisplayOwner& operator=(const EGLDisplayOwner&) = delete;

    EGLDisplay get() const noexcept { return display_; }

private:
    EGLDisplay display_;
};
