#include "LumenNavigator.h"

#include "LumenView.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned kLeft = 0x1;
constexpr unsigned kRight = 0x2;
constexpr unsigned kShift = 0x4;
constexpr unsigned kControl = 0x8;

const double kPi = 3.14159265358979323846;

double Dot(const GPoint3d& a, const GVector3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Eye and unit view direction of the current eye matrix.
void EyeAndAxis(const Lumen& view, GPoint3d& eye, GVector3d& axis)
{
    GPoint3d v[3];
    view.getEyeVector(v);
    eye = v[0];
    axis = GVector3d(v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z);
    axis.ToUnit();
}

double TanHalfFovy(const Lumen& view)
{
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    view.getPerspectiveParam(fovy, aspect, zNear, zFar);
    return std::tan(fovy * kPi / 360.0);
}

double NearDistance(const Lumen& view)
{
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    view.getPerspectiveParam(fovy, aspect, zNear, zFar);
    return zNear;
}

} // namespace

void LumenNavigator::Press(const QPoint& pt, const GPoint3d& anchor, double floorZ)
{
    last_ = pt;
    anchor_ = anchor;
    floor_ = floorZ;
    dragging_ = true;
    press_ = pt;
    pressTime_ = std::chrono::steady_clock::now();
    clickable_ = true;
}

void LumenNavigator::Release()
{
    dragging_ = false;
    clickable_ = false;
}

bool LumenNavigator::IsClick(const QPoint& releasePoint) const
{
    if (!clickable_)
        return false;
    const double moved =
        std::hypot(double(releasePoint.x() - press_.x()), double(releasePoint.y() - press_.y()));
    return moved <= kClickSlop &&
           std::chrono::steady_clock::now() - pressTime_ <= std::chrono::milliseconds(kClickTimeMs);
}

bool LumenNavigator::Move(Lumen& view, unsigned int flags, const QPoint& pt, const GPoint3d* orbitCentre)
{
    if (!dragging_)
        return false;
    const double dx = pt.x() - last_.x();
    const double dy = pt.y() - last_.y();
    last_ = pt;
    // Further than a click may move: a drag has begun.
    if (std::hypot(double(pt.x() - press_.x()), double(pt.y() - press_.y())) > kClickSlop)
        clickable_ = false;
    if (!(flags & kLeft))
        return false;
    const double k = kTurnPerPixel;
    if (orbitCentre && !view.Is2DMode() && (flags & kControl)) {
        // Orbit: turn the eye matrix about the vertical through the centre and about the
        // horizontal axis along the camera's right vector.
        GMatrix3d eye = view.getEyeMatrix();
        const GPoint3d t = eye.Transform(GPoint3d(1, 0, 0));
        GPoint3d ev[3];
        view.getEyeVector(ev);
        const double alpha = Ortho::GetAngle(t.x - ev[0].x, t.y - ev[0].y);
        const GPoint3d& m = *orbitCentre;
        eye.MoveTo(-m.x, -m.y, -m.z);
        if (!(flags & kShift)) {
            eye.RotateZ(-alpha);
            eye.RotateZ(-k * dx);
            eye.RotateX(-k * dy);
            eye.RotateZ(alpha);
        } else if (std::fabs(k * dx) > std::fabs(k * dy)) {
            eye.RotateZ(-k * dx);
        } else {
            eye.RotateZ(-alpha);
            eye.RotateX(-k * dy);
            eye.RotateZ(alpha);
        }
        eye.MoveTo(m.x, m.y, m.z);
        view.setEyeMatrix(eye);
    } else if (!view.Is2DMode() && (flags & kRight)) {
        view.TurnEyeAngle(k * dx, k * dy);
    } else {
        Pan(view, flags, dx, dy);
    }
    return true;
}

void LumenNavigator::Pan(Lumen& view, unsigned int flags, double dx, double dy)
{
    const double share = (flags & kShift) ? kSlowPan : 1.0;
    if (view.Is2DMode()) {
        // The flat view moves by whole pixels with the cursor (window y runs down, world y up).
        view.MoveEyePosition2d(static_cast<int>(-dx), static_cast<int>(-dy));
        return;
    }
    // A move in the image plane keeps the anchor's depth, so the anchor moves on screen by
    // exactly the pixels the camera is shifted by at that depth.
    GPoint3d eye;
    GVector3d axis;
    EyeAndAxis(view, eye, axis);
    const double depth = std::max(Dot(anchor_ - eye, axis), NearDistance(view));
    const QRect rect = view.FormRect();
    const double h = rect.height() > 0 ? rect.height() : 1;
    const double perPixel = 2.0 * depth * TanHalfFovy(view) / h * share;
    // The camera's up vector lifts the eye; a cursor above the horizon cannot hold the ground
    // and would pull the eye under it: the eye stays above the floor.
    const GMatrix3d& e = view.getEyeMatrix();
    const double lift = (e.Transform(GPoint3d(0, 1, 0)) - e.Transform(GPoint3d(0, 0, 0))).z * dy * perPixel;
    const double low = floor_ + kZoomStop * NearDistance(view);
    if (lift < 0.0 && eye.z + lift < low)
        dy *= std::max(0.0, eye.z - low) / -lift;
    view.MoveEyePositionEx(-dx * perPixel, dy * perPixel, 0.0);
}

GPoint3d LumenNavigator::PointUnderCursor(Lumen& view, const QPoint& pt, double groundZ,
                                          const GArea3d& extent)
{
    GPoint3d picked;
    view.ToObjectXYZ(pt.x(), pt.y(), picked);
    if (view.Is2DMode() || IsDrawn(view, picked))
        return picked;
    // The pick ray starts at the eye of the repaint that was picked in.
    GPoint3d eye;
    view.GetEyePosition(eye);
    const double zNear = NearDistance(view);
    GVector3d ray(picked.x - eye.x, picked.y - eye.y, picked.z - eye.z);
    if (Ortho::IsZero(ray.Length()))
        return picked;
    ray.ToUnit();
    // Reach of a sensible anchor: a little beyond the farthest corner of the scene.
    const GPoint3d c = extent.Center();
    double reach = 0.0;
    for (int i = 0; i < 8; ++i) {
        const GPoint3d corner(i & 1 ? extent.p1.x : extent.p0.x, i & 2 ? extent.p1.y : extent.p0.y,
                              i & 4 ? extent.p1.z : extent.p0.z);
        reach = std::max(reach, 1.5 * Ortho::GetDistance(eye, corner));
    }
    if (!Ortho::IsZero(ray.z)) {
        const double t = (groundZ - eye.z) / ray.z;
        if (t > 0.0 && t <= reach)
            return GPoint3d(eye.x + ray.x * t, eye.y + ray.y * t, eye.z + ray.z * t);
    }
    // Sky: the point of the ray nearest to the scene, measured from its centre so that a drag
    // moves the scene as if grabbed in its middle; never nearer than a few near distances.
    const double t = std::max(Dot(c - eye, ray), kZoomStop * zNear);
    return GPoint3d(eye.x + ray.x * t, eye.y + ray.y * t, eye.z + ray.z * t);
}

bool LumenNavigator::IsDrawn(const Lumen& view, const GPoint3d& picked)
{
    GPoint3d eye, current;
    GVector3d axis;
    EyeAndAxis(view, current, axis);
    view.GetEyePosition(eye);
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    view.getPerspectiveParam(fovy, aspect, zNear, zFar);
    const double depth = Dot(picked - eye, axis);
    return depth > 0.0 && depth < zFar * 0.999;
}

void LumenNavigator::ZoomTowards(Lumen& view, int sx, int sy, const GPoint3d& p, double amount)
{
    if (amount > 0.0) {
        // Lumen::ZoomInOut moves the eye by |z| = 0.01 k along the view axis and sideways along
        // the ray of the pixel. Shorten the step so that p stays kZoomStop near distances in
        // front of the eye and the eye no lower than that above p.
        const double zNear = NearDistance(view);
        const double stop = kZoomStop * zNear;
        GPoint3d stored;
        view.GetEyePosition(stored);
        GPoint3d eye;
        GVector3d axis;
        EyeAndAxis(view, eye, axis);
        QPoint client(sx, sy);
        if (QWidget* pane = view.PaneWnd())
            client = pane->mapFromGlobal(client);
        const QRect rect = view.FormRect();
        const double hw = std::max(rect.width(), 1) / 2.0, hh = std::max(rect.height(), 1) / 2.0;
        const double tanY = TanHalfFovy(view);
        const double tanX = tanY * hw / hh;
        // World move of the eye per unit of |z|.
        const GMatrix3d& e = view.getEyeMatrix();
        const GPoint3d local((client.x() - hw) / hw * tanX, (hh - client.y()) / hh * tanY, -1.0);
        const GPoint3d move = e.Transform(local) - e.Transform(GPoint3d(0, 0, 0));
        double room = Dot(p - eye, axis) - stop;
        if (move.z < 0.0)
            room = std::min(room, (eye.z - p.z - stop) / -move.z);
        if (room <= 0.0)
            return;
        const double d = Ortho::GetDistance(p, stored);
        const double k = std::min(d / zNear * 0.01 * amount, 10.0);
        if (0.01 * k > room && d > 0.0)
            amount = room / 0.01 / (d / zNear * 0.01);
    }
    view.ZoomInOut(sx, sy, p, amount);
}

void LumenNavigator::ViewAbove(Lumen& view, const GArea3d& extent, double margin)
{
    view.SetHomePosition(4);
    if (view.Is2DMode() || extent.IsInvalidArea3d())
        return;
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    view.getPerspectiveParam(fovy, aspect, zNear, zFar);
    const double t = std::tan(fovy * kPi / 360.0);
    if (!(t > 0.0) || !(aspect > 0.0))
        return;
    const double hx = extent.Width() / 2.0 * (1.0 + margin);
    const double hy = extent.Depth() / 2.0 * (1.0 + margin);
    // The top of the scene is nearest to the eye; what fits there fits below it.
    const double height = std::max({hy / t, hx / (t * aspect), kZoomStop * zNear});
    const GPoint3d c = extent.Center();
    GMatrix3d e;
    e.MoveTo(c.x, c.y, extent.p1.z + height);
    view.setEyeMatrix(e);
}

double LumenNavigator::CompassAngle(const Lumen& view)
{
    GPoint3d v[3];
    view.getEyeVector(v);
    const GPoint3d d = v[1] - v[0];
    // A vertical view has no heading of its own (only rounding noise): the up vector's counts.
    if (std::hypot(d.x, d.y) <= 1e-9 * d.Length())
        return Ortho::GetAngle(GPoint(0.0, 0.0), GPoint(v[2].y, v[2].x));
    return Ortho::GetAngle(GPoint(v[0].y, v[0].x), GPoint(v[1].y, v[1].x));
}
