/*
 * Connects a Qt OpenGL widget to a view: Qt's paint, resize and input callbacks become calls on
 * the view's private record. Once Qt has a context, initializeGL installs a target through which
 * the record reaches it, and paintGL has Repaint produce an image and paints that on the widget.
 * Input passes the view's hooks first, then the handlers, which turn Qt buttons and modifiers into
 * flag bits. The target lives only as long as the context, so its resources are released before
 * that goes away.
 */
#include "LumenWidget.h"
#include "LumenBatch.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QResizeEvent>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include <GL/gl.h>

namespace {

unsigned int MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    unsigned int f = 0;
    if (buttons & Qt::LeftButton)
        f |= LumenMK_LBUTTON;
    if (buttons & Qt::RightButton)
        f |= LumenMK_RBUTTON;
    if (mods & Qt::ShiftModifier)
        f |= LumenMK_SHIFT;
    if (mods & Qt::ControlModifier)
        f |= LumenMK_CONTROL;
    return f;
}

} // namespace

// During paintGL Qt has already made the context current. Another makeCurrent would also bind the
// widget's own framebuffer, replacing one bound for rendering, so inPaint suppresses it.
bool LumenWidgetTarget::MakeCurrent()
{
    if (!widget_->context() || !widget_->context()->isValid())
        return false;
    if (!inPaint)
        widget_->makeCurrent();
    return QOpenGLContext::currentContext() == widget_->context();
}

void LumenWidgetTarget::DoneCurrent()
{
    if (!inPaint)
        widget_->doneCurrent();
}

// QOpenGLWidget draws into a framebuffer object of its own, so the default is not 0 here.
unsigned int LumenWidgetTarget::DefaultFramebuffer() const { return widget_->defaultFramebufferObject(); }

LumenWidget::LumenWidget(Lumen* view, QWidget* parent) : QOpenGLWidget(parent), view_(view)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    setFormat(format);
    // Moves must arrive with no button held too.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

LumenWidget::~LumenWidget()
{
    // The base class destroys the context after this part is gone: its signal must not call back.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
    ReleaseGL();
    if (view_->d->widget == this)
        view_->d->widget = nullptr;
}

// Does nothing once the target is gone, so the context signal and the destructor may both lead
// here. Buffers can be freed only with a valid context made current; the bookkeeping is dropped
// either way.
void LumenWidget::ReleaseGL()
{
    Lumen_Data* d = view_->d;
    if (!d->target)
        return;
    const bool valid = context() && context()->isValid();
    if (valid) {
        makeCurrent();
        LumenBatchCache::Release(view_, true);
        d->target->fbo.Destroy();
        doneCurrent();
    }
    LumenBatchCache::Release(view_, false);
    delete d->target;
    d->target = nullptr;
    d->hasFrame = false;
}

// Qt calls this again for each new context, for example after a move to another top-level window.
void LumenWidget::initializeGL()
{
    Lumen_Data* d = view_->d;
    delete d->target;
    auto* target = new LumenWidgetTarget(this);
    QOpenGLContext* ctx = context();
    target->fbo.Init([ctx](const char* name) { return reinterpret_cast<void*>(ctx->getProcAddress(name)); });
    d->target = target;
    d->hasFrame = false;
    // The context goes away when the window moves to another top-level window.
    connect(ctx, &QOpenGLContext::aboutToBeDestroyed, this, [this]() { ReleaseGL(); });
}

// Takes the widget's logical size, the same units as the mouse positions.
void LumenWidget::resizeGL(int, int)
{
    view_->d->cam.Resize(width(), height());
    view_->UpdateView();
}

void LumenWidget::resizeEvent(QResizeEvent* event)
{
    // The base class paints at once at the new size: that paint shows the last picture, and
    // the render follows with the update, so that size changes in a row cost one render.
    resizing_ = true;
    QOpenGLWidget::resizeEvent(event);
    resizing_ = false;
    update();
}

void LumenWidget::paintGL()
{
    Lumen_Data* d = view_->d;
    // Growing from 800x600 to 1000x700 keeps the old picture at the top left and fills the new 200
    // and 100 pixel strips with the sky colour. Without a frame, the normal render runs.
    if (resizing_ && d->hasFrame) {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(kLumenClearColor));
        painter.drawImage(0, 0, d->lastImage);
        return;
    }
    if (d->cam.width != width() || d->cam.height != height())
        d->cam.Resize(width(), height());
    auto* target = static_cast<LumenWidgetTarget*>(d->target);
    if (target)
        target->inPaint = true;
    const QImage back = d->Repaint();
    if (target) {
        target->inPaint = false;
        // The painter below must draw into the widget's framebuffer, not the one used for
        // rendering.
        target->fbo.Unbind(defaultFramebufferObject());
    }
    QPainter painter(this);
    painter.drawImage(0, 0, back);
}

bool LumenWidget::event(QEvent* event)
{
    Lumen_Data* d = view_->d;
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
        d->UpdateCursor();
        break;
    default:
        break;
    }
    qintptr result = 0;
    // A handled event ends here, so Qt does not dispatch it to the handlers below.
    if (d->Hooks(event, &result))
        return true;
    return QOpenGLWidget::event(event);
}

void LumenWidget::mousePressEvent(QMouseEvent* event)
{
    const unsigned int flags = MouseFlags(event->buttons(), event->modifiers());
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        view_->d->LButtonDown(flags, pt);
    else if (event->button() == Qt::RightButton)
        view_->d->RButtonDown(flags, pt);
}

void LumenWidget::mouseMoveEvent(QMouseEvent* event)
{
    view_->d->MouseMove(MouseFlags(event->buttons(), event->modifiers()), event->position().toPoint());
}

void LumenWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // On release, buttons() no longer holds the released button: letting go of left with Ctrl down
    // gives LumenMK_CONTROL alone.
    const unsigned int flags = MouseFlags(event->buttons(), event->modifiers());
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        view_->d->LButtonUp(flags, pt);
    else if (event->button() == Qt::RightButton)
        view_->d->RButtonUp(flags, pt);
}

// Qt delivers the second press of a double click here instead of to mousePressEvent.
void LumenWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        view_->d->LButtonDblClk(MouseFlags(event->buttons(), event->modifiers()),
                                event->position().toPoint());
}

void LumenWidget::wheelEvent(QWheelEvent* event)
{
    const unsigned int flags = MouseFlags(event->buttons(), event->modifiers());
    // Qt counts in eighths of a degree, so a usual wheel notch gives 120 or -120.
    const short delta = short(event->angleDelta().y());
    view_->d->Wheel(flags, delta, event->position().toPoint(), event->globalPosition().toPoint());
    event->accept();
}
