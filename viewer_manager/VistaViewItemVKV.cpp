#include "VistaViewItemVKV.h"

#include "VelkoraLoadedMap.h"
#include "VelkoraSelection.h"
#include "VistaDocItemVKV.h"
#include "VistaVKV.h"

#include <Brushwork.h>
#include <Figura.h>
#include <Nimbus.h>
#include <Ortho.h>
#include <Sketch.h>
#include <VKShape.h>
#include <VelkoraBlocks.h>

#include <QPainter>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <mutex>
#include <shared_mutex>

namespace {

BrushworkColorData color(double r, double g, double b, double a)
{
    BrushworkColorData c;
    c.red = static_cast<unsigned char>(std::lround(r * 255.0));
    c.green = static_cast<unsigned char>(std::lround(g * 255.0));
    c.blue = static_cast<unsigned char>(std::lround(b * 255.0));
    c.alpha = static_cast<unsigned char>(std::lround(a * 255.0));
    return c;
}

constexpr unsigned kLeft = 0x1;
constexpr unsigned kRight = 0x2;
constexpr unsigned kShift = 0x4;
constexpr unsigned kControl = 0x8;

} // namespace

struct VistaViewItemVKV::State
{
    QPoint lastPoint;
    GPoint3d anchor;
    bool hasModelPoint = false;
    GPoint3d modelPoint;
    bool dragging = false;
    // click detection
    QPoint pressPoint;
    std::chrono::steady_clock::time_point pressTime;
    bool clickCandidate = false;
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

bool VistaViewItemVKV::IsModelPoint() const { return m_state->hasModelPoint; }

const GPoint3d& VistaViewItemVKV::GetModelPoint() const { return m_state->modelPoint; }

void VistaViewItemVKV::RemoveAll()
{
    m_state->hasModelPoint = false;
    m_state->dragging = false;
    m_state->clickCandidate = false;
    m_state->selection.Clear();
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
    if (!lock.owns_lock())
        return;
    if (GetAppConfig().IsButtomView())
        DrawBottom();
    DrawVelkoraElement(view);
    DrawSelection();
    if (m_state->hasModelPoint)
        DrawMoveModelPoint();
}

void VistaViewItemVKV::DrawSelection()
{
    const VelkoraSelection& sel = m_state->selection;
    if (sel.IsEmpty() && sel.MeasurePoints().empty())
        return;
    VistaDocItemVKV* doc = GetDocItemVKV();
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
    GLShapeDrawing& table = doc->GetRDXElmDB();
    ForEachFolder(table, [&draw](ElmRDXFolderBlock& folder) {
        if (!folder.IsDrawFlag())
            return;
        ForEachDataBlock(folder, [&draw](ElementRDXDataBlock& block) {
            if (block.IsDrawFlag())
                block.Draw(draw);
        });
    });
}

void VistaViewItemVKV::DrawMoveModelPoint()
{
    const GPoint3d m = m_state->modelPoint;
    const double r = 0.0002;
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
    draw.SetLineWidth(9.0f);
    draw.SetColor(color(1, 0, 1, 100.0 / 255.0));
    draw.DrawPoint(GPoint3d(m.x, m.y, m.z + r));

    const BrushworkGL& gl = BrushworkGL::Current();
    gl.PolygonMode(GL_FRONT, GL_FILL);
    gl.PolygonMode(GL_BACK, GL_FILL);
    const GPoint3d* circles[3] = {a, b, c};
    const double alphas[3] = {100.0, 99.0, 98.0};
    for (int k = 0; k < 3; ++k) {
        draw.SetColor(color(0, 1, 0, alphas[k] / 255.0));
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
    std::shared_lock<std::shared_mutex> lock(doc->DataMutex(), std::try_to_lock);
    if (!lock.owns_lock() || !doc->GetNPoints().isNormalized())
        return;

    QRect rect = view->FormRect();
    if (QWidget* base = view->BaseWnd())
        rect = base->rect();
    const GPoint c(rect.left() + 20, rect.top() + rect.height() - 20);

    GPoint3d eye[3];
    view->getEyeVector(eye);
    const double phi = Ortho::GetAngle(GPoint(eye[0].y, eye[0].x), GPoint(eye[1].y, eye[1].x));
    GMatrix2d m;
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
    if (!lock.owns_lock())
        return;
    m_state->lastPoint = pt;
    m_state->dragging = true;
    m_state->pressPoint = pt;
    m_state->pressTime = std::chrono::steady_clock::now();
    m_state->clickCandidate = true;
    NormalizedPointArraySet set;
    set.Add(doc->GetNPoints());
    Lumen& view = GetGLView();
    GPoint3d found;
    int array = 0;
    if (view.Is2DMode()) {
        GPoint p;
        view.ToObjectXY(pt.x(), pt.y(), p);
        if (set.Find2d(GPoint3d(p.x, p.y, 1.0), 1, found, array) < 0)
            found.z = 0.0;
        m_state->anchor = found;
    } else {
        GPoint3d ray[2];
        view.ToObjectVector(pt.x(), pt.y(), ray);
        if (set.Find(ray, found, array) >= 0)
            m_state->anchor = found;
        else
            m_state->anchor = ray[1];
    }
}

void VistaViewItemVKV::onMouseMove(unsigned int flags, QPoint pt)
{
    if (!m_state->dragging)
        return;
    // Moving further than a click may: a drag has started.
    if (std::hypot(double(pt.x() - m_state->pressPoint.x()), double(pt.y() - m_state->pressPoint.y())) > 3.0)
        m_state->clickCandidate = false;
    if (flags & kLeft) {
        Lumen& view = GetGLView();
        const double k = 0.001;
        const double dx = pt.x() - m_state->lastPoint.x();
        const double dy = pt.y() - m_state->lastPoint.y();
        if (m_state->hasModelPoint && !view.Is2DMode() && (flags & kControl)) {
            GMatrix3d eyeMatrix = view.getEyeMatrix();
            const GPoint3d t = eyeMatrix.Transform(GPoint3d(1, 0, 0));
            GPoint3d ev[3];
            view.getEyeVector(ev);
            const double alpha = Ortho::GetAngle(t.x - ev[0].x, t.y - ev[0].y);
            const GPoint3d& m = m_state->modelPoint;
            eyeMatrix.MoveTo(-m.x, -m.y, -m.z);
            if (!(flags & kShift)) {
                eyeMatrix.RotateZ(-alpha);
                eyeMatrix.RotateZ(-k * dx);
                eyeMatrix.RotateX(-k * dy);
                eyeMatrix.RotateZ(alpha);
            } else if (std::fabs(k * dx) > std::fabs(k * dy)) {
                eyeMatrix.RotateZ(-k * dx);
            } else {
                eyeMatrix.RotateZ(-alpha);
                eyeMatrix.RotateX(-k * dy);
                eyeMatrix.RotateZ(alpha);
            }
            eyeMatrix.MoveTo(m.x, m.y, m.z);
            view.setEyeMatrix(eyeMatrix);
        } else if (!view.Is2DMode() && (flags & kRight)) {
            view.TurnEyeAngle(k * dx, k * dy);
        } else {
            const double s = (flags & kShift) ? 0.1 : 0.5;
            GPoint3d eye;
            view.GetEyePosition(eye);
            double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
            view.getPerspectiveParam(fovy, aspect, zNear, zFar);
            const QRect rect = view.FormRect();
            const double w = rect.width() > 0 ? rect.width() : 1;
            const double h = rect.height() > 0 ? rect.height() : 1;
            const double g = Ortho::GetDistance(m_state->anchor, eye) / zNear * 10.0 * s;
            view.MoveEyePosition(-dx * g / w, dy * g / h, 0);
            view.MoveEyePosition2d(static_cast<int>(-dx), static_cast<int>(dy));
        }
        view.UpdateView();
    }
    m_state->lastPoint = pt;
}

void VistaViewItemVKV::onLButtonUp(unsigned int flags, QPoint pt)
{
    m_state->dragging = false;
    if (!m_state->clickCandidate)
        return;
    m_state->clickCandidate = false;
    const auto held = std::chrono::steady_clock::now() - m_state->pressTime;
    const double moved =
        std::hypot(double(pt.x() - m_state->pressPoint.x()), double(pt.y() - m_state->pressPoint.y()));
    if (moved <= 3.0 && held <= std::chrono::milliseconds(400) && !(flags & kRight) && m_state->onClick)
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
        lock.unlock();
        UpdateView();
    }
}

void VistaViewItemVKV::onRButtonDown(unsigned int, QPoint) { m_state->clickCandidate = false; }

void VistaViewItemVKV::onRButtonUp(unsigned int flags, QPoint)
{
    if (m_state->hasModelPoint && (flags & kControl)) {
        m_state->hasModelPoint = false;
        UpdateView();
    }
}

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
        double factor = delta > 0 ? 2.0 : 0.5;
        if (flags & kShift)
            factor = delta > 0 ? 1.2 : 0.8;
        view.Zoom2d(client.x(), client.y(), factor);
        return true;
    }
    if (flags & kControl) {
        if (!doc->GetNPoints().isNormalized())
            return false;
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
    view.ZoomInOut(screenPoint.x(), screenPoint.y(), found, step);
    return true;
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
    double z = eye.z;
    if (eye.z < m.z) {
        double h = 0.0;
        if (!doc || !doc->GetNPoints().ToNormalValue(height, h))
            return;
        z = m.z + h;
    }
    GPoint3d pts[3];
    pts[0] = GPoint3d(m.x, m.y, z);
    pts[1] = m;
    GPoint3d up;
    view.calcUpwardVector(pts, 0.0, up);
    pts[2] = up;
    view.setEyeMatrix(pts);
    view.UpdateView();
}
