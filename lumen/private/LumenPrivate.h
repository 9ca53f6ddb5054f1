#pragma once
// Private records of the 3D view (not installed for users of the library).

#include <QImage>
#include <QPointer>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <ViewCommandRegistry.h>

#include "LumenCameraState.h"
#include "LumenCommand.h"
#include "LumenView.h"

// The sky: the clear colour of every repaint (0.6, 0.8, 1.0).
inline constexpr QRgb kLumenClearColor = qRgb(153, 204, 255);

class LumenWidget;

// Framebuffer object with a colour and a depth renderbuffer, through resolved entry points.
class LumenFbo
{
public:
    using Resolver = std::function<void*(const char*)>;

    // Resolves the entry points with the context current; false when they are missing.
    bool Init(const Resolver& resolve);
    bool IsReady() const { return ready_; }
    // (Re)creates the buffers at the size; needs the context current.
    bool Ensure(int w, int h);
    void Bind();
    void Unbind(unsigned int defaultFbo);
    // Frees the buffers; needs the context current.
    void Destroy();
    int Width() const { return w_; }
    int Height() const { return h_; }

private:
    using GenFn = void (*)(int, unsigned int*);
    using DelFn = void (*)(int, const unsigned int*);
    using BindFn = void (*)(unsigned int, unsigned int);
    using StorageFn = void (*)(unsigned int, unsigned int, int, int);
    using AttachFn = void (*)(unsigned int, unsigned int, unsigned int, unsigned int);
    using StatusFn = unsigned int (*)(unsigned int);

    GenFn genFramebuffers_ = nullptr;
    DelFn deleteFramebuffers_ = nullptr;
    BindFn bindFramebuffer_ = nullptr;
    GenFn genRenderbuffers_ = nullptr;
    DelFn deleteRenderbuffers_ = nullptr;
    BindFn bindRenderbuffer_ = nullptr;
    StorageFn renderbufferStorage_ = nullptr;
    AttachFn framebufferRenderbuffer_ = nullptr;
    StatusFn checkFramebufferStatus_ = nullptr;

    bool ready_ = false;
    unsigned int fbo_ = 0;
    unsigned int color_ = 0;
    unsigned int depth_ = 0;
    int w_ = 0;
    int h_ = 0;
};

// Where a view's OpenGL context comes from: its window or an offscreen EGL context.
class LumenTarget
{
public:
    virtual ~LumenTarget() = default;
    virtual bool MakeCurrent() = 0;
    virtual void DoneCurrent() = 0;
    virtual unsigned int DefaultFramebuffer() const { return 0; }
    LumenFbo fbo;
};

// Offscreen context on Mesa's surfaceless EGL platform.
class LumenEglTarget : public LumenTarget
{
public:
    ~LumenEglTarget() override;
    bool Init();
    bool MakeCurrent() override;
    void DoneCurrent() override;

private:
    void* context_ = nullptr;
    int depth_ = 0; // nested MakeCurrent calls (picking from inside a repaint)
};

class Lumen_Data
{
public:
    explicit Lumen_Data(Lumen* view) : view(view) {}

    Lumen* view;
    LumenCamera cam;

    // event record
    std::vector<LumenDrawEvent*> drawEvents;
    LumenMouseEvent* mouseEvent = nullptr;
    QPoint pressPoint;
    QPoint curPoint;
    QPoint dragOrigin;
    bool lButtonDown = false;
    LumenCommand* activeCommand = nullptr;
    int groupId = 0;
    std::map<std::wstring, unsigned long long> userData;
    bool navigating = false;
    bool dragPanDisabled = false;
    bool flightMode = false;
    bool reuseImage = false;
    bool renderPending = false; // UpdateView asked for a render that has not run yet
    bool rendering = false;

    // window or offscreen context
    QPointer<LumenWidget> widget;
    bool offscreen = false;
    LumenTarget* target = nullptr;

    // last rendered frame
    QImage lastImage;
    bool hasFrame = false;
    double frameModelview[16];
    double frameProjection[16];
    int frameViewport[4] = {0, 0, 1, 1};

    // One repaint: render pass (or the kept image), then the 2D passes. Returns the back buffer.
    QImage Repaint();
    void RenderScene();
    // Frees the framebuffer and the target (the context must be usable).
    void DestroyTarget();

    QPoint ScreenToClient(const QPoint& p) const;
    QPoint ClientToScreen(const QPoint& p) const;
    void CurrentMatrices(double modelview[16], double projection[16], int viewport[4]) const;
    std::vector<LumenCommand*> GroupCommands() const;

    // Mouse input, in window coordinates.
    void LButtonDown(unsigned int flags, const QPoint& pt);
    void MouseMove(unsigned int flags, const QPoint& pt);
    void LButtonUp(unsigned int flags, const QPoint& pt);
    void LButtonDblClk(unsigned int flags, const QPoint& pt);
    void RButtonDown(unsigned int flags, const QPoint& pt);
    void RButtonUp(unsigned int flags, const QPoint& pt);
    void Wheel(unsigned int flags, short delta, const QPoint& client, const QPoint& screen);
    // Message hooks; true when an event handled the message.
    bool Hooks(QEvent* event, qintptr* result);
    void UpdateCursor();
};

// How the shared command registry reaches the views and commands of this library.
struct LumenCommandTraits
{
    using View = Lumen;
    using Command = LumenCommand;
    static int Group(const Lumen* view) { return view->d->groupId; }
    static LumenCommand*& Active(Lumen* view) { return view->d->activeCommand; }
    static void RefreshCursor(Lumen* view) { view->d->UpdateCursor(); }
    static ViewCommandState& State(LumenCommand* command) { return *command->d; }
    static void Begin(LumenCommand* command) { command->GLBegin(); }
    static void End(LumenCommand* command) { command->GLEnd(); }
    static void Abort(LumenCommand* command) { command->GLAbort(); }
};

// Process-wide registries of views and running commands (user-interface thread only).
using LumenRegistry = ViewCommandRegistry<LumenCommandTraits>;
