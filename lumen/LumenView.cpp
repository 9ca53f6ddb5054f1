/*
 * Runs a 3D view: it renders the scene into an off-screen target, reads the picture back and
 * paints 2D overlays on a copy. Lumen is the public face, and Lumen_Data holds the state and does
 * the repaint and mouse work. Each render stores its matrices next to the image, and picking uses
 * them together with the depth buffer, so results match what is on screen. Mouse input goes to the
 * active command or the mouse listener until a left drag passes a threshold and turns into
 * navigation.
 */
#include "LumenPrivate.h"
#include "LumenWidget.h"
#include "LumenBatch.h"

#include <QCursor>
#include <QPainter>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Compared with the sum of both distances: a move of (12, 8) gives 20 and is still a press, (12,
// 9) gives 21 and starts a drag.
const int kDragThreshold = 20;

} // namespace

// ---- repaint ----

std::vector<LumenCommand*> Lumen_Data::GroupCommands() const
{
    // Commands of the group take part in this view's repaint only while the view has an active
    // command itself.
    if (!activeCommand)
        return {};
    return LumenRegistry::GroupCommands(groupId);
}

// Expects the target's context current and its framebuffer bound, as Repaint arranges.
void Lumen_Data::RenderScene()
{
    const int w = cam.width;
    const int h = cam.height;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, w, h);
    glRenderMode(GL_RENDER);
    glClearColor(0.6f, 0.8f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    cam.SetupProjection();

    rendering = true;
    // Iterates over a copy, so a callback may add a draw event without invalidating the loop; the
    // new one joins at the next render.
    const std::vector<LumenDrawEvent*> events = drawEvents;
    for (LumenDrawEvent* e : events) {
        e->OnDraw(view);
        e->OnRenderScene(view);
    }
    const std::vector<LumenCommand*> commands = GroupCommands();
    // Commands finish their first pass before any starts the second, whereas the listeners above
    // run both passes in turn.
    for (LumenCommand* c : commands)
        c->OnDraw(view);
    for (LumenCommand* c : commands)
        c->OnRenderScene(view);
    rendering = false;
    glFlush();

    // Takes whatever the callbacks left on the matrix stacks. A callback that changes a matrix
    // must restore it, or picking and projection will use the wrong one.
    glGetDoublev(GL_MODELVIEW_MATRIX, frameModelview);
    glGetDoublev(GL_PROJECTION_MATRIX, frameProjection);
    glGetIntegerv(GL_VIEWPORT, frameViewport);

    // Read straight into the image (0xAARRGGBB words); rows come bottom-up and the alpha
    // channel is not part of the picture.
    QImage image(w, h, QImage::Format_RGB32);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The row length counts pixels and follows the image's real line size. It is put back to 0
    // afterwards, because pack settings persist and would affect later reads.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(image.bytesPerLine() / 4));
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, image.bits());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    std::vector<QRgb> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        QRgb* top = reinterpret_cast<QRgb*>(image.scanLine(y));
        QRgb* bottom = reinterpret_cast<QRgb*>(image.scanLine(h - 1 - y));
        // Swaps each pair of rows once. With h = 5, rows 0 and 4 and rows 1 and 3 change places,
        // and row 2 stays where it is.
        if (y < h - 1 - y) {
            std::copy(top, top + w, row.data());
            std::copy(bottom, bottom + w, top);
            std::copy(row.data(), row.data() + w, bottom);
        }
        for (QRgb* px = top; px != top + w; ++px)
            *px |= 0xFF000000u;
        if (y < h - 1 - y)
            for (QRgb* px = bottom; px != bottom + w; ++px)
                *px |= 0xFF000000u;
    }
    lastImage = image;
    hasFrame = true;
}

QImage Lumen_Data::Repaint()
{
    const QSize size(cam.width, cam.height);
    // The stored picture is reused only when InvalidateView asked for it and the size still fits.
    const bool reuse = reuseImage && hasFrame && lastImage.size() == size;
    if (!reuse && target && target->MakeCurrent()) {
        if (target->fbo.Ensure(size.width(), size.height())) {
            target->fbo.Bind();
            RenderScene();
            target->fbo.Unbind(target->DefaultFramebuffer());
        }
        target->DoneCurrent();
    }
    QImage back;
    // Also reached when nothing could be rendered: a stored picture of the right size is shown,
    // otherwise the plain clear colour.
    if (hasFrame && lastImage.size() == size) {
        // Overlays are painted on a copy, so lastImage stays free of them and a later repaint can
        // put new ones over the same render.
        back = lastImage.copy();
    } else {
        back = QImage(size, QImage::Format_RGB32);
        back.fill(kLumenClearColor);
    }
    {
        // The inner scope ends the painter before the image is returned.
        QPainter painter(&back);
        const std::vector<LumenDrawEvent*> events = drawEvents;
        for (LumenDrawEvent* e : events)
            e->OnPaintB(view, painter);
        for (LumenCommand* c : GroupCommands())
            c->OnPaintB(view, painter);
    }
    // Reuse holds for one repaint; without another InvalidateView the next one renders in full.
    reuseImage = false;
    renderPending = false;
    return back;
}

void Lumen_Data::DestroyTarget()
{
    if (!target)
        return;
    // Batches are released before the target goes, with the context current where possible; the
    // cache is told whether that worked.
    const bool current = target->MakeCurrent();
    LumenBatchCache::Release(view, current);
    if (current)
        target->DoneCurrent();
    delete target;
    target = nullptr;
    // From here on the matrices come from the camera again.
    hasFrame = false;
}

QPoint Lumen_Data::ScreenToClient(const QPoint& p) const { return widget ? widget->mapFromGlobal(p) : p; }

QPoint Lumen_Data::ClientToScreen(const QPoint& p) const { return widget ? widget->mapToGlobal(p) : p; }

void Lumen_Data::CurrentMatrices(double modelview[16], double projection[16], int viewport[4]) const
{
    // The camera may have moved since the last render. The frame's own matrices still match the
    // visible picture and its depth buffer; the camera's serve only until a first frame exists.
    if (hasFrame) {
        std::copy(frameModelview, frameModelview + 16, modelview);
        std::copy(frameProjection, frameProjection + 16, projection);
        std::copy(frameViewport, frameViewport + 4, viewport);
        return;
    }
    cam.ComputeMatrices(modelview, projection);
    viewport[0] = 0;
    viewport[1] = 0;
    viewport[2] = cam.width;
    viewport[3] = cam.height;
}

// ---- mouse ----

void Lumen_Data::LButtonDown(unsigned int flags, const QPoint& pt)
{
    pressPoint = pt;
    curPoint = pt;
    lButtonDown = true;
    // A press reaches both the mouse listener and the command, unlike the other buttons and the
    // release, where a command takes precedence.
    if (!navigating) {
        if (mouseEvent)
            mouseEvent->onLButtonDown(flags, pt);
        if (activeCommand)
            activeCommand->onLButtonDown(view, flags, pt);
    }
    // Set after the handlers. A handler that calls DisableDragPan keeps this press from becoming a
    // drag; the release lifts that again.
    dragOrigin = pt;
}

void Lumen_Data::MouseMove(unsigned int flags, const QPoint& pt)
{
    // Before navigation starts, moves go to the command alone; during it they go to the mouse
    // listener alone, and only with the left button held. The move that crosses the threshold
    // still counts as the command's, so the listener hears from the next one on.
    if (!navigating) {
        if (activeCommand)
            activeCommand->onMouseMove(view, flags, pt);
    } else if (!flightMode && lButtonDown && (flags & LumenMK_LBUTTON)) {
        if (mouseEvent)
            mouseEvent->onMouseMove(flags, pt);
    }
    curPoint = pt;
    if (lButtonDown && !dragPanDisabled && !flightMode && !navigating) {
        const QPoint delta = pt - dragOrigin;
        if (std::abs(delta.x()) + std::abs(delta.y()) > kDragThreshold) {
            navigating = true;
            UpdateCursor();
        }
    }
}

void Lumen_Data::LButtonUp(unsigned int flags, const QPoint& pt)
{
    if (navigating) {
        // Cleared before the callback, so the listener already finds IsPanning and IsLButtonDown
        // false.
        navigating = false;
        UpdateCursor();
        lButtonDown = false;
        // A release that ends a drag goes to the listener only: the command gets neither
        // onLButtonUp nor onClick.
        if (mouseEvent)
            mouseEvent->onLButtonUp(flags, pt);
        view->UpdateView();
    } else {
        lButtonDown = false;
        // The pointer is kept only to be compared afterwards. An auto-delete command that exits in
        // its handler is already destroyed by then, so it must not be dereferenced before the
        // check.
        if (LumenCommand* c = activeCommand) {
            c->onLButtonUp(view, flags, pt);
            // The release may have ended the command.
            if (activeCommand == c)
                c->onClick(view, flags, pt);
        } else if (mouseEvent) {
            mouseEvent->onLButtonUp(flags, pt);
        }
    }
    dragPanDisabled = false;
}

void Lumen_Data::LButtonDblClk(unsigned int flags, const QPoint& pt)
{
    if (mouseEvent)
        mouseEvent->onLButtonDblClk(flags, pt);
}

void Lumen_Data::RButtonDown(unsigned int flags, const QPoint& pt)
{
    // While a left drag navigates, the right button reaches no handler; its state still arrives in
    // the flags of the moves.
    if (navigating)
        return;
    if (activeCommand)
        activeCommand->onRButtonDown(view, flags, pt);
    else if (mouseEvent)
        mouseEvent->onRButtonDown(flags, pt);
}

void Lumen_Data::RButtonUp(unsigned int flags, const QPoint& pt)
{
    if (navigating)
        return;
    if (activeCommand)
        activeCommand->onRButtonUp(view, flags, pt);
    else if (mouseEvent)
        mouseEvent->onRButtonUp(flags, pt);
}

void Lumen_Data::Wheel(unsigned int flags, short delta, const QPoint& client, const QPoint& screen)
{
    const bool handled = mouseEvent && mouseEvent->onMouseWheel(flags, delta, screen);
    if (!handled) {
        // The flat view zooms by a factor about the window point, 0.5 or 2. The 3D view takes a
        // signed step and the screen point, and Shift cuts the step to a tenth, so a notch back
        // gives -0.1.
        if (cam.mode2d) {
            view->Zoom2d(client.x(), client.y(), delta <= 0 ? 0.5 : 2.0);
        } else {
            double amount = delta < 0 ? -1.0 : 1.0;
            if (flags & LumenMK_SHIFT)
                amount *= 0.1;
            view->ZoomInOut(screen.x(), screen.y(), amount);
        }
    }
    // Repaints even when the listener handled the wheel, so it need not ask for that itself.
    view->UpdateView();
}

// Draw events are asked first, and the first to answer non-zero ends the search. For them the
// result is fixed at 1, whatever they stored in r; for a command its return value becomes the
// result.
bool Lumen_Data::Hooks(QEvent* event, qintptr* result)
{
    if (navigating)
        return false;
    const std::vector<LumenDrawEvent*> events = drawEvents;
    for (LumenDrawEvent* e : events) {
        qintptr r = 0;
        if (e->onMessage(view, event, &r)) {
            *result = 1;
            return true;
        }
    }
    if (activeCommand) {
        const int r = activeCommand->onMessage(view, event, result);
        if (r) {
            *result = r;
            return true;
        }
    }
    return false;
}

void Lumen_Data::UpdateCursor()
{
    if (!widget)
        return;
    // The move cursor outranks the command's own, which comes back when this runs again after
    // navigation.
    if (navigating) {
        widget->setCursor(Lumen::LoadCursor(Lumen::CursorMove));
        return;
    }
    if (activeCommand && activeCommand->onSetCursor(view))
        return;
    widget->unsetCursor();
}

// ---- Lumen: window and drawing ----

Lumen::Lumen() : d(new Lumen_Data(this)) { LumenRegistry::Register(this); }

Lumen::~Lumen()
{
    // Leaves the registry first, so the view can no longer be found there during teardown.
    LumenRegistry::Unregister(this);
    if (d->widget) {
        LumenWidget* w = d->widget;
        // Cleared before the delete, so code running during the widget's destruction sees a view
        // without a window.
        d->widget = nullptr;
        delete w;
    }
    d->DestroyTarget();
    delete d;
}

bool Lumen::Create(QWidget* parent)
{
    // A view gets one surface, a widget or an off-screen target, and only once.
    if (!parent || d->widget || d->offscreen)
        return false;
    auto* w = new LumenWidget(this, parent);
    d->widget = w;
    w->setGeometry(parent->rect());
    d->cam.Resize(parent->width(), parent->height());
    w->show();
    return true;
}

bool Lumen::CreateOffscreen(const QSize& size)
{
    if (d->widget || d->offscreen)
        return false;
    // Set before the context is tried. If that fails, the view still counts as off-screen and
    // repaints give the clear colour with the 2D overlays.
    d->offscreen = true;
    if (size.isValid())
        d->cam.Resize(size.width(), size.height());
    auto* target = new LumenEglTarget;
    if (!target->Init()) {
        delete target;
        return false;
    }
    d->target = target;
    return true;
}

QImage Lumen::RenderOffscreen(const QSize& size)
{
    if (d->widget)
        return QImage();
    // The first call sets the view up; later ones resize only for a valid, different size. An
    // invalid size keeps the current one.
    if (!d->offscreen)
        CreateOffscreen(size);
    else if (size.isValid() && size != QSize(d->cam.width, d->cam.height))
        ChangeViewSize(size.width(), size.height());
    return d->Repaint();
}

bool Lumen::IsOffscreen() const { return d->offscreen; }
bool Lumen::IsRendering() const { return d->rendering; }

bool Lumen::HasGLContext() const { return d->target && d->target->fbo.IsReady(); }

void Lumen::ChangeViewSize(int w, int h)
{
    if (d->widget)
        d->widget->setGeometry(0, 0, w, h);
    d->cam.Resize(w, h);
    UpdateView();
}

void Lumen::UpdateView()
{
    if (!d->widget && !d->offscreen)
        return;
    d->reuseImage = false;
    d->renderPending = true;
    if (d->widget)
        d->widget->update();
}

// Asks for new 2D overlays over the last render, which is cheaper than UpdateView when the scene
// and camera are unchanged.
void Lumen::InvalidateView()
{
    if (!d->widget && !d->offscreen)
        return;
    // A render asked for and not yet done stays a render.
    d->reuseImage = !d->renderPending;
    if (d->widget)
        d->widget->update();
}

QWidget* Lumen::PaneWnd() const { return d->widget; }
QWidget* Lumen::BaseWnd() const { return d->widget ? d->widget->parentWidget() : nullptr; }

QRect Lumen::FormRect() const
{
    if (d->widget)
        return d->widget->rect();
    if (d->offscreen)
        return QRect(0, 0, d->cam.width, d->cam.height);
    return QRect();
}

QImage Lumen::LastRenderedImage() const { return d->lastImage; }

void Lumen::AddDrawEvent(LumenDrawEvent* event)
{
    // Stored as a plain pointer, so the listener must stay valid as long as the view repaints.
    // Adding it twice makes it draw twice.
    if (event)
        d->drawEvents.push_back(event);
}

void Lumen::SetMouseEvent(LumenMouseEvent* event) { d->mouseEvent = event; }

void Lumen::GroupID(int id) { d->groupId = id; }
int Lumen::GroupID() const { return d->groupId; }

void Lumen::AddUserData(const wchar_t* name, unsigned long long value)
{
    if (name)
        d->userData.emplace(name, value);
}

unsigned long long Lumen::GetUserData(const wchar_t* name) const
{
    if (!name)
        return 0;
    auto it = d->userData.find(name);
    // 0 means either an unknown name or a stored 0; callers cannot tell them apart.
    return it == d->userData.end() ? 0 : it->second;
}

unsigned long long Lumen::RemoveUserData(const wchar_t* name)
{
    if (!name)
        return 0;
    auto it = d->userData.find(name);
    if (it == d->userData.end())
        return 0;
    const unsigned long long v = it->second;
    d->userData.erase(it);
    return v;
}

bool Lumen::IsLButtonDown() const { return d->lButtonDown; }
QPoint Lumen::GetCurPos() const { return d->curPoint; }
bool Lumen::IsPanning() const { return d->navigating; }
void Lumen::DisableDragPan() { d->dragPanDisabled = true; }
void Lumen::FlightMode(bool on) { d->flightMode = on; }
bool Lumen::FlightMode() const { return d->flightMode; }
LumenCommand* Lumen::GetActiveCommand() const { return d->activeCommand; }

int Lumen::GetViewCount() { return int(LumenRegistry::Views().size()); }

Lumen* Lumen::GetView(int index)
{
    const auto& views = LumenRegistry::Views();
    return index >= 0 && index < int(views.size()) ? views[size_t(index)] : nullptr;
}

// ---- picking ----

bool Lumen::ToObjectXYZ(int x, int y, GPoint3d& out)
{
    double mv[16], proj[16];
    int vp[4];
    d->CurrentMatrices(mv, proj, vp);
    const int vh = vp[3];
    // The pixel under (x, y); a point outside the picture reads as the far plane.
    float depth = 1.0f;
    // Window y runs down and OpenGL rows run up: at height 600, y = 0 is row 599.
    const int row = vh - 1 - y;
    if (d->hasFrame && d->target && x >= 0 && x < vp[2] && row >= 0 && row < vh && d->target->MakeCurrent()) {
        // Depth is read only if the framebuffer still has the frame's size; otherwise its pixels
        // would not belong to these matrices and the far plane is used.
        if (d->target->fbo.Width() == vp[2] && d->target->fbo.Height() == vh) {
            // also callable from inside a repaint: keep its framebuffer bound afterwards
            GLint previous = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
            d->target->fbo.Bind();
            glReadPixels(x, row, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
            d->target->fbo.Unbind(GLuint(previous));
        }
        d->target->DoneCurrent();
    }
    double ox = 0, oy = 0, oz = 0;
    const bool ok = gluUnProject(x, vh - y, depth, mv, proj, vp, &ox, &oy, &oz) == GL_TRUE;
    // On failure out keeps the caller's value.
    if (ok)
        out = GPoint3d(ox, oy, oz);
    return ok;
}

void Lumen::ToObjectVector(int x, int y, GPoint3d out[2])
{
    // Pairs the camera's eye position with the picked point, so the two span the pick ray; out[1]
    // is unchanged if the pick fails.
    out[0] = d->cam.eyePosition;
    ToObjectXYZ(x, y, out[1]);
}

bool Lumen::ToWindowXYZ(const GPoint3d& p, GPoint3d& out)
{
    double mv[16], proj[16];
    int vp[4];
    d->CurrentMatrices(mv, proj, vp);
    double wx = 0, wy = 0, wz = 0;
    const bool ok = gluProject(p.x, p.y, p.z, mv, proj, vp, &wx, &wy, &wz) == GL_TRUE;
    // Flips y back to window direction; z is the depth from 0 at the near plane to 1 at the far
    // plane. out is written even on failure, so the return value has to be checked.
    out = GPoint3d(wx, vp[3] - wy, wz);
    return ok;
}

void Lumen::GetMatrix(GMatrix3d& modelview, GMatrix3d& projection, int viewport[4])
{
    // Both matrices arrive in OpenGL's column-major order, from the last frame if there is one.
    d->CurrentMatrices(modelview.m, projection.m, viewport);
}
