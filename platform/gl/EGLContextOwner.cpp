#include "platform/gl/EGLContextOwner.h"

#include <utility>

#include "platform/foundation/NSLog.h"

EGLContextOwner::EGLContextOwner(EGLContextOwner&& other) noexcept
    : display_(std::exchange(other.display_, EGL_NO_DISPLAY)), context_(std::exchange(other.context_, EGL_NO_CONTEXT))
{
}

EGLContextOwner& EGLContextOwner::operator=(EGLContextOwner&& other) noexcept
{
    if (this != &other) {
        reset();
        display_ = std::exchange(other.display_, EGL_NO_DISPLAY);
        context_ = std::exchange(other.context_, EGL_NO_CONTEXT);
    }
    return *this;
}

void EGLContextOwner::reset() noexcept
{
    if (context_ != EGL_NO_CONTEXT)
        eglDestroyContext(display_, context_);
    display_ = EGL_NO_DISPLAY;
    context_ = EGL_NO_CONTEXT;
}

EGLContextOwner EGLContextOwner::create(EGLDisplay display, int clientVersion)
{
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_ES_API))
        return {};
    const EGLint renderable = clientVersion == 1 ? EGL_OPENGL_ES_BIT : EGL_OPENGL_ES2_BIT;
    // No surface is ever made: drawing goes into framebuffer objects.
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, renderable, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &count) || count == 0) {
        NSLog("EGL: no OpenGL ES %i configuration", clientVersion);
        return {};
    }
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, clientVersion, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        NSLog("EGL: no OpenGL ES %i context (error %x)", clientVersion, static_cast<int>(eglGetError()));
        return {};
    }
    return EGLContextOwner(display, context);
}
