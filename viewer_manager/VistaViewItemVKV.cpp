/*
 * Draws the map document into its OpenGL view and turns mouse input into panning, zooming, clicks
 * and a marked model point. OnDraw paints the bottom plane, the elements, the selection and the
 * marker in that order, then tells the follow-up jobs that the picture is there. Painting and the
 * mouse handlers that read the point store try the document's data mutex shared and give up at
 * once when a load holds it, so the window does not wait for a load. A drag goes through the
 * navigator as press, move and release; a release without a drag becomes a click for the handler.
 */
#include "VistaViewItemVKV.h"

#include "VelkoraFollowUp.h"
#include "VelkoraLoadedMap.h"
#include "VelkoraSelection.h"
#include "VistaDocItemVKV.h"
#include "VistaVKV.h"

#include <Brushwork.h>
#include <LumenBatch.h>
#include <Figura.h>
#include <LumenNavigator.h>
#include <Nimbus.h>
#include <Ortho.h>
#include <Sketch.h>
#include <VKShape.h>
#include <VelkoraBlocks.h>

#include <QPainter>
#include <QWidget>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

namespace {

// Takes components from 0 to 1; anything outside would wrap in the cast to a byte. Rounding to the
// nearest makes a value written as 100.0 / 255.0 come back as exactly 100.
BrushworkColorData color(double r, double g, double b, double a)
{
    BrushworkColorData c;
    c.red = static_cast<unsigned char>(std::lround(r * 255.0));
    c.green = static_cast<unsigned char>(std::lround(g * 255.0));
    c.blue = static_cast<unsigned char>(std::lround(b * 255.0));
    c.alpha = static_cast<unsigned char>(std::lround(a * 255.0));
    return c;
}

// What a block's batches depend on besides its elements: its revision, flags and colour.
std::uint64_t batchSignature(const ElementRDXDataBlock& block)
{
    // Multiplying before each xor makes the position of a value count: a plain xor would give 6
    // for revision 5 with flag 3 and for revision 3 with flag 5. The factor is odd, so the
    // wrapping product loses nothing, and two revisions with the same flag and colour always
    // differ.
    const BrushworkColorData& c = block.VkvAttribute().color;
    std::uint64_t h = block.Revision();
    h = h * 0x9E3779B97F4A7C15ull ^ block.GetFlag();
    // The colour is packed into separate bytes, alpha highest and blue lowest: opaque red becomes
    // 0xFFFF0000.
    h = h * 0x9E3779B97F4A7C15ull ^ ((std::uint64_t(c.alpha) << 24) | (std::uint64_t(c.red) << 16) |
                                     (std::uint64_t(c.green) << 8) | c.blue);
    return h;
}

// Bits of the flags argument of the mouse handlers. They combine: a double click with the left
// button and Control carries 0x1 and 0x8, together 0x9.
constexpr unsigned kLeft = 0x1;
constexpr unsigned kRight = 0x2;
constexpr unsigned kShift = 0x4;
constexpr unsigned kControl = 0x8;

} // namespace

struct VistaViewItemVKV::State
{
    LumenNavigator navigator; // the drag: last point, anchor, dragging
    bool hasModelPoint = false;
    // Meaningful while hasModelPoint is true; clearing the marker resets that flag and leaves the
    // old coordinates here.
    GPoint3d modelPoint;
    VelkoraSelection selection;
    std::function<void(unsigned int, QPoint)> onClick;
};

VistaViewItemVKV::VistaViewItemVKV() : m_state(new State) {}

VistaViewItemVKV::~VistaViewItemVKV() { delete m_state; }

VistaVKV& VistaViewItemVKV::GetAppVKV() const
{
    if (VistaVKV* app = dynamic_cast<VistaVKV*>(GetApp()))
        return *app;
    return VistaVKV::Instance();
}

AppConfig& VistaViewItemVKV::GetAppConfig() const { return GetAppVKV().GetAppConfig(); }

VistaDocItemVKV* VistaViewItemVKV::GetDocItemVKV() const
{
    return dynamic_cast<VistaDocItemVKV*>(GetDocItem());
}

Manager* VistaViewItemVKV::GetManager() const { return GetAppVKV().GetManager(); }

const LumenNavigator& VistaViewItemVKV::GetNavigator() const { return m_state->navigator; }

bool VistaViewItemVKV::IsModelPoint() const { return m_state->hasModelPoint; }

const GPoint3d& VistaViewItemVKV::GetModelPoint() const { return m_state->modelPoint; }

void VistaViewItemVKV::RemoveAll()
{
    m_state->hasModelPoint = false;
    m_state->navigator.Release();
    m_state->selection.Clear();
    // Emptied separately because DrawSelection shows measured points even when no record is
    // selected.
    m_state->selection.SetMeasurePoints({});
}

VelkoraSelection& VistaViewItemVKV::Selection() { return m_state->selection; }

const VelkoraSelection& VistaViewItemVKV::Selection() const { return m_state->selection; }

void VistaViewItemVKV::SetClickHandler(std::function<void(unsigned int, QPoint)> handler)
{
    m_state->onClick = std::move(handler);
}

bool VistaViewItemVKV::CreateOffscreen(const QSize& size) { return OnCreateOffscreen(size); }

// ---- drawing -------------------------------------------------------------------------

void VistaViewItemVKV::OnDraw(Lumen* view)
{
    VistaDocItemVKV* doc = GetDocItemVKV();
    if (!doc)
        return;
    // While a load task writes the store and the table, the repaint shows the sky only.
    std::shared_lock<std::shared_mutex> lock(doc->DataMutex(), std::try_to_lock);
    // Leaving here also skips the report at the end, so a repaint without the map does not start
    // the follow-up jobs.
    if (!lock.owns_lock())
        return;
    if (GetAppConfig().IsButtomView())
        DrawBottom();
    DrawVelkoraElement(view);
    DrawSelection();
    if (m_state->hasModelPoint)
        DrawMoveModelPoint();
    // The new map is on screen: what can wait for it starts now.
    doc->FollowUp().OnPictureDrawn();
}

void VistaViewItemVKV::DrawSelection()
{
    const VelkoraSelection& sel = m_state->selection;
    if (sel.IsEmpty() && sel.MeasurePoints().empty())
        return;
    VistaDocItemVKV* doc = GetDocItemVKV();
    // The local shared_ptr keeps the picking index alive while it is drawn from; without a map the
    // measured segment is still drawn, with a null index.
    const std::shared_ptr<VelkoraLoadedMap> map = doc ? doc->LoadedMap() : nullptr;
    sel.Draw(map ? map->pick.get() : nullptr);
}

void VistaViewItemVKV::DrawBottom()
{
    VistaDocItemVKV* doc = GetDocItemVKV();
    if (!doc)
        return;
    GPoint3d mn, mx;
    doc->GetNPoints().GetNormalizedMinMax(mn, mx);
    // The plane lies 0.01 below the lowest corner: with a lowest z of -0.02 it is at -0.03.
    // onLButtonDown and onMouseWheel compute the same height as their ground, so the three have to
    // change together.
    const double z = std::min(mn.z, mx.z) - 0.01;
    const BrushworkGL& gl = BrushworkGL::Current();
    gl.PolygonMode(GL_FRONT, GL_FILL);
    gl.PolygonMode(GL_BACK, GL_FILL);
    gl.LineWidth(1.0f);
    gl.Begin(GL_POLYGON);
    gl.Color4d(0.0, 78.0 / 255.0, 229.0 / 255.0, 1.0);
    gl.Vertex3d(-0.6, -0.6, z);
    gl.Vertex3d(0.6, -0.6, z);
    gl.Vertex3d(0.6, 0.6, z);
    gl.Vertex3d(-0.6, 0.6, z);
    gl.End();
}

void VistaViewItemVKV::DrawVelkoraElement(Lumen* view)
{
    VistaDocItemVKV* doc = GetDocItemVKV();
    if (!doc || !view)
        return;
    const QRect rect = view->FormRect();
    if (rect.isNull() || rect.isEmpty())
        return;
    // Only inside a repaint is the view's OpenGL context current.
    if (!view->IsRendering())
        return;
    Brushwork draw(nullptr, rect);
    // Kinds draw from the view's batches, unless asked to draw call by call or a test records
    // the calls.
    LumenBatchCache* batches = nullptr;
    if (!LumenBatchCache::Immediate() && &BrushworkGL::Current() == &BrushworkGL::Real()) {
        batches = &LumenBatchCache::Of(view);
        batches->BeginFrame();
    }
    GLShapeDrawing& table = doc->GetRDXElmDB();
    // Draws block by block, in tree order. It returns without EndFrame because BeginFrame was not
    // called on this path.
    if (!batches) {
        ForEachFolder(table, [&draw](ElmRDXFolderBlock& folder) {
            if (!folder.IsDrawFlag())
                return;
            ForEachDataBlock(folder, [&draw](ElementRDXDataBlock& block) {
                if (block.IsDrawFlag())
                    block.Draw(draw);
            });
        });
        return;
    }
    std::vector<LumenBatchCache::Kind> kinds;
    ForEachFolder(table, [&kinds](ElmRDXFolderBlock& folder) {
        if (!folder.IsDrawFlag())
            return;
        ForEachDataBlock(folder, [&kinds](ElementRDXDataBlock& block) {
            if (!block.IsDrawFlag())
                return;
            LumenBatchCache::Kind kind;
            // The address names the block from frame to frame, while the signature shows whether
            // its batches still fit what it holds now.
            kind.key = &block;
            kind.signature = batchSignature(block);
            // Both closures refer to the block itself, so the kinds must not outlive this call;
            // the shared lock taken in OnDraw keeps load tasks off the tree meanwhile. Items
            // travel as void* made from GLShape*, and paintItem casts them back to exactly that
            // type.
            kind.list = [&block](std::vector<void*>& items) {
                for (GLShape* s = block.TopShape(); s; s = s->GetNextShape())
                    items.push_back(s);
            };
            kind.paintItem = [&block](Brushwork& d, void* item) {
                block.DrawChild(d, static_cast<GLShape*>(item));
            };
            kinds.push_back(std::move(kind));
        });
    });
    // What the kinds need captured is captured on all cores first; the draws take it.
    batches->Prepare(draw, kinds);
    for (const LumenBatchCache::Kind& kind : kinds)
        batches->Draw(kind.key, kind.signature, draw, kind.list, kind.paintItem);
    batches->EndFrame();
}

void VistaViewItemVKV::DrawMoveModelPoint()
{
    const GPoint3d m = m_state->modelPoint;
    const double r = 0.0002;
    // Three circles around the point, in the planes of constant x, y and z. Steps of 10 degrees
    // give 36 sections and 37 points, the last one repeating the first, so that i + 1 stays in
    // range below. At i = 9 the sine is 1 and the cosine practically 0: a[9] lies at m.y + 0.0002.
    GPoint3d a[37], b[37], c[37];
    for (int i = 0; i <= 36; ++i) {
        const double d = Ortho::DegToRad(10.0 * i);
        const double s = std::sin(d) * r;
        const double k = std::cos(d) * r;
        a[i] = GPoint3d(m.x, m.y + s, m.z + k);
        b[i] = GPoint3d(m.x + s, m.y, m.z + k);
        c[i] = GPoint3d(m.x + s, m.y + k, m.z);
    }
    Brushwork draw(nullptr, QRect(0, 0, 1, 1));
    draw.SetPointSize(11.0f);
    draw.SetColor(color(1, 0, 0, 1));
    draw.DrawPoint(m);
    // The drawing context sends its line width with lines only: this one goes to GL itself.
    const BrushworkGL& gl = BrushworkGL::Current();
    draw.SetLineWidth(9.0f);
    gl.LineWidth(9.0f);
    draw.SetColor(color(1, 0, 1, 100.0 / 255.0));
    draw.DrawPoint(GPoint3d(m.x, m.y, m.z + r));

    gl.PolygonMode(GL_FRONT, GL_FILL);
    gl.PolygonMode(GL_BACK, GL_FILL);
    const GPoint3d* circles[3] = {a, b, c};
    const double alphas[3] = {100.0, 99.0, 98.0};
    for (int k = 0; k < 3; ++k) {
        draw.SetColor(color(0, 1, 0, alphas[k] / 255.0));
        // A fan from the centre fills each circle with 36 triangles; the coloured outlines come
        // afterwards, on top of these discs.
        for (int i = 0; i < 36; ++i) {
            const GPoint3d strip[3] = {m, circles[k][i], circles[k][i + 1]};
            draw.DrawTriangle(strip, 3);
        }
    }
    draw.SetLineWidth(3.0f);
    const BrushworkColorData outline[3] = {color(1, 0, 0, 1), color(0, 0, 1, 1), color(1, 1, 1, 1)};
    for (int k = 0; k < 3; ++k) {
        draw.SetColor(outline[k]);
        draw.DrawPolyLine(circles[k], 37, true);
    }
}

void VistaViewItemVKV::OnPaintB(Lumen* view, QPainter& painter) { PaintBCompass(view, painter); }

void VistaViewItemVKV::PaintBCompass(Lumen* view, QPainter& painter)
{
    if (!view || !GetAppConfig().IsCompassView())
        return;
    VistaDocItemVKV* doc = GetDocItemVKV();
    if (!doc)
        return;
    // OnPaintB does not pass through OnDraw, so the point store needs a lock of its own here.
    std::shared_lock<std::shared_mutex> lock(doc->DataMutex(), std::try_to_lock);
    if (!lock.owns_lock() || !doc->GetNPoints().isNormalized())
        return;

    QRect rect = view->FormRect();
    if (QWidget* base = view->BaseWnd())
        rect = base->rect();
    // The centre is 20 pixels from the left and lower edges, which the outer circle of radius 20
    // just touches. QRect::bottom() is one less than top plus height, hence the sum: top 0 and
    // height 600 give y = 580.
    const GPoint c(rect.left() + 20, rect.top() + rect.height() - 20);

    const double phi = LumenNavigator::CompassAngle(*view);
    GMatrix2d m;
    // Turns about the compass centre: centre to the origin, rotation, and back. The needle below
    // can therefore be drawn as if it pointed straight up, which is towards smaller y.
    m.MoveTo(-c.x, -c.y);
    m.Rotate(-phi);
    m.MoveTo(c.x, c.y);

    Sketch sketch(painter, GMatrix2d(), m);
    sketch.SetFillColor(255, 255, 255, 120);
    sketch.FillCircle(c, 20);
    sketch.SetFillColor(100, 100, 100, 120);
    sketch.FillCircle(c, 16);
    sketch.SetFillColor(255, 0, 0, 120);
    sketch.BeginPolygon(false);
    sketch.MoveTo(GPoint(c.x, c.y - 16));
    sketch.LineTo(GPoint(c.x - 8, c.y));
    sketch.LineTo(GPoint(c.x + 8, c.y));
    sketch.FillPolygon();
    sketch.SetFillColor(255, 255, 255, 120);
    sketch.BeginPolygon(false);
    sketch.MoveTo(GPoint(c.x, c.y + 16));
    sketch.LineTo(GPoint(c.x - 8, c.y));
    sketch.LineTo(GPoint(c.x + 8, c.y));
    sketch.FillPolygon();
}

// ---- mouse ---------------------------------------------------------------------------

void VistaViewItemVKV::onLButtonDown(unsigned int, QPoint pt)
{
    VistaDocItemVKV* doc = GetDocItemVKV();
    if (!doc)
        return;
    std::shared_lock<std::shared_mutex> lock(doc->DataMutex(), std::try_to_lock);
    // Without the lock the press does not reach the navigator, so no drag starts while a load
    // writes the store.
    if (!lock.owns_lock())
        return;
    Lumen& view = GetGLView();
    GPoint3d anchor;
    // Off the map the anchor lies at the bottom plane's height, and no pan goes below it.
    GPoint3d mn, mx;
    doc->GetNPoints().GetNormalizedMinMax(mn, mx);
    const double ground = std::min(mn.z, mx.z) - 0.01;
    if (view.Is2DMode()) {
        NormalizedPointArraySet set;
        set.Add(doc->GetNPoints());
        GPoint p;
        view.ToObjectXY(pt.x(), pt.y(), p);
        int array = 0;
        if (set.Find2d(GPoint3d(p.x, p.y, 1.0), 1, anchor, array) < 0)
            anchor.z = 0.0;
    } else {
        GPoint3d pmn, pmx;
        doc->GetNPoints().GetNormalizedMinMaxOfPoints(pmn, pmx);
        anchor = LumenNavigator::PointUnderCursor(view, pt, ground, GArea3d(pmn, pmx));
    }
    m_state->navigator.Press(pt, anchor, ground);
}

void VistaViewItemVKV::onMouseMove(unsigned int flags, QPoint pt)
{
    Lumen& view = GetGLView();
    if (m_state->navigator.Move(view, flags, pt, m_state->hasModelPoint ? &m_state->modelPoint : nullptr))
        view.UpdateView();
}

void VistaViewItemVKV::onLButtonUp(unsigned int flags, QPoint pt)
{
    // Asked before Release, which ends the press that the answer depends on. A release with the
    // right button still down does not count as a click.
    const bool click = m_state->navigator.IsClick(pt) && !(flags & kRight);
    m_state->navigator.Release();
    if (click && m_state->onClick)
        m_state->onClick(flags, pt);
}

void VistaViewItemVKV::onLButtonDblClk(unsigned int flags, QPoint pt)
{
    if (!(flags & kLeft) || !(flags & kControl))
        return;
    Lumen& view = GetGLView();
    if (view.Is2DMode())
        return;
    VistaDocItemVKV* doc = GetDocItemVKV();
    if (!doc)
        return;
    std::shared_lock<std::shared_mutex> lock(doc->DataMutex(), std::try_to_lock);
    if (!lock.owns_lock() || doc->GetNPoints().GetPointCount() <= 0)
        return;
    // The search line runs from the eye to the point under the cursor; the marker is set on the
    // map point found along it, not on the cursor position itself.
    GPoint3d seg[2];
    view.GetEyePosition(seg[0]);
    view.ToObjectXYZ(pt.x(), pt.y(), seg[1]);
    NormalizedPointArraySet set;
    set.Add(doc->GetNPoints());
    GPoint3d found;
    int array = 0;
    const int index = set.Find(seg, found, array);
    if (index >= 0 && index < doc->GetNPoints().GetPointCount()) {
        m_state->hasModelPoint = true;
        m_state->modelPoint = found;
        // Released before the redraw: OnDraw locks the same mutex, and a thread must not lock a
        // shared_mutex that it already holds.
        lock.unlock();
        UpdateView();
    }
}

// Pressing the right button while the left one is down keeps the coming left release from counting
// as a click.
void VistaViewItemVKV::onRButtonDown(unsigned int, QPoint) { m_state->navigator.CancelClick(); }

void VistaViewItemVKV::onRButtonUp(unsigned int flags, QPoint)
{
    if (m_state->hasModelPoint && (flags & kControl)) {
        m_state->hasModelPoint = false;
        UpdateView();
    }
}

// Only the sign of delta matters, not its size. False tells the caller that the view was not
// changed: no document, a load in progress or no points to zoom towards.
bool VistaViewItemVKV::onMouseWheel(unsigned int flags, short delta, QPoint screenPoint)
{
    VistaDocItemVKV* doc = GetDocItemVKV();
    if (!doc)
        return false;
    std::shared_lock<std::shared_mutex> lock(doc->DataMutex(), std::try_to_lock);
    if (!lock.owns_lock() || doc->GetNPoints().GetPointCount() <= 0)
        return false;
    Lumen& view = GetGLView();
    QPoint client = screenPoint;
    if (QWidget* pane = view.PaneWnd())
        client = pane->mapFromGlobal(screenPoint);
    GPoint3d ray[2];
    view.ToObjectVector(client.x(), client.y(), ray);

    if (view.Is2DMode()) {
        // One notch in and one out cancel, since 2.0 times 0.5 is 1; Shift takes the finer
        // factors.
        double factor = delta > 0 ? 2.0 : 0.5;
        if (flags & kShift)
            factor = delta > 0 ? 1.2 : 0.8;
        view.Zoom2d(client.x(), client.y(), factor);
        return true;
    }
    if (flags & kControl) {
        if (!doc->GetNPoints().isNormalized())
            return false;
        // Control moves the eye itself along the cursor ray: the direction is brought to length 1
        // and then to 10, forwards or backwards, whatever the distance to the map.
        GVector3d dir(ray[1].x - ray[0].x, ray[1].y - ray[0].y, ray[1].z - ray[0].z);
        dir.ToUnit();
        dir *= delta > 0 ? 10.0 : -10.0;
        view.MoveEyePosition(dir.x, dir.y, dir.z);
        return true;
    }
    double step = delta > 0 ? 1.0 : -1.0;
    if (flags & kShift)
        step *= 0.1;
    NormalizedPointArraySet set;
    set.Add(doc->GetNPoints());
    GPoint3d found;
    int array = 0;
    if (set.Find(ray, found, array) < 0)
        return false;
    // Towards the map drawn under the cursor when it is there, else the map point nearest to
    // the ray (not the bottom plane: that lies below the map).
    GPoint3d mn, mx;
    doc->GetNPoints().GetNormalizedMinMax(mn, mx);
    const double ground = std::min(mn.z, mx.z) - 0.01;
    // The margin of 0.005 is half the gap between the plane and the lowest point. With the lowest
    // z at 0 the plane is at -0.01 and the limit at -0.005: a hit on the map at 0 counts, one on
    // the plane does not.
    const bool onMap = LumenNavigator::IsDrawn(view, ray[1]) && ray[1].z > ground + 0.005;
    const GPoint3d& target = onMap ? ray[1] : found;
    LumenNavigator::ZoomTowards(view, screenPoint.x(), screenPoint.y(), target, step);
    return true;
}

void VistaViewItemVKV::SetHomePosition(int n)
{
    Lumen& view = GetGLView();
    VistaDocItemVKV* doc = GetDocItemVKV();
    // Position 4 looks from above at the box of the loaded points. Without points, or while a load
    // holds the mutex, it falls through to the view's own home position.
    if (n == 4 && doc) {
        std::shared_lock<std::shared_mutex> lock(doc->DataMutex(), std::try_to_lock);
        const NormalizedPointArray& store = doc->GetNPoints();
        if (lock.owns_lock() && store.isNormalized() && store.GetPointCount() > 0) {
            GPoint3d mn, mx;
            store.GetNormalizedMinMaxOfPoints(mn, mx);
            LumenNavigator::ViewAbove(view, GArea3d(mn, mx));
            return;
        }
    }
    view.SetHomePosition(n);
}

void VistaViewItemVKV::MoveModelPosition(double height)
{
    if (!m_state->hasModelPoint)
        return;
    VistaDocItemVKV* doc = GetDocItemVKV();
    Lumen& view = GetGLView();
    const GPoint3d& m = m_state->modelPoint;
    GPoint3d eye;
    view.GetEyePosition(eye);
    // An eye at or above the point keeps its height. From below it is lifted to height map units
    // over the point: with m.z = 0.10, eye.z = 0.05 and a height that converts to 0.02, z becomes
    // 0.12.
    double z = eye.z;
    if (eye.z < m.z) {
        double h = 0.0;
        if (!doc || !doc->GetNPoints().ToNormalValue(height, h))
            return;
        z = m.z + h;
    }
    // Eye, target and up vector, in this order. The eye stands straight over the point, and the up
    // vector is worked out once the first two are filled in.
    GPoint3d pts[3];
    pts[0] = GPoint3d(m.x, m.y, z);
    pts[1] = m;
    GPoint3d up;
    view.calcUpwardVector(pts, 0.0, up);
    pts[2] = up;
    view.setEyeMatrix(pts);
    view.UpdateView();
}

// Takes the point as given, in drawing coordinates, without looking for a map point near it as the
// double click does.
void VistaViewItemVKV::SetModelPoint(const GPoint3d& point)
{
    m_state->hasModelPoint = true;
    m_state->modelPoint = point;
    UpdateView();
}

bool VistaViewItemVKV::FindMapPoint(QPoint pt, GPoint3d& found) const
{
    Lumen& view = GetGLView();
    if (view.Is2DMode())
        return false;
    VistaDocItemVKV* doc = GetDocItemVKV();
    if (!doc)
        return false;
    std::shared_lock<std::shared_mutex> lock(doc->DataMutex(), std::try_to_lock);
    if (!lock.owns_lock() || doc->GetNPoints().GetPointCount() <= 0)
        return false;
    GPoint3d seg[2];
    view.GetEyePosition(seg[0]);
    view.ToObjectXYZ(pt.x(), pt.y(), seg[1]);
    NormalizedPointArraySet set;
    set.Add(doc->GetNPoints());
    int array = 0;
    const int index = set.Find(seg, found, array);
    // The search may already have written to found, so callers can use it only when the result is
    // true.
    if (index < 0 || index >= doc->GetNPoints().GetPointCount())
        return false;
    // Under the cursor: the point shows within a few pixels of it.
    GPoint3d win;
    constexpr double kNear = 16.0;
    // Distance is measured in window pixels, so the catch radius does not depend on the zoom:
    // offsets of 10 and 12 give 15.6 and pass, 12 and 12 give 17.0 and fail.
    return view.ToWindowXYZ(found, win) && std::hypot(win.x - pt.x(), win.y - pt.y()) <= kNear;
}
