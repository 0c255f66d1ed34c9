#pragma once

#include <map>

#include <GLES/gl.h>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/gl/EGLContextOwner.h"

class CAEAGLLayer;

enum EAGLRenderingAPI { kEAGLRenderingAPIOpenGLES1 = 1, kEAGLRenderingAPIOpenGLES2 = 2 };

// An OpenGL ES rendering context off screen, over Mesa's EGL without a
// surface: drawing goes into framebuffer objects whose colour renderbuffer
// gets its storage from a layer, and presenting hands the frame to that layer.
class EAGLContext : public NSObject {
public:
    // Nil when this machine's EGL cannot make such a context.
    static Ref<EAGLContext> initWithAPI(EAGLRenderingAPI api);
    ~EAGLContext() override;

    EAGLRenderingAPI API() const noexcept { return api_; }

    // Makes the context current on the calling thread (nil: none); the
    // current context is kept alive while it is current. False when EGL refuses.
    static bool setCurrentContext(EAGLContext* context);
    static EAGLContext* currentContext();

    // Gives the renderbuffer bound to GL_RENDERBUFFER_OES storage of the
    // layer's pixel size and colour format, and ties it to the layer for
    // presenting; a nil layer unties it. This context must be current.
    bool renderbufferStorage(GLenum target, CAEAGLLayer* drawable);
    // Copies the bound renderbuffer's pixels into its layer's contents. This
    // context must be current.
    bool presentRenderbuffer(GLenum target);

private:
    EAGLContext(EAGLRenderingAPI api, EGLContextOwner context);

    const EAGLRenderingAPI api_;
    EGLContextOwner context_;
    // Renderbuffer name to the layer it presents into.
    std::map<GLuint, Ref<CAEAGLLayer>> drawables_;
};
