// Normalization, conversions and nearest-point searches.

#include "NormalizedPointArray.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Cosine of about 1 degree; findRay treats points within that angle of the ray as lying along it.
constexpr double kAlignedCos = 0.99985;
// Start value for the best distance, larger than any expected one. findRay compares plain
// distances with it, findBox squared ones.
constexpr double kFar = 1e100;

GArea3d InvalidArea()
{
    GArea3d a;
    a.SetInvalidArea3d();
    return a;
}

void SwapXY(GArea3d& a)
{
    std::swap(a.p0.x, a.p0.y);
    std::swap(a.p1.x, a.p1.y);
}

// Box around the cone of the ray: its tip, twice its length ahead, and that
// point turned by +-30 degrees about z and about x.
GArea3d RayBox(const GPoint3d& p0, const GPoint3d& v)
{
    const GPoint3d v2(v.x * 2, v.y * 2, v.z * 2);
    GArea3d box = InvalidArea();
    box.Expand(p0);
    box.Expand(p0 + v2);
    // A turn about an axis leaves a ray along that axis unchanged, so both axes are used to widen
    // the box.
    const double turns[2] = {kPi / 6, -kPi / 6};
    for (double a : turns) {
        box.Expand(p0 + GMatrix3d().RotateZ(a).Transform(v2));
        box.Expand(p0 + GMatrix3d().RotateX(a).Transform(v2));
    }
    // A box without thickness would reject nearly every point. A ray along z shows the case:
    // turning about z does nothing and turning about x moves only y and z, so the width is 0 and
    // becomes 0.02.
    if (Ortho::IsNearZero(box.Width())) {
        box.p0.x -= 0.01;
        box.p1.x += 0.01;
    }
    if (Ortho::IsNearZero(box.Depth())) {
        box.p0.y -= 0.01;
        box.p1.y += 0.01;
    }
    if (Ortho::IsNearZero(box.Height())) {
        box.p0.z -= 0.01;
        box.p1.z += 0.01;
    }
    return box;
}

} // namespace

NormalizedPointArray::NormalizedPointArray()
    : area_(InvalidArea()), pointsArea_(InvalidArea()), normalizedArea_(InvalidArea()),
      normalizedPointsArea_(InvalidArea())
{}

NormalizedPointArray::~NormalizedPointArray() = default;

// Copies the cloud. A given min or max replaces that corner of area_ only, while pointsArea_ keeps
// the real extent. Normalize works from area_, so arrays given the same min and max get the same
// scale and centre and can be compared.
void NormalizedPointArray::SetPoints(const PointCloudPoints& in, bool normalize, const GPoint3d* min,
                                     const GPoint3d* max)
{
    reset(in.GetName(), in.GetIntValue());

    const int n = in.GetPointCount();
    points_.resize(n);
    // Three bytes for each point, with point i starting at 3 * i. The cast makes the product a
    // size_t, so it can't overflow int for large clouds.
    colors_.resize(3 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const PointWithRGB& p = *in.GetPoint(i);
        points_[i] = GPoint3d(p.x, p.y, p.z);
        colors_[3 * static_cast<size_t>(i)] = p.red;
        colors_[3 * static_cast<size_t>(i) + 1] = p.green;
        colors_[3 * static_cast<size_t>(i) + 2] = p.blue;
    }
    // Without intensities the vector stays empty, which is how IsIntensityAvalable tells the
    // difference.
    if (in.IsIntensityAvalable()) {
        intensities_.resize(n);
        for (int i = 0; i < n; ++i)
            intensities_[i] = in.GetIntensity(i);
    }

    area_ = GArea3d(min ? *min : in.GetMin(), max ? *max : in.GetMax());
    pointsArea_ = GArea3d(in.GetMin(), in.GetMax());
    if (normalize)
        Normalize();
}

void NormalizedPointArray::SetPoints(std::vector<GPoint3d> points, unsigned char red, unsigned char green,
                                     unsigned char blue, bool normalize, const GPoint3d* min,
                                     const GPoint3d* max)
{
    reset(std::wstring(), 0);

    // The extent as a cloud keeps it: the first point, then every later one.
    GPoint3d lo, hi;
    if (!points.empty()) {
        lo = hi = points.front();
        for (const GPoint3d& p : points) {
            lo.x = std::min(lo.x, p.x);
            lo.y = std::min(lo.y, p.y);
            lo.z = std::min(lo.z, p.z);
            hi.x = std::max(hi.x, p.x);
            hi.y = std::max(hi.y, p.y);
            hi.z = std::max(hi.z, p.z);
        }
    }
    // The move comes after the extent is measured, because it takes the data away from the
    // parameter.
    points_ = std::move(points);
    colors_.resize(3 * points_.size());
    for (std::size_t i = 0; i < points_.size(); ++i) {
        colors_[3 * i] = red;
        colors_[3 * i + 1] = green;
        colors_[3 * i + 2] = blue;
    }
    area_ = GArea3d(min ? *min : lo, max ? *max : hi);
    pointsArea_ = GArea3d(lo, hi);
    if (normalize)
        Normalize();
}

void NormalizedPointArray::reset(const std::wstring& name, int intValue)
{
    RemoveAll();
    area_ = pointsArea_ = normalizedArea_ = normalizedPointsArea_ = InvalidArea();
    scale_ = 1.0;
    center_ = GPoint3d();
    normalized_ = false;
    axisChanged_ = false;
    name_ = name;
    intValue_ = intValue;
}

// Frees the point data but leaves areas, scale, centre, name and the normalized flag as they are;
// reset sets those as well.
void NormalizedPointArray::RemoveAll()
{
    points_.clear();
    points_.shrink_to_fit();
    colors_.clear();
    colors_.shrink_to_fit();
    intensities_.clear();
    intensities_.shrink_to_fit();
}

// Moves the centre of area_ to the origin and scales by its longest side, keeping proportions. For
// an area from (0, 0, 0) to (10, 4, 2) the scale is 0.1 and the centre (5, 2, 1), so (10, 4, 2)
// becomes (0.5, 0.2, 0.1). Points outside a given area end up beyond 0.5.
void NormalizedPointArray::Normalize()
{
    // A second pass would scale points that are already scaled.
    if (normalized_ || points_.empty())
        return;
    const double side = std::max({area_.Width(), area_.Depth(), area_.Height()});
    // An area of no size, such as that of a single point, would divide by zero; scale 1 then only
    // shifts the points.
    scale_ = Ortho::IsNearZero(side) ? 1.0 : 1.0 / side;
    center_ = area_.Center();
    const double s = scale_;
    const GPoint3d c = center_;
    GArea3d extent = InvalidArea();
    for (GPoint3d& p : points_) {
        p.x = (p.x - c.x) * s;
        p.y = (p.y - c.y) * s;
        p.z = (p.z - c.z) * s;
        extent.Expand(p);
    }
    normalizedPointsArea_ = extent;
    normalizedArea_ = GArea3d((area_.p0 - c) * s, (area_.p1 - c) * s);
    normalized_ = true;
}

// Undoes Normalize by dividing first and then adding the centre: 0.5 / 0.1 + 5 = 10. Rounding can
// change the last digits. Scale and centre stay stored, but the conversions refuse to work once
// the flag is off.
void NormalizedPointArray::Denormalize()
{
    if (!normalized_ || points_.empty())
        return;
    const double s = scale_;
    const GPoint3d c = center_;
    for (GPoint3d& p : points_) {
        p.x = p.x / s + c.x;
        p.y = p.y / s + c.y;
        p.z = p.z / s + c.z;
    }
    normalized_ = false;
}

void NormalizedPointArray::ChangeAxis()
{
    if (!points_.empty()) {
        for (GPoint3d& p : points_)
            std::swap(p.x, p.y);
        // The centre follows the points, so a later Denormalize gives the source coordinates with
        // x and y exchanged. The scale is the same for both axes and needs no change.
        std::swap(center_.x, center_.y);
        if (normalized_) {
            SwapXY(normalizedArea_);
            SwapXY(normalizedPointsArea_);
        } else {
            SwapXY(area_);
            SwapXY(pointsArea_);
        }
    }
    axisChanged_ = !axisChanged_;
}

void NormalizedPointArray::GetMinMax(GPoint3d& min, GPoint3d& max) const
{
    min = area_.p0;
    max = area_.p1;
}

void NormalizedPointArray::GetMinMaxOfPoints(GPoint3d& min, GPoint3d& max) const
{
    min = pointsArea_.p0;
    max = pointsArea_.p1;
}

// Filled by Normalize and kept after Denormalize; until the first Normalize it is the invalid
// area.
void NormalizedPointArray::GetNormalizedMinMax(GPoint3d& min, GPoint3d& max) const
{
    min = normalizedArea_.p0;
    max = normalizedArea_.p1;
}

void NormalizedPointArray::GetNormalizedMinMaxOfPoints(GPoint3d& min, GPoint3d& max) const
{
    min = normalizedPointsArea_.p0;
    max = normalizedPointsArea_.p1;
}

// For lengths, not positions: only the scale applies, without the centre. With scale 0.1 a length
// of 5 becomes 0.5.
bool NormalizedPointArray::ToNormalValue(double v, double& out) const
{
    if (!normalized_)
        return false;
    out = v * scale_;
    return true;
}

bool NormalizedPointArray::ToDenormalValue(double v, double& out) const
{
    if (!normalized_)
        return false;
    out = v / scale_;
    return true;
}

bool NormalizedPointArray::ToNormalPoint(const GPoint3d& p, GPoint3d& out) const
{
    if (!normalized_)
        return false;
    out = GPoint3d((p.x - center_.x) * scale_, (p.y - center_.y) * scale_, (p.z - center_.z) * scale_);
    return true;
}

bool NormalizedPointArray::ToDenormalPoint(const GPoint3d& p, GPoint3d& out) const
{
    if (!normalized_)
        return false;
    out = GPoint3d(p.x / scale_ + center_.x, p.y / scale_ + center_.y, p.z / scale_ + center_.z);
    return true;
}

// Scans the points inside the ray's box. bestCos and bestDist are read as well as written, so a
// set can carry them from one array to the next and a later array has to beat the earlier ones.
// When it returns -1, found is untouched.
int NormalizedPointArray::findRay(const GPoint3d ray[2], GPoint3d& found, double& bestCos,
                                  double& bestDist) const
{
    const GPoint3d& p0 = ray[0];
    const GPoint3d v = ray[1] - p0;
    const GArea3d box = RayBox(p0, v);
    const GPoint3d d = v.GetUnit();

    // A is the point with the smallest angle to the ray, B the one closest to its start among
    // those within about 1 degree. Of two such points at distances 0.5 and 0.2, B is the second
    // even if the first is better aligned.
    int indexA = -1, indexB = -1;
    double tB = 0.0, rB = 0.0;
    const int n = GetPointCount();
    for (int i = 0; i < n; ++i) {
        const GPoint3d& p = points_[i];
        if (!box.Contains(p))
            continue;
        GPoint3d w(p.x - p0.x, p.y - p0.y, p.z - p0.z);
        // The length must be taken before ToUnit, which scales w to length 1.
        const double r = w.Length();
        w.ToUnit();
        // The dot product of two unit vectors is the cosine of the angle between them, so larger
        // means better aligned.
        const double t = w.x * d.x + w.y * d.y + w.z * d.z;
        if (t > bestCos) {
            bestCos = t;
            indexA = i;
        }
        if (t >= kAlignedCos && r < bestDist) {
            bestDist = r;
            indexB = i;
            tB = t;
            rB = r;
        }
    }
    if (indexA < 0)
        return -1;
    if (indexB < 0 || Ortho::GetDistance(points_[indexA], points_[indexB]) <= 4.0 * std::sin(tB) * rB) {
        found = points_[indexA];
        return indexA;
    }
    found = points_[indexB];
    return indexB;
}

int NormalizedPointArray::Find(const GPoint3d ray[2], GPoint3d& found) const
{
    // Starting the cosine at 0 leaves out points at right angles to the ray or behind its start.
    double bestCos = 0.0, bestDist = kFar;
    return findRay(ray, found, bestCos, bestDist);
}

double NormalizedPointArray::boxHalfSize() const
{
    const double s = normalized_ ? scale_ : 1.0;
    // A normalized array with scale 0.1 gives 0.1 * 0.1 + 0.01 = 0.02; one that isn't normalized
    // gives 0.11.
    return 0.1 * s + 0.01;
}

// Looks in a square of half size h around p. Mode 1 admits z from -1 to p.z, mode 2 from p.z to 1,
// other modes from -1 to 1, limits included. Without withZ height doesn't count in the distance,
// but these limits still apply.
int NormalizedPointArray::findBox(const GPoint3d& p, int mode, bool withZ, double h, GPoint3d& found,
                                  double& best) const
{
    const double zLow = (mode == 2) ? p.z : -1.0;
    const double zHigh = (mode == 1) ? p.z : 1.0;
    const double xLow = p.x - h, xHigh = p.x + h;
    const double yLow = p.y - h, yHigh = p.y + h;
    int result = -1;
    const int n = GetPointCount();
    for (int i = 0; i < n; ++i) {
        const GPoint3d& q = points_[i];
        if (q.x < xLow || q.x > xHigh || q.y < yLow || q.y > yHigh || q.z < zLow || q.z > zHigh)
            continue;
        const double dx = q.x - p.x, dy = q.y - p.y;
        double d2 = dx * dx + dy * dy;
        if (withZ) {
            const double dz = q.z - p.z;
            d2 += dz * dz;
        }
        // Squared distances order points just as distances do, so no root is needed. On a tie the
        // earlier point stays.
        if (d2 < best) {
            best = d2;
            found = q;
            result = i;
        }
    }
    return result;
}

int NormalizedPointArray::FindXY(const GPoint3d& p, int mode, GPoint3d& found) const
{
    double best = kFar;
    return findBox(p, mode, true, boxHalfSize(), found, best);
}

int NormalizedPointArray::Find2d(const GPoint3d& p, int mode, GPoint3d& found) const
{
    double best = kFar;
    return findBox(p, mode, false, boxHalfSize(), found, best);
}

int NormalizedPointArraySet::Find(const GPoint3d ray[2], GPoint3d& found, int& array) const
{
    double bestCos = 0.0, bestDist = kFar;
    int result = -1;
    array = -1;
    for (int a = 0; a < GetCount(); ++a) {
        // The shared best values make this return an index only when the array holds a better
        // aligned point than all before it, so the last hit stands.
        const int i = arrays_[a]->findRay(ray, found, bestCos, bestDist);
        if (i >= 0) {
            result = i;
            array = a;
        }
    }
    return result;
}

int NormalizedPointArraySet::findBox(const GPoint3d& p, int mode, bool withZ, GPoint3d& found,
                                     int& array) const
{
    array = -1;
    if (arrays_.empty())
        return -1;
    // The first array's half size serves for all, so each is searched in the same box around p.
    // The check for an empty set must come before this access.
    const double h = arrays_[0]->boxHalfSize();
    double best = kFar;
    int result = -1;
    for (int a = 0; a < GetCount(); ++a) {
        // The best squared distance carries over, so a later array answers only with a strictly
        // nearer point and the last hit is the nearest of the set.
        const int i = arrays_[a]->findBox(p, mode, withZ, h, found, best);
        if (i >= 0) {
            result = i;
            array = a;
        }
    }
    return result;
}

int NormalizedPointArraySet::FindXY(const GPoint3d& p, int mode, GPoint3d& found, int& array) const
{
    return findBox(p, mode, true, found, array);
}

int NormalizedPointArraySet::Find2d(const GPoint3d& p, int mode, GPoint3d& found, int& array) const
{
    return findBox(p, mode, false, found, array);
}
