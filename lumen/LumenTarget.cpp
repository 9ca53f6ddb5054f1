/*
 * Provides the place a view renders into: a framebuffer object with colour and depth buffers,
 * inside an EGL context that needs no window. Init creates the context and resolves the
 * framebuffer functions; afterwards each use is bracketed by MakeCurrent and DoneCurrent, with
 * Ensure and Bind in between. The EGL display is shared by the whole process, while context and
 * framebuffer belong to one target.
 */
#include "LumenPrivate.h"

#include <QOpenGLContext>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstring>

// ---- framebuffer object ----

bool LumenFbo::Init(const Resolver& resolve)
{
    auto get = [&](const char* name) -> void* {
        if (void* p = resolve(name))
            return p;
        // Older drivers export these entry points only with the EXT suffix, so that name is the
        // second try.
        std::string ext = std::string(name) + "EXT";
        return resolve(ext.c_str());
    };
    genFramebuffers_ = reinterpret_cast<GenFn>(get("glGenFramebuffers"));
    deleteFramebuffers_ = reinterpret_cast<DelFn>(get("glDeleteFramebuffers"));
    bindFramebuffer_ = reinterpret_cast<BindFn>(get("glBindFramebuffer"));
    genRenderbuffers_ = reinterpret_cast<GenFn>(get("glGenRenderbuffers"));
    deleteRenderbuffers_ = reinterpret_cast<DelFn>(get("glDeleteRenderbuffers"));
    bindRenderbuffer_ = reinterpret_cast<BindFn>(get("glBindRenderbuffer"));
    renderbufferStorage_ = reinterpret_cast<StorageFn>(get("glRenderbufferStorage"));
    framebufferRenderbuffer_ = reinterpret_cast<AttachFn>(get("glFramebufferRenderbuffer"));
    checkFramebufferStatus_ = reinterpret_cast<StatusFn>(get("glCheckFramebufferStatus"));
    ready_ = genFramebuffers_ && deleteFramebuffers_ && bindFramebuffer_ && genRenderbuffers_ &&
             deleteRenderbuffers_ && bindRenderbuffer_ && renderbufferStorage_ && framebufferRenderbuffer_ &&
             checkFramebufferStatus_;
    return ready_;
}

// Needs the context current. An unchanged size keeps the buffers and their contents; a new size
// rebuilds them and loses the old picture and depth. A rebuild ends with framebuffer 0 bound, so
// Bind has to follow.
bool LumenFbo::Ensure(int w, int h)
{
    if (!ready_ || w <= 0 || h <= 0)
        return false;
    if (fbo_ && w == w_ && h == h_)
        return true;
    Destroy();
    genFramebuffers_(1, &fbo_);
    genRenderbuffers_(1, &color_);
    genRenderbuffers_(1, &depth_);
    bindFramebuffer_(GL_FRAMEBUFFER, fbo_);
    bindRenderbuffer_(GL_RENDERBUFFER, color_);
    renderbufferStorage_(GL_RENDERBUFFER, GL_RGBA8, w, h);
    framebufferRenderbuffer_(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    // 32 depth bits where the driver offers them, else 24.
    const GLenum depthFormats[] = {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT24};
    bool complete = false;
    for (GLenum format : depthFormats) {
        bindRenderbuffer_(GL_RENDERBUFFER, depth_);
        renderbufferStorage_(GL_RENDERBUFFER, format, w, h);
        framebufferRenderbuffer_(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        if (checkFramebufferStatus_(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            complete = true;
            break;
        }
    }
    bindRenderbuffer_(GL_RENDERBUFFER, 0);
    bindFramebuffer_(GL_FRAMEBUFFER, 0);
    // Clears errors left by a depth format the driver refused, so that a later glGetError does not
    // report them.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!complete) {
        // Also resets the stored size, so the next call tries again from the start.
        Destroy();
        return false;
    }
    w_ = w;
    h_ = h;
    return true;
}

void LumenFbo::Bind()
{
    if (fbo_)
        bindFramebuffer_(GL_FRAMEBUFFER, fbo_);
}

void LumenFbo::Unbind(unsigned int defaultFbo)
{
    if (ready_)
        bindFramebuffer_(GL_FRAMEBUFFER, defaultFbo);
}

void LumenFbo::Destroy()
{
    // Without a successful Init the function pointers may be null. With one, the context must be
    // current, because the names belong to it.
    if (!ready_)
        return;
    if (fbo_)
        deleteFramebuffers_(1, &fbo_);
    if (color_)
        deleteRenderbuffers_(1, &color_);
    if (depth_)
        deleteRenderbuffers_(1, &depth_);
    fbo_ = color_ = depth_ = 0;
    w_ = h_ = 0;
}

// ---- EGL surfaceless context ----

namespace {

// Opens the display once per process and remembers a failure as well: later calls return
// EGL_NO_DISPLAY without another attempt.
EGLDisplay SharedDisplay()
{
    static EGLDisplay display = EGL_NO_DISPLAY;
    static bool tried = false;
    if (tried)
        return display;
    tried = true;
    // Client extensions are queried without a display; the answer is null where EGL cannot do
    // that, hence the test before strstr.
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay dpy = EGL_NO_DISPLAY;
    if (getPlatformDisplay && clientExt && std::strstr(clientExt, "EGL_MESA_platform_surfaceless"))
        dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY)
        return display;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(dpy, &major, &minor))
        return display;
    display = dpy;
    return display;
}

// Qt's own context (a window's) must not stay current while ours is.
void ReleaseQtContext()
{
    if (QOpenGLContext* qt = QOpenGLContext::currentContext())
        qt->doneCurrent();
}

} // namespace

LumenEglTarget::~LumenEglTarget()
{
    EGLDisplay dpy = SharedDisplay();
    if (context_ && dpy != EGL_NO_DISPLAY) {
        // The GL objects go first, since deleting them takes a current context and the context is
        // destroyed next.
        if (MakeCurrent()) {
            fbo.Destroy();
            DoneCurrent();
        }
        eglDestroyContext(dpy, static_cast<EGLContext>(context_));
    }
}

bool LumenEglTarget::Init()
{
    EGLDisplay dpy = SharedDisplay();
    if (dpy == EGL_NO_DISPLAY)
        return false;
    // EGL starts out with OpenGL ES as its API; desktop OpenGL has to be chosen before the context
    // is created.
    if (!eglBindAPI(EGL_OPENGL_API))
        return false;
    EGLConfig config = nullptr;
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                    EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1)
        config = nullptr; // EGL_NO_CONFIG_KHR
    // The compatibility profile keeps the fixed-function matrix stacks, which the view reads back
    // after each render. If the driver rejects the attributes, its default context is taken.
    const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
    if (ctx == EGL_NO_CONTEXT)
        ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, nullptr);
    if (ctx == EGL_NO_CONTEXT)
        return false;
    context_ = ctx;
    // On failure context_ stays set, and the destructor frees it.
    if (!MakeCurrent())
        return false;
    const bool ok =
        fbo.Init([](const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); });
    DoneCurrent();
    return ok;
}

bool LumenEglTarget::MakeCurrent()
{
    EGLDisplay dpy = SharedDisplay();
    if (!context_ || dpy == EGL_NO_DISPLAY)
        return false;
    // Calls nest. A pick made during a repaint raises the count from 1 to 2, and its DoneCurrent
    // lowers it to 1, so the repaint keeps its context.
    if (depth_ > 0 && eglGetCurrentContext() == static_cast<EGLContext>(context_)) {
        ++depth_;
        return true;
    }
    ReleaseQtContext();
    // The bound API is per-thread state that other EGL users may have changed since Init.
    eglBindAPI(EGL_OPENGL_API);
    if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context_)))
        return false;
    depth_ = 1;
    return true;
}

void LumenEglTarget::DoneCurrent()
{
    if (depth_ > 1) {
        --depth_;
        return;
    }
    // The outermost call leaves no context current; a Qt context released by MakeCurrent is not
    // restored.
    depth_ = 0;
    EGLDisplay dpy = SharedDisplay();
    if (dpy != EGL_NO_DISPLAY)
        eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}
