/*
 * Keeps the view's eye, model and 2D window state and turns it into OpenGL matrices. In 3D the eye
 * matrix carries the local points (eye, target, up, right) from the eye's own frame into the
 * world, and moves, turns and zooms rewrite that matrix. In 2D the world rectangle and the two
 * window transforms take its place, and a change to the rectangle is followed by Recompute2d to
 * bring them back into step. SetupProjection loads the result into OpenGL and stores eyePosition,
 * from which ZoomInOut and MoveTo measure distance; ComputeMatrices works out the matrices without
 * OpenGL calls.
 */
#include "LumenCameraState.h"
#include "LumenPrivate.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;
// 67.5 degrees: the side views look 22.5 degrees below the horizontal.
const double kSideTilt = 1.1780972450961724;

double Distance(const GPoint3d& a, const GPoint3d& b) { return (a - b).Length(); }

// Column-major 4x4 product r = a * b (OpenGL order).
void MulGL(const double a[16], const double b[16], double r[16])
{
    // The product is built in t first, so r may be the same array as a or b.
    double t[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + row] * b[c * 4 + k];
            t[c * 4 + row] = s;
        }
    std::copy(t, t + 16, r);
}

void IdentityGL(double m[16])
{
    std::fill(m, m + 16, 0.0);
    m[0] = m[5] = m[10] = m[15] = 1.0;
}

} // namespace

LumenCamera::LumenCamera()
{
    eye = Preset(home);
    Recompute2d();
}

// Steps apply in call order: turn at the origin, then move into place. The tilt takes the local
// view direction (0, 0, -1) to (0, 0.924, -0.383), so case 2, standing at y = -0.5, looks along +y
// and down; the other side views turn that about z. Numbers outside 1 to 4 get the default view
// from x = 0.5.
GMatrix3d LumenCamera::Preset(int n)
{
    GMatrix3d e;
    switch (n) {
    case 1:
        e.RotateX(kSideTilt).RotateZ(-kPi / 2).MoveTo(-0.5, 0.0, 0.05);
        break;
    case 2:
        e.RotateX(kSideTilt).MoveTo(0.0, -0.5, 0.05);
        break;
    case 3:
        e.RotateX(kSideTilt).RotateZ(kPi).MoveTo(0.0, 0.5, 0.05);
        break;
    case 4:
        e.MoveTo(0.0, 0.0, 1.0);
        break;
    default:
        e.RotateX(kSideTilt).RotateZ(kPi / 2).MoveTo(0.5, 0.0, 0.05);
        break;
    }
    return e;
}

// In the eye's own frame it sits at the origin, looks down -z and has y up. The up and right
// entries are points one unit from the eye, so after a transform the eye must be subtracted to get
// a direction.
void LumenCamera::ResetLocalPoints()
{
    localEye = GPoint3d(0.0, 0.0, 0.0);
    localTarget = GPoint3d(0.0, 0.0, -1.0);
    localUp = GPoint3d(0.0, 1.0, 0.0);
    localRight = GPoint3d(1.0, 0.0, 0.0);
}

void LumenCamera::Resize(int w, int h)
{
    // An empty window keeps the last good size; aspect and ZoomStepZ divide by these values.
    if (w <= 0 || h <= 0)
        return;
    width = w;
    height = h;
    aspect = double(w) / double(h);
    // Full height of the near plane: with fovy 90 and zNear 0.1 it is tan(45) * 0.1 * 2 = 0.2.
    nearHeight = std::tan(fovy * kPi / 180.0 / 2.0) * zNear * 2.0;
    nearWidth = nearHeight * aspect;
    window = GRect(0.0, 0.0, w, h);
    Recompute2d();
}

// The shift comes before the old eye matrix, so dx, dy and dz run along the eye's own axes and a
// negative dz goes forward.
void LumenCamera::MoveEx(double dx, double dy, double dz)
{
    GMatrix3d t;
    t.MoveTo(dx, dy, dz);
    t.Multiply(eye);
    eye = t;
}

// Moves the eye along the ray through window pixel (x, y), so what lies under the pixel stays
// there. The pixel's point on the near plane is scaled by f, the step measured in near distances.
// In an 800 x 600 window pixel (600, 150) gives ndcX = ndcY = 0.5, halfway to the right and top
// edges.
void LumenCamera::ZoomStepZ(double x, double y, double z)
{
    const double f = -z / zNear;
    const double hw = width / 2.0;
    const double hh = height / 2.0;
    const double ndcX = (x - hw) / hw;
    const double ndcY = (hh - y) / hh;
    MoveEx(ndcX * nearWidth * 0.5 * f, ndcY * nearHeight * 0.5 * f, z);
}

void LumenCamera::Recompute2d() { Recompute2d(world.Center(), window.Center()); }

// Fits world into window at one scale for both axes, with world point p landing on window point q.
// The early returns leave both transforms as identity and world as it was.
void LumenCamera::Recompute2d(const GPoint& p, const GPoint& q)
{
    worldToWindow.Identity();
    windowToWorld.Identity();
    if (Ortho::IsNearZero(window.Width()) || Ortho::IsNearZero(window.Height()))
        return;
    // The smaller scale shows the whole rectangle: 1.2 x 1.2 in an 800 x 400 window gives
    // min(666.7, 333.3) = 333.3. The test below is written as a negation so that NaN fails it too.
    const double s = std::min(window.Width() / world.Width(), window.Height() / world.Height());
    if (!(s > 0.0) || !std::isfinite(s))
        return;
    // The negative y scale is there because window y grows downwards. The second chain undoes the
    // first, step by step in reverse.
    worldToWindow.MoveTo(-p.x, -p.y).Scale(s, -s).MoveTo(q.x, q.y);
    windowToWorld.MoveTo(-q.x, -q.y).Scale(1.0 / s, -1.0 / s).MoveTo(p.x, p.y);
    // world becomes what the window really shows; the 1.2 x 1.2 example widens to 2.4 x 1.2.
    world = GRect(windowToWorld.Transform(window.P0()), windowToWorld.Transform(window.P1()));
}

void LumenCamera::SetupProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (mode2d) {
        glOrtho(world.P0().x, world.P1().x, world.P0().y, world.P1().y, -1.0, 1.0);
        const GPoint c = world.Center();
        // The eye matrix is overwritten here, so an eye set for 3D does not outlive a 2D frame.
        eye.Identity().MoveTo(c.x, c.y, 0.0);
    } else {
        gluPerspective(float(fovy), float(aspect), float(zNear), float(zFar));
    }
    const GPoint3d e = eye.Transform(localEye);
    const GPoint3d t = eye.Transform(localTarget);
    const GPoint3d u = eye.Transform(localUp);
    // Distances taken from eyePosition refer to the eye as of this call, not to moves made since.
    eyePosition = e;
    // The view goes into the projection matrix, leaving the modelview matrix to the model alone.
    // In 2D glOrtho already works in world coordinates, so no look-at is needed.
    if (!mode2d)
        gluLookAt(e.x, e.y, e.z, t.x, t.y, t.z, u.x - e.x, u.y - e.y, u.z - e.z);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMultMatrixd(model.m);
}

// Must stay in step with SetupProjection, including its split between the two matrices. It changes
// neither eye nor eyePosition.
void LumenCamera::ComputeMatrices(double modelview[16], double projection[16]) const
{
    std::copy(model.m, model.m + 16, modelview);
    IdentityGL(projection);
    if (mode2d) {
        const double l = world.P0().x, r = world.P1().x, b = world.P0().y, t = world.P1().y;
        projection[0] = 2.0 / (r - l);
        projection[5] = 2.0 / (t - b);
        projection[10] = -1.0;
        projection[12] = -(r + l) / (r - l);
        projection[13] = -(t + b) / (t - b);
        return;
    }
    // The same rounding to float as in SetupProjection, so that both give matching projections.
    const double fy = float(fovy), as = float(aspect), zn = float(zNear), zf = float(zFar);
    const double f = 1.0 / std::tan(fy * kPi / 360.0);
    double persp[16];
    std::fill(persp, persp + 16, 0.0);
    persp[0] = f / as;
    persp[5] = f;
    persp[10] = (zf + zn) / (zn - zf);
    persp[11] = -1.0;
    persp[14] = 2.0 * zf * zn / (zn - zf);

    const GPoint3d e = eye.Transform(localEye);
    const GPoint3d t = eye.Transform(localTarget);
    const GPoint3d u = eye.Transform(localUp) - e;
    GVector3d fw(t.x - e.x, t.y - e.y, t.z - e.z);
    fw.ToUnit();
    GVector3d side = fw.CrossProduct(GVector3d(u.x, u.y, u.z));
    side.ToUnit();
    // Up is worked out again from side and forward because the given up need not be at right
    // angles to the view direction.
    const GVector3d up = side.CrossProduct(fw);
    double look[16];
    IdentityGL(look);
    look[0] = side.x;
    look[4] = side.y;
    look[8] = side.z;
    look[1] = up.x;
    look[5] = up.y;
    look[9] = up.z;
    look[2] = -fw.x;
    look[6] = -fw.y;
    look[10] = -fw.z;
    double move[16];
    IdentityGL(move);
    move[12] = -e.x;
    move[13] = -e.y;
    move[14] = -e.z;
    double lookAt[16];
    // The world is first moved so that the eye is at the origin, then turned into the eye's axes,
    // then projected.
    MulGL(look, move, lookAt);
    MulGL(persp, lookAt, projection);
}

// ---- Lumen camera operations ----

void Lumen::SetHomePosition(int n)
{
    d->cam.home = n;
    Home();
}

int Lumen::GetHomePosition() const { return d->cam.home; }

// In 2D only the rectangle is reset, and Recompute2d widens it to the window's shape; in 3D the
// eye goes back to its preset. The model's moves and turns are dropped in both modes.
void Lumen::Home()
{
    LumenCamera& c = d->cam;
    if (c.mode2d) {
        c.world = GRect(-0.6, -0.6, 0.6, 0.6);
        c.Recompute2d();
    } else {
        c.ResetLocalPoints();
        c.eye = LumenCamera::Preset(c.home);
    }
    c.model.Identity();
}

const GMatrix3d& Lumen::getEyeMatrix() const { return d->cam.eye; }
void Lumen::setEyeMatrix(const GMatrix3d& eye) { d->cam.eye = eye; }

// Takes the eye position, the target and an up direction, the form getEyeVector returns. Heading a
// and pitch b are undone first so that the roll c can be measured alone, then all three are
// applied forwards.
void Lumen::setEyeMatrix(const GPoint3d pts[3])
{
    const GPoint3d dir = pts[1] - pts[0];
    const double a = Ortho::GetAngle(dir.x, dir.y);
    GMatrix3d r;
    r.RotateZ(-a);
    const GPoint3d d1 = r.Transform(dir);
    // The half turn is needed because the eye looks down -z. For a view along +y, a is 90 degrees,
    // the direction turns to (1, 0, 0) and b is 90 + 180 = 270.
    const double b = Ortho::GetAngle(d1.z, d1.x) + kPi;
    r.RotateY(-b);
    const GPoint3d u = r.Transform(pts[2]);
    const double c = Ortho::GetAngle(u.y, u.x);
    GMatrix3d e;
    e.RotateZ(-c).RotateY(b).RotateZ(a).MoveTo(pts[0].x, pts[0].y, pts[0].z);
    d->cam.eye = e;
}

void Lumen::getEyeVector(GPoint3d out[3]) const
{
    const LumenCamera& c = d->cam;
    out[0] = c.eye.Transform(c.localEye);
    out[1] = c.eye.Transform(c.localTarget);
    out[2] = c.eye.Transform(c.localUp) - out[0];
}

// Gives an up direction, not a point, fit for the third entry of setEyeMatrix.
void Lumen::calcUpwardVector(const GPoint3d pts[2], double roll, GPoint3d& up) const
{
    const GPoint3d dir = pts[1] - pts[0];
    // A vertical view has no heading, so roll is counted from +y instead.
    if (Ortho::IsZero(dir.x) && Ortho::IsZero(dir.y)) {
        GMatrix3d r;
        r.RotateZ(roll);
        up = r.Transform(GPoint3d(0.0, 1.0, 0.0));
        return;
    }
    const double a = Ortho::GetAngle(dir.x, dir.y);
    GMatrix3d r;
    r.RotateZ(-a);
    const GPoint3d d1 = r.Transform(dir);
    const double b = Ortho::GetAngle(d1.z, d1.x);
    GMatrix3d m;
    // The first quarter turn makes zero roll mean upright: for a view along +x, (0, 1, 0) becomes
    // (1, 0, 0) and then (0, 0, 1).
    m.RotateZ(-kPi / 2).RotateZ(roll).RotateY(b + kPi).RotateZ(a);
    up = m.Transform(GPoint3d(0.0, 1.0, 0.0));
}

void Lumen::GetEyePosition(GPoint3d& eye) const { eye = d->cam.eyePosition; }

void Lumen::getPerspectiveParam(double& fovy, double& aspect, double& zNear, double& zFar) const
{
    fovy = d->cam.fovy;
    aspect = d->cam.aspect;
    zNear = d->cam.zNear;
    zFar = d->cam.zFar;
}

void Lumen::setPerspectiveParam(double fovy, double aspect, double zNear, double zFar)
{
    d->cam.fovy = fovy;
    d->cam.aspect = aspect;
    d->cam.zNear = zNear;
    d->cam.zFar = zFar;
}

const GMatrix3d& Lumen::getModelMatrix() const { return d->cam.model; }

void Lumen::MoveEyePosition(double dx, double dy, double dz)
{
    d->cam.MoveEx(dx * 0.0001, dy * 0.0001, dz * 0.002);
}

void Lumen::MoveEyePositionEx(double dx, double dy, double dz) { d->cam.MoveEx(dx, dy, dz); }

// Yaw turns about the world's vertical through the eye, pitch about the horizontal heading of the
// eye's right side. Shifting the eye to the origin and back keeps its position.
void Lumen::TurnEyeAngle(double yaw, double pitch)
{
    LumenCamera& cam = d->cam;
    GMatrix3d c = cam.eye;
    if (yaw != 0.0) {
        const GPoint3d e = c.Transform(cam.localEye);
        c.MoveTo(-e.x, -e.y, -e.z).RotateZ(yaw).MoveTo(e.x, e.y, e.z);
    }
    if (pitch != 0.0) {
        const GPoint3d e = c.Transform(cam.localEye);
        // Read from c after the yaw, so the pitch follows the new heading.
        const GPoint3d r = c.Transform(cam.localRight);
        const double h = Ortho::GetAngle(r.x - e.x, r.y - e.y);
        c.MoveTo(-e.x, -e.y, -e.z).RotateZ(-h).RotateX(pitch).RotateZ(h).MoveTo(e.x, e.y, e.z);
    }
    cam.eye = c;
}

void Lumen::ZoomInOut(int sx, int sy, const GPoint3d& p, double amount)
{
    const QPoint client = d->ScreenToClient(QPoint(sx, sy));
    const double dist = Distance(p, d->cam.eyePosition);
    double k = dist / d->cam.zNear * 0.01 * std::fabs(amount);
    if (amount < 0.0)
        k = -k;
    // Limits one step to 0.1 along the view axis, however far p is.
    k = std::clamp(k, -10.0, 10.0);
    d->cam.ZoomStepZ(client.x(), client.y(), -0.01 * k);
}

void Lumen::ZoomInOut(int sx, int sy, double amount)
{
    const QPoint client = d->ScreenToClient(QPoint(sx, sy));
    GPoint3d p;
    ToObjectXYZ(client.x(), client.y(), p);
    // Back to screen coordinates, because the overload converts to client ones itself.
    const QPoint screen = d->ClientToScreen(client);
    ZoomInOut(screen.x(), screen.y(), p, amount);
}

// The step is a scale factor in 2D, where 1 changes nothing, but a distance in hundredths in 3D.
void Lumen::Zoom(int sx, int sy, double step)
{
    const QPoint client = d->ScreenToClient(QPoint(sx, sy));
    if (d->cam.mode2d)
        Zoom2d(client.x(), client.y(), step);
    else
        d->cam.ZoomStepZ(client.x(), client.y(), -0.01 * step);
}

// Takes window coordinates, unlike Zoom. The 0.7 is depth along the view axis; an off-centre pixel
// adds sideways travel.
void Lumen::MoveTo(int x, int y, const GPoint3d& p, double)
{
    const double dist = Distance(p, d->cam.eyePosition);
    d->cam.ZoomStepZ(x, y, -0.7 * dist);
}

void Lumen::MoveModelPosition(double x, double y, double z) { d->cam.model.MoveTo(x, y, z); }

void Lumen::TurnModelAngle(double a, double b)
{
    d->cam.model.RotateX(b);
    d->cam.model.RotateZ(a);
}

// Tests the eight corners and the centre against a cone and zFar; one point inside is enough. The
// box is compared in world coordinates, without the model matrix.
bool Lumen::inSight(const GArea3d& box) const
{
    const LumenCamera& c = d->cam;
    const GPoint3d e = c.eye.Transform(c.localEye);
    if (box.Contains(e))
        return true;
    GPoint3d dir = c.eye.Transform(c.localTarget) - e;
    dir.ToUnit();
    // Half-angle of the cone around the view axis that holds the whole view pyramid.
    const double t = std::tan(c.fovy * kPi / 360.0);
    // The cone must reach the corners of the window, not just its edges: fovy 90 and aspect 1 give
    // atan(1.414), about 54.7 degrees instead of 45.
    const double half = std::atan(t * std::sqrt(1.0 + c.aspect * c.aspect));
    const double cosHalf = std::cos(half);
    const GPoint3d& p0 = box.P0();
    const GPoint3d& p1 = box.P1();
    GPoint3d pts[9];
    int n = 0;
    // Each bit of i picks one side: i = 5 takes p1.x, p0.y and p1.z.
    for (int i = 0; i < 8; ++i)
        pts[n++] = GPoint3d(i & 1 ? p1.x : p0.x, i & 2 ? p1.y : p0.y, i & 4 ? p1.z : p0.z);
    pts[n++] = box.Center();
    for (const GPoint3d& p : pts) {
        GPoint3d v = p - e;
        const double len = v.Length();
        if (Ortho::IsZero(len))
            return true;
        const double cosA = (v.x * dir.x + v.y * dir.y + v.z * dir.z) / len;
        if (cosA > 0.0 && cosA >= cosHalf && len <= c.zFar)
            return true;
    }
    return false;
}

// ---- 2D mode ----

void Lumen::Set2DMode(bool on) { d->cam.mode2d = on; }
bool Lumen::Is2DMode() const { return d->cam.mode2d; }

bool Lumen::ToObjectXY(int x, int y, GPoint& out) const
{
    if (!d->cam.mode2d)
        return false;
    out = d->cam.windowToWorld.Transform(GPoint(x, y));
    return true;
}

bool Lumen::MoveEyePosition2d(int dx, int dy)
{
    LumenCamera& c = d->cam;
    if (!c.mode2d)
        return false;
    const double s = c.worldToWindow.ScaleX();
    if (Ortho::IsZero(s))
        return false;
    // Pixels become world units: at scale 500, a dx of 50 shifts the view by 0.1.
    c.world.Offset(dx / s, -dy / s);
    c.Recompute2d();
    return true;
}

// Keeps the world point under the pixel fixed; a factor of 2 halves the visible width and height.
bool Lumen::Zoom2d(int x, int y, double factor)
{
    LumenCamera& c = d->cam;
    if (!c.mode2d)
        return false;
    const GPoint w = c.windowToWorld.Transform(GPoint(x, y));
    const double hw = c.world.Width() / factor / 2.0;
    const double hh = c.world.Height() / factor / 2.0;
    c.world = GRect(w.x - hw, w.y - hh, w.x + hw, w.y + hh);
    // Only the size of the new rectangle matters here: this call pins w to the pixel and rewrites
    // world to match.
    c.Recompute2d(w, GPoint(x, y));
    return true;
}

bool Lumen::GetCenter2d(GPoint& center) const
{
    if (!d->cam.mode2d)
        return false;
    center = d->cam.world.Center();
    return true;
}

bool Lumen::SetCenter2d(const GPoint& center)
{
    LumenCamera& c = d->cam;
    if (!c.mode2d)
        return false;
    const GPoint now = c.world.Center();
    c.world.Offset(center.x - now.x, center.y - now.y);
    c.Recompute2d();
    return true;
}

bool Lumen::GetViewArea2d(GRect& area) const
{
    if (!d->cam.mode2d)
        return false;
    area = d->cam.world;
    return true;
}

bool Lumen::GeneralView2d()
{
    if (!d->cam.mode2d)
        return false;
    d->cam.world = GRect(-0.6, -0.6, 0.6, 0.6);
    d->cam.Recompute2d();
    return true;
}

// The area is widened on one axis when its shape differs from the window's, so GetViewArea2d may
// then return more than was asked for.
bool Lumen::ZoomArea2d(const GRect& area)
{
    if (!d->cam.mode2d)
        return false;
    d->cam.world = area;
    d->cam.Recompute2d();
    return true;
}
