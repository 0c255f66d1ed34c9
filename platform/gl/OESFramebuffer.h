#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

// The framebuffer-object entry points of OpenGL ES 1.1. The library exports
// no extension function, so they are looked up once through EGL; every one is
// there when the context lists GL_OES_framebuffer_object, as Mesa's does.
struct OESFramebuffer {
    PFNGLGENFRAMEBUFFERSOESPROC glGenFramebuffersOES = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC glDeleteFramebuffersOES = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC glBindFramebufferOES = nullptr;
    PFNGLGENRENDERBUFFERSOESPROC glGenRenderbuffersOES = nullptr;
    PFNGLDELETERENDERBUFFERSOESPROC glDeleteRenderbuffersOES = nullptr;
    PFNGLBINDRENDERBUFFEROESPROC glBindRenderbufferOES = nullptr;
    PFNGLRENDERBUFFERSTORAGEOESPROC glRenderbufferStorageOES = nullptr;
    PFNGLGETRENDERBUFFERPARAMETERIVOESPROC glGetRenderbufferParameterivOES = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEROESPROC glFramebufferRenderbufferOES = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC glCheckFramebufferStatusOES = nullptr;

    // Looked up on first use; false members when EGL knows none of them.
    static const OESFramebuffer& functions();
    bool complete() const noexcept;
};
