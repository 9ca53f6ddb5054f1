/*
 * Creates an OpenGL context that needs no window and gives it renderbuffers to draw into. The
 * constructor goes through display, context, entry points and framebuffer in that order, since
 * each stage uses the one before. A failing stage stores its message and returns with m_valid
 * still false, and the destructor then releases whatever had been created by that point.
 * MakeCurrent and Image test m_valid first. Image reads from whichever context and framebuffer are
 * current, so after work in another context MakeCurrent has to come before it.
 */
#include "HeadlessGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <vector>

#ifndef GL_FRAMEBUFFER
// One test covers all six names: a gl.h that lacks GL_FRAMEBUFFER is taken to lack the others too.
#define GL_FRAMEBUFFER 0x8D40
#define GL_RENDERBUFFER 0x8D41
#define GL_COLOR_ATTACHMENT0 0x8CE0
#define GL_DEPTH_ATTACHMENT 0x8D00
#define GL_FRAMEBUFFER_COMPLETE 0x8CD5
#define GL_DEPTH_COMPONENT24 0x81A6
#endif

namespace {

using GenFn = void (*)(GLsizei, GLuint*);
using DelFn = void (*)(GLsizei, const GLuint*);
using BindFn = void (*)(GLenum, GLuint);
using StorageFn = void (*)(GLenum, GLenum, GLsizei, GLsizei);
using AttachFn = void (*)(GLenum, GLenum, GLenum, GLuint);
using StatusFn = GLenum (*)(GLenum);

// The compiler cannot check F against the real entry point, so the caller must name the matching
// signature. A null result stays null through the cast and is tested by the constructor.
template <class F>
F proc(const char* name)
{
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

} // namespace

// Keeps the EGL types out of the header. The initial values double as "not created" marks, which
// the destructor tests to decide what to release.
struct HeadlessGL::Record
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint fbo = 0;
    GLuint color = 0;
    GLuint depth = 0;
    GenFn genFramebuffers = nullptr;
    DelFn deleteFramebuffers = nullptr;
    BindFn bindFramebuffer = nullptr;
    GenFn genRenderbuffers = nullptr;
    DelFn deleteRenderbuffers = nullptr;
    BindFn bindRenderbuffer = nullptr;
    StorageFn renderbufferStorage = nullptr;
    AttachFn framebufferRenderbuffer = nullptr;
    StatusFn checkFramebufferStatus = nullptr;
};

HeadlessGL::HeadlessGL(int width, int height) : m_rec(new Record), m_width(width), m_height(height)
{
    Record& r = *m_rec;
    // Rejected before the first EGL call, so the destructor has only the Record to delete.
    if (width <= 0 || height <= 0) {
        m_error = "framebuffer size must be positive";
        return;
    }
    // Asking with EGL_NO_DISPLAY returns the client extensions, which exist before any display
    // does. EGL answers null when it has no such list, hence the null test before strstr.
    const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExts || !std::strstr(clientExts, "EGL_MESA_platform_surfaceless")) {
        m_error = "EGL has no EGL_MESA_platform_surfaceless";
        return;
    }
    auto getPlatformDisplay = proc<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay) {
        m_error = "no eglGetPlatformDisplayEXT";
        return;
    }
    r.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (r.display == EGL_NO_DISPLAY || !eglInitialize(r.display, &major, &minor)) {
        m_error = "cannot initialise the surfaceless EGL display";
        r.display = EGL_NO_DISPLAY;
        return;
    }
    // eglCreateContext makes a context for the API bound at that moment, and EGL starts out with
    // OpenGL ES, so this must come before it.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        m_error = "eglBindAPI(EGL_OPENGL_API) failed";
        return;
    }
    // Without an explicit surface type EGL asks for configs that can draw to windows, which a
    // surfaceless platform need not offer; 0 drops that condition.
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    eglChooseConfig(r.display, configAttribs, &config, 1, &configs);
    if (configs < 1)
        config = nullptr; // EGL_KHR_no_config_context
    // Immediate mode (glBegin, glVertex) and the matrix stacks do not exist in a core profile.
    const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    r.context = eglCreateContext(r.display, config, EGL_NO_CONTEXT, contextAttribs);
    if (r.context == EGL_NO_CONTEXT) {
        m_error = "cannot create a compatibility-profile OpenGL context";
        return;
    }
    if (!eglMakeCurrent(r.display, EGL_NO_SURFACE, EGL_NO_SURFACE, r.context)) {
        m_error = "cannot make the context current without a surface";
        return;
    }
    r.genFramebuffers = proc<GenFn>("glGenFramebuffers");
    r.deleteFramebuffers = proc<DelFn>("glDeleteFramebuffers");
    r.bindFramebuffer = proc<BindFn>("glBindFramebuffer");
    r.genRenderbuffers = proc<GenFn>("glGenRenderbuffers");
    r.deleteRenderbuffers = proc<DelFn>("glDeleteRenderbuffers");
    r.bindRenderbuffer = proc<BindFn>("glBindRenderbuffer");
    r.renderbufferStorage = proc<StorageFn>("glRenderbufferStorage");
    r.framebufferRenderbuffer = proc<AttachFn>("glFramebufferRenderbuffer");
    r.checkFramebufferStatus = proc<StatusFn>("glCheckFramebufferStatus");
    // All nine are required before the first GL object is made, so the destructor may call the
    // delete functions whenever a name is non-zero.
    if (!r.genFramebuffers || !r.deleteFramebuffers || !r.bindFramebuffer || !r.genRenderbuffers ||
        !r.deleteRenderbuffers || !r.bindRenderbuffer || !r.renderbufferStorage ||
        !r.framebufferRenderbuffer || !r.checkFramebufferStatus) {
        m_error = "framebuffer object entry points missing";
        return;
    }
    r.genRenderbuffers(1, &r.color);
    r.bindRenderbuffer(GL_RENDERBUFFER, r.color);
    r.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    r.genRenderbuffers(1, &r.depth);
    r.bindRenderbuffer(GL_RENDERBUFFER, r.depth);
    r.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    r.genFramebuffers(1, &r.fbo);
    r.bindFramebuffer(GL_FRAMEBUFFER, r.fbo);
    r.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, r.color);
    r.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, r.depth);
    // Returning here leaves three live objects; their names are already in the Record, so the
    // destructor deletes them.
    if (r.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        m_error = "offscreen framebuffer incomplete";
        return;
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // A context first made current without a surface has no window size to take its viewport from,
    // so it is set by hand.
    glViewport(0, 0, width, height);
    m_valid = true;
}

HeadlessGL::~HeadlessGL()
{
    Record& r = *m_rec;
    if (r.context != EGL_NO_CONTEXT) {
        // Deleting GL objects acts on the current context, which may be a different one by now. If
        // the switch fails, the objects are left to go with the context.
        if (eglMakeCurrent(r.display, EGL_NO_SURFACE, EGL_NO_SURFACE, r.context)) {
            if (r.fbo)
                r.deleteFramebuffers(1, &r.fbo);
            if (r.color)
                r.deleteRenderbuffers(1, &r.color);
            if (r.depth)
                r.deleteRenderbuffers(1, &r.depth);
        }
        // EGL puts off destroying a context that is still current, so it is released first. The
        // thread has no current context afterwards.
        eglMakeCurrent(r.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(r.display, r.context);
    }
    // The display is left initialised: other contexts of the process may share it.
    delete m_rec;
}

bool HeadlessGL::MakeCurrent()
{
    if (!m_valid)
        return false;
    Record& r = *m_rec;
    if (!eglMakeCurrent(r.display, EGL_NO_SURFACE, EGL_NO_SURFACE, r.context))
        return false;
    // The binding belongs to the context, so a caller that bound another framebuffer in it gets
    // this one back.
    r.bindFramebuffer(GL_FRAMEBUFFER, r.fbo);
    return true;
}

QImage HeadlessGL::Image() const
{
    if (!m_valid)
        return QImage();
    glFinish();
    QImage image(m_width, m_height, QImage::Format_RGBA8888);
    // The cast comes before the multiplications, so the byte count is computed in size_t and not
    // in int.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(m_width) * m_height * 4);
    // Keeps rows free of padding, as rowBytes assumes: at width 3 a row has 12 bytes, which an
    // alignment of 8 would stretch to 16. The setting stays in the context.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const std::size_t rowBytes = static_cast<std::size_t>(m_width) * 4;
    // GL returns the bottom row first: with height 16, image row 0 comes from GL row 15. Copying
    // through scanLine respects the image's own row stride.
    for (int y = 0; y < m_height; ++y)
        std::memcpy(image.scanLine(y), pixels.data() + (m_height - 1 - y) * rowBytes, rowBytes);
    return image;
}

std::string HeadlessGL::Renderer() const
{
    if (!m_valid)
        return {};
    const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return s ? s : "";
}
