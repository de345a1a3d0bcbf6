// The framebuffer-object entry points that the two OpenGL backends (sdl_gl_frame.cpp,
// egl_offscreen_frame.cpp) build their colour buffers with, looked up through the
// backend's own proc-address function. Private to the platform layer.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <type_traits>

struct FramebufferFunctions {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
};

// True when the driver has every one of them; `lookup` is SDL_GL_GetProcAddress or
// eglGetProcAddress.
template <typename Lookup>
bool load_framebuffer_functions(FramebufferFunctions* f, Lookup lookup) {
    auto load = [&lookup](auto* out, const char* name) {
        *out = reinterpret_cast<std::remove_pointer_t<decltype(out)>>(lookup(name));
        return *out != nullptr;
    };
    return load(&f->genFramebuffers, "glGenFramebuffers") && load(&f->deleteFramebuffers, "glDeleteFramebuffers") &&
           load(&f->bindFramebuffer, "glBindFramebuffer") && load(&f->genRenderbuffers, "glGenRenderbuffers") &&
           load(&f->deleteRenderbuffers, "glDeleteRenderbuffers") && load(&f->bindRenderbuffer, "glBindRenderbuffer") &&
           load(&f->renderbufferStorage, "glRenderbufferStorage") &&
           load(&f->framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
           load(&f->checkFramebufferStatus, "glCheckFramebufferStatus") &&
           load(&f->blitFramebuffer, "glBlitFramebuffer");
}
