// EGL backend of offscreen_frame.h. An own context is a desktop OpenGL (compatibility)
// context on Mesa's surfaceless platform, so the drawing layer's immediate mode, display
// lists and GLU work as in the editor's window, with no X server. Either kind of target
// is one framebuffer object with two colour buffers and a depth buffer: the drawing
// layer selects the window's "back" or "front" by attachment, and either must exist.
#include "platform/offscreen_frame.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/gl_framebuffer_functions.h"


struct OffscreenFrame {
    int width = 0, height = 0;
    FramebufferFunctions fn;
    GLuint framebuffer = 0;
    GLuint color[2] = {0, 0};
    GLuint depth = 0;
    // An own context.
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    bool own = false;                  // the context is the frame's own
    // What drawing went to when the frame last took it, given back on leaving.
    GLint previousFramebuffer = 0;
    GLint previousDrawBuffer = GL_BACK;
    GLint previousReadBuffer = GL_BACK;
};

static bool make_own_context(OffscreenFrame* f, std::string* problem) {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        *problem = "EGL offers no platform displays (eglGetPlatformDisplayEXT)";
        return false;
    }
    f->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (f->display == EGL_NO_DISPLAY || !eglInitialize(f->display, &major, &minor)) {
        *problem = "EGL cannot open Mesa's surfaceless platform";
        f->display = EGL_NO_DISPLAY;
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *problem = "EGL offers no desktop OpenGL";
        return false;
    }
    // The drawing layer draws in immediate mode: a compatibility context.
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    f->context = eglCreateContext(f->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (f->context == EGL_NO_CONTEXT) f->context = eglCreateContext(f->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
    if (f->context == EGL_NO_CONTEXT || !eglMakeCurrent(f->display, EGL_NO_SURFACE, EGL_NO_SURFACE, f->context)) {
        *problem = "EGL cannot make an OpenGL context without a surface";
        return false;
    }
    return true;
}

static void release_own_context(OffscreenFrame* f) {
    if (f->display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(f->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (f->context != EGL_NO_CONTEXT) eglDestroyContext(f->display, f->context);
    // The display stays initialised (EGL keeps one per platform for the process, and a
    // later frame initialises it again at no cost): terminating it would unload Mesa's
    // driver while its threads' memory is still counted, which leak checks report.
    eglReleaseThread();
}

OffscreenFrame* open_offscreen_frame(int width, int height, OffscreenContext context, std::string* problem) {
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        *problem = "a picture size of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is not possible";
        return nullptr;
    }
    auto* f = new OffscreenFrame;
    f->width = width;
    f->height = height;
    if (context == OffscreenContext::OwnContext) {
        if (!make_own_context(f, problem)) {
            release_own_context(f);
            delete f;
            return nullptr;
        }
    } else if (!glGetString(GL_VERSION)) {
        *problem = "no OpenGL context is current";
        delete f;
        return nullptr;
    }
    if (!load_framebuffer_functions(&f->fn, eglGetProcAddress)) {
        *problem = "the OpenGL driver offers no framebuffer objects";
        release_own_context(f);
        delete f;
        return nullptr;
    }
    const FramebufferFunctions& fn = f->fn;
    fn.genFramebuffers(1, &f->framebuffer);
    fn.genRenderbuffers(2, f->color);
    fn.genRenderbuffers(1, &f->depth);
    for (GLuint rb : f->color) {
        fn.bindRenderbuffer(GL_RENDERBUFFER, rb);
        fn.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    }
    fn.bindRenderbuffer(GL_RENDERBUFFER, f->depth);
    fn.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    fn.bindRenderbuffer(GL_RENDERBUFFER, 0);
    f->own = context == OffscreenContext::OwnContext;
    enter_offscreen_frame(f);
    fn.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, f->color[0]);
    fn.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_RENDERBUFFER, f->color[1]);
    fn.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, f->depth);
    if (fn.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        *problem = "the OpenGL driver cannot make buffers of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels";
        close_offscreen_frame(f);
        return nullptr;
    }
    glViewport(0, 0, width, height);
    return f;
}

void enter_offscreen_frame(OffscreenFrame* f) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &f->previousFramebuffer);
    glGetIntegerv(GL_DRAW_BUFFER, &f->previousDrawBuffer);
    glGetIntegerv(GL_READ_BUFFER, &f->previousReadBuffer);
    f->fn.bindFramebuffer(GL_FRAMEBUFFER, f->framebuffer);
    // An outside context keeps the attachment its buffer selection names (the window's
    // back or front buffer); an own one draws into the first.
    const GLenum draw = !f->own && f->previousDrawBuffer == GL_COLOR_ATTACHMENT1 ? GL_COLOR_ATTACHMENT1 : GL_COLOR_ATTACHMENT0;
    glDrawBuffer(draw);
    glReadBuffer(draw);
}

void leave_offscreen_frame(OffscreenFrame* f) {
    if (f->own) return;
    f->fn.bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(f->previousFramebuffer));
    glDrawBuffer(static_cast<GLenum>(f->previousDrawBuffer));
    glReadBuffer(static_cast<GLenum>(f->previousReadBuffer));
}

void read_offscreen_frame(OffscreenFrame* f, uint8_t* rgba) {
    GLint alignment = 4, draw = GL_COLOR_ATTACHMENT0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_DRAW_BUFFER, &draw);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(static_cast<GLenum>(draw));
    glReadPixels(0, 0, f->width, f->height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
}

void close_offscreen_frame(OffscreenFrame* f) {
    if (!f) return;
    const FramebufferFunctions& fn = f->fn;
    if (f->framebuffer) {
        leave_offscreen_frame(f);
        fn.deleteFramebuffers(1, &f->framebuffer);
        fn.deleteRenderbuffers(2, f->color);
        fn.deleteRenderbuffers(1, &f->depth);
    }
    release_own_context(f);
    delete f;
}
