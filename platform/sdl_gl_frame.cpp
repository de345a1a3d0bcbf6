// SDL2/OpenGL backend of gl_frame.h. The window's front and back buffers are two colour
// renderbuffers of one framebuffer object with a shared depth buffer: the native front
// buffer of Mesa cannot be read back and flushing drawing into it shows stale pictures,
// so the editor never draws into the window's own buffers. A swap exchanges the two
// attachments and blits the new front one to the window.
#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

#include "platform/gl_frame.h"
#include "platform/gl_framebuffer_functions.h"
#include "platform/sdl_internal.h"

struct GlContext {
    SDL_GLContext sdl = nullptr;
    PlatformWindow* window = nullptr;
    FramebufferFunctions fn;
    GLuint framebuffer = 0;
    GLuint color[2] = {0, 0};          // the two colour buffers
    GLuint depth = 0;
    GLenum depthFormat = GL_DEPTH_COMPONENT24;
    int width = 1, height = 1;
    int frontIndex = 1;                // which colour attachment is the front buffer
    GlBuffer selected = BufferBack;
    bool frontDrawn = false;           // drawn into since the window last showed it
    uint32_t lastPresentMs = 0;        // when the window last showed the front buffer
};

// Front-buffer drawing is shown on flush at most this often; the end of every message,
// an idle queue, a key poll and every swap show it at once.
constexpr uint32_t kFlushPresentIntervalMs = 15;

GlFrameState g_gl_frame;

// [SECTION] pixel format

bool choose_pixel_format(WindowHandle window, const PixelFormatRequest& request) {
    if (!window) return false;
    // The layer offers one format: 8 bits per colour channel, double-buffered, and the
    // deepest depth buffer the driver takes up to the request.
    g_gl_frame.format = PixelFormatInfo{};
    g_gl_frame.format.doubleBuffer = true;
    g_gl_frame.format.colorBits = 24;
    g_gl_frame.format.redBits = g_gl_frame.format.greenBits = g_gl_frame.format.blueBits = 8;
    g_gl_frame.format.redShift = 16;
    g_gl_frame.format.greenShift = 8;
    g_gl_frame.format.blueShift = 0;
    g_gl_frame.format.depthBits = request.depthBits >= 32 ? 32 : 24;
    return true;
}

// [SECTION] buffers

static GLenum attachment(int index) {
    return static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + index);
}

static int index_of(const GlContext* c, GlBuffer b) {
    return b == BufferFront ? c->frontIndex : 1 - c->frontIndex;
}

static void apply_selection(GlContext* c) {
    GLenum a = attachment(index_of(c, c->selected));
    glDrawBuffer(a);
    glReadBuffer(a);
}

static bool allocate_buffers(GlContext* c, int width, int height) {
    const FramebufferFunctions& f = c->fn;
    // Drawing still queued for the old storage (llvmpipe tracks only the current draw
    // buffer's work, see read_buffer_pixels) must land before the storage is replaced.
    glFinish();
    c->width = width < 1 ? 1 : width;
    c->height = height < 1 ? 1 : height;
    for (GLuint rb : c->color) {
        f.bindRenderbuffer(GL_RENDERBUFFER, rb);
        f.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, c->width, c->height);
    }
    f.bindRenderbuffer(GL_RENDERBUFFER, c->depth);
    while (glGetError() != GL_NO_ERROR) {}
    f.renderbufferStorage(GL_RENDERBUFFER, c->depthFormat, c->width, c->height);
    if (glGetError() != GL_NO_ERROR && c->depthFormat != GL_DEPTH_COMPONENT24) {
        c->depthFormat = GL_DEPTH_COMPONENT24;
        g_gl_frame.format.depthBits = 24;
        f.renderbufferStorage(GL_RENDERBUFFER, c->depthFormat, c->width, c->height);
    }
    f.bindRenderbuffer(GL_RENDERBUFFER, 0);
    f.bindFramebuffer(GL_FRAMEBUFFER, c->framebuffer);
    f.framebufferRenderbuffer(GL_FRAMEBUFFER, attachment(0), GL_RENDERBUFFER, c->color[0]);
    f.framebufferRenderbuffer(GL_FRAMEBUFFER, attachment(1), GL_RENDERBUFFER, c->color[1]);
    f.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c->depth);
    if (f.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "parlimo: the window's colour buffers cannot be made (%d x %d)\n", c->width, c->height);
        return false;
    }
    // New storage holds no picture yet: start both buffers black, not undefined.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    for (int i = 0; i < 2; ++i) {
        glDrawBuffer(attachment(i));
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    apply_selection(c);
    return true;
}

// [SECTION] contexts

GlContextHandle create_gl_context(WindowHandle window) {
    if (!window) return nullptr;
    SDL_GLContext sdl = SDL_GL_CreateContext(window->sdl);
    if (!sdl) {
        std::fprintf(stderr, "parlimo: no OpenGL context: %s\n", SDL_GetError());
        return nullptr;
    }
    auto* c = new GlContext;
    c->sdl = sdl;
    c->window = window;
    c->depthFormat = g_gl_frame.format.depthBits >= 32 ? GL_DEPTH_COMPONENT32 : GL_DEPTH_COMPONENT24;
    if (!load_framebuffer_functions(&c->fn, SDL_GL_GetProcAddress)) {
        std::fprintf(stderr, "parlimo: the OpenGL driver offers no framebuffer objects\n");
        SDL_GL_DeleteContext(sdl);
        delete c;
        return nullptr;
    }
    // Presenting must never wait for the display's refresh: the front buffer is shown
    // after every flush of front-buffer drawing.
    SDL_GL_SetSwapInterval(0);
    c->fn.genFramebuffers(1, &c->framebuffer);
    c->fn.genRenderbuffers(2, c->color);
    c->fn.genRenderbuffers(1, &c->depth);
    int w = 1, h = 1;
    SDL_GL_GetDrawableSize(window->sdl, &w, &h);
    if (!allocate_buffers(c, w, h)) {
        SDL_GL_DeleteContext(sdl);
        delete c;
        return nullptr;
    }
    window->context = c;
    g_gl_frame.current = c;
    SDL_GL_MakeCurrent(window->sdl, nullptr);
    g_gl_frame.current = nullptr;
    return c;
}

bool make_current(WindowHandle window, GlContextHandle context) {
    if (!window || !context) return false;
    if (SDL_GL_MakeCurrent(window->sdl, context->sdl) != 0) return false;
    g_gl_frame.current = context;
    context->fn.bindFramebuffer(GL_FRAMEBUFFER, context->framebuffer);
    apply_selection(context);
    return true;
}

void make_no_context_current() {
    if (g_gl_frame.current && g_gl_frame.current->window) SDL_GL_MakeCurrent(g_gl_frame.current->window->sdl, nullptr);
    g_gl_frame.current = nullptr;
}

void delete_gl_context(GlContextHandle context) {
    if (!context) return;
    if (g_gl_frame.current == context) {
        glFinish();   // nothing queued may outlive the buffers
        make_no_context_current();
    }
    if (context->window && context->window->context == context) context->window->context = nullptr;
    SDL_GL_DeleteContext(context->sdl);  // its buffers go with it
    delete context;
}

void gl_frame_resize(PlatformWindow* window, int width, int height) {
    GlContext* c = window ? window->context : nullptr;
    if (!c || c != g_gl_frame.current || width < 1 || height < 1) return;
    int w = width, h = height;
    SDL_GL_GetDrawableSize(window->sdl, &w, &h);
    if (w < 1 || h < 1) return;
    allocate_buffers(c, w, h);
}

// [SECTION] selection, swap, flush, read-back

static void present(GlContext* c) {
    const FramebufferFunctions& f = c->fn;
    // The blit copies on the CPU in llvmpipe and, like a read-back, may miss work still
    // queued for the front buffer: the window would show the picture before last.
    glFinish();
    int w = c->width, h = c->height;
    SDL_GL_GetDrawableSize(c->window->sdl, &w, &h);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    f.bindFramebuffer(GL_READ_FRAMEBUFFER, c->framebuffer);
    glReadBuffer(attachment(c->frontIndex));
    f.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    f.blitFramebuffer(0, 0, c->width, c->height, 0, 0, c->width, c->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(c->window->sdl);
    f.bindFramebuffer(GL_FRAMEBUFFER, c->framebuffer);
    apply_selection(c);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    c->frontDrawn = c->selected == BufferFront;
    c->lastPresentMs = SDL_GetTicks();
}

void select_buffer(GlBuffer buffer) {
    GlContext* c = g_gl_frame.current;
    if (!c) return;
    c->selected = buffer;
    if (buffer == BufferFront) c->frontDrawn = true;
    apply_selection(c);
}

void swap_current_buffers() {
    GlContext* c = g_gl_frame.current;
    if (!c) return;
    c->frontIndex = 1 - c->frontIndex;
    apply_selection(c);
    present(c);
}

void flush_gl() {
    // Back-buffer drawing is seen only after the next swap, which waits for it anyway; a
    // pipeline flush per line would cost llvmpipe half a millisecond each for nothing.
    GlContext* c = g_gl_frame.current;
    if (!c || !c->frontDrawn) return;
    if (SDL_GetTicks() - c->lastPresentMs >= kFlushPresentIntervalMs) present(c);
}

void present_if_front_drawn() {
    GlContext* c = g_gl_frame.current;
    if (c && c->frontDrawn) present(c);
}

void read_buffer_pixels(GlBuffer buffer, int x, int y, int width, int height, unsigned format, unsigned type, void* out) {
    GlContext* c = g_gl_frame.current;
    if (!c) return;
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // llvmpipe does not always wait for work still queued for a colour buffer that is not
    // the current draw buffer (a clear of the front buffer, then drawing into the back):
    // the read would return the picture from before. Finishing first makes reads exact.
    glFinish();
    glReadBuffer(attachment(index_of(c, buffer)));
    glReadPixels(x, y, width, height, format, type, out);
    glReadBuffer(attachment(index_of(c, c->selected)));
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
}

