#include "platform/gl/EAGLContext.h"

#include <vector>

#include "platform/foundation/NSLog.h"
#include "platform/gl/CAEAGLLayer.h"
#include "platform/gl/EGLDisplayOwner.h"
#include "platform/gl/OESFramebuffer.h"

namespace {

thread_local Ref<EAGLContext> currentOnThread;

GLuint boundRenderbuffer()
{
    GLint name = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &name);
    return static_cast<GLuint>(name);
}

}  // namespace

Ref<EAGLContext> EAGLContext::initWithAPI(EAGLRenderingAPI api)
{
    EGLContextOwner context = EGLContextOwner::create(EGLDisplayOwner::surfaceless(), static_cast<int>(api));
    if (!context)
        return nullptr;
    return Ref<EAGLContext>(new EAGLContext(api, std::move(context)));
}

EAGLContext::EAGLContext(EAGLRenderingAPI api, EGLContextOwner context) : api_(api), context_(std::move(context)) {}

EAGLContext::~EAGLContext() = default;

bool EAGLContext::setCurrentContext(EAGLContext* context)
{
    const EGLDisplay display = context ? context->context_.display() : EGLDisplayOwner::surfaceless();
    const EGLContext egl = context ? context->context_.get() : EGL_NO_CONTEXT;
    if (display != EGL_NO_DISPLAY && !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl)) {
        NSLog("EGL: cannot make a context current (error %x)", static_cast<int>(eglGetError()));
        return false;
    }
    currentOnThread = Ref<EAGLContext>(context);
    return true;
}

EAGLContext* EAGLContext::currentContext() { return currentOnThread.get(); }

bool EAGLContext::renderbufferStorage(GLenum target, CAEAGLLayer* drawable)
{
    const OESFramebuffer& gl = OESFramebuffer::functions();
    if (target != GL_RENDERBUFFER_OES || currentOnThread.get() != this || !gl.complete())
        return false;
    const GLuint renderbuffer = boundRenderbuffer();
    if (renderbuffer == 0)
        return false;
    if (!drawable) {
        drawables_.erase(renderbuffer);
        return true;
    }
    const GLenum format =
        drawable->drawableProperties().colorFormat == kEAGLColorFormatRGB565 ? GL_RGB565_OES : GL_RGBA8_OES;
    while (glGetError() != GL_NO_ERROR) {
    }
    gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, format, drawable->pixelWidth(), drawable->pixelHeight());
    if (glGetError() != GL_NO_ERROR)
        return false;
    drawables_[renderbuffer] = Ref<CAEAGLLayer>(drawable);
    return true;
}

bool EAGLContext::presentRenderbuffer(GLenum target)
{
    const OESFramebuffer& gl = OESFramebuffer::functions();
    if (target != GL_RENDERBUFFER_OES || currentOnThread.get() != this || !gl.complete())
        return false;
    const GLuint renderbuffer = boundRenderbuffer();
    auto found = drawables_.find(renderbuffer);
    if (found == drawables_.end())
        return false;
    GLint width = 0, height = 0;
    gl.glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &width);
    gl.glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &height);
    if (width <= 0 || height <= 0)
        return false;
    // Read through a framebuffer of our own, so whatever the caller has bound
    // stays bound and the frame is the renderbuffer's whatever it is attached to.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
    GLuint reader = 0;
    gl.glGenFramebuffersOES(1, &reader);
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, reader);
    gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
    std::vector<uint8_t> pixels;
    const bool readable = gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
    if (readable) {
        pixels.resize(static_cast<std::size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(previous));
    gl.glDeleteFramebuffersOES(1, &reader);
    if (!readable)
        return false;
    found->second->presentPixels(pixels.data(), width, height);
    return true;
}
