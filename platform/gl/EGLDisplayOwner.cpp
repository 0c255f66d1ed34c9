#include "platform/gl/EGLDisplayOwner.h"

#include <EGL/eglext.h>

#include "platform/foundation/NSLog.h"

namespace {

EGLDisplay openSurfaceless()
{
    // The surfaceless platform comes through the client extension; without it
    // there is no way to a display that needs no window system.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        NSLog("EGL: no platform displays");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        NSLog("EGL: no surfaceless display (error %x)", static_cast<int>(eglGetError()));
        return EGL_NO_DISPLAY;
    }
    return display;
}

}  // namespace

EGLDisplay EGLDisplayOwner::surfaceless()
{
    static const EGLDisplay display = openSurfaceless();
    return display;
}
