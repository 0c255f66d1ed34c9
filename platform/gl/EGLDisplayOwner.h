#pragma once

#include <EGL/egl.h>

// Holds the process's EGL display. It is never terminated: terminating it at
// exit would unload Mesa's driver while its one-time allocations are still
// held, which the leak checker then reports without names it could tell apart.
class EGLDisplayOwner {
public:
    // The process's surfaceless display of Mesa, initialised on first use;
    // EGL_NO_DISPLAY when this machine's EGL offers none.
    static EGLDisplay surfaceless();
};
