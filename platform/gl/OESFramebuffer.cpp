/*
 * Fills a table of the OES framebuffer entry points by name through EGL, once per process, and
 * tells whether it is whole; callers take it from functions() and ask complete() before calling
 * through it.
 */
#include "platform/gl/OESFramebuffer.h"

#include <EGL/egl.h>

namespace {

// Function is deduced from the member passed in, so the cast always yields that member's own type
// and only the name has to match.
template <class Function>
void lookUp(Function& function, const char* name)
{
    function = reinterpret_cast<Function>(eglGetProcAddress(name));
}

OESFramebuffer load()
{
    OESFramebuffer f;
    lookUp(f.glGenFramebuffersOES, "glGenFramebuffersOES");
    lookUp(f.glDeleteFramebuffersOES, "glDeleteFramebuffersOES");
    lookUp(f.glBindFramebufferOES, "glBindFramebufferOES");
    lookUp(f.glGenRenderbuffersOES, "glGenRenderbuffersOES");
    lookUp(f.glDeleteRenderbuffersOES, "glDeleteRenderbuffersOES");
    lookUp(f.glBindRenderbufferOES, "glBindRenderbufferOES");
    lookUp(f.glRenderbufferStorageOES, "glRenderbufferStorageOES");
    lookUp(f.glGetRenderbufferParameterivOES, "glGetRenderbufferParameterivOES");
    lookUp(f.glFramebufferRenderbufferOES, "glFramebufferRenderbufferOES");
    lookUp(f.glCheckFramebufferStatusOES, "glCheckFramebufferStatusOES");
    return f;
}

}  // namespace

const OESFramebuffer& OESFramebuffer::functions()
{
    // A local static is initialised once even when threads race, so a failed lookup is not tried
    // again.
    static const OESFramebuffer table = load();
    return table;
}

bool OESFramebuffer::complete() const noexcept
{
    return glGenFramebuffersOES && glDeleteFramebuffersOES && glBindFramebufferOES && glGenRenderbuffersOES
           && glDeleteRenderbuffersOES && glBindRenderbufferOES && glRenderbufferStorageOES
           && glGetRenderbufferParameterivOES && glFramebufferRenderbufferOES && glCheckFramebufferStatusOES;
}
