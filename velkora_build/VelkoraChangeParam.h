#pragma once

#include <GPoint3d.h>

class NormalizedPointArray;

// Conversion from map coordinates (Bx, Ly, H) to drawing coordinates: subtract the origin,
// multiply by the scale, then exchange the first two coordinates when the axes are exchanged.
struct ChangeParam
{
    GPoint3d origin;
    double scale = 1.0;
    bool axisChanged = false;

    GPoint3d Convert(double x, double y, double z) const
    {
        GPoint3d p((x - origin.x) * scale, (y - origin.y) * scale, (z - origin.z) * scale);
        if (axisChanged)
            return GPoint3d(p.y, p.x, p.z);
        return p;
    }
    GPoint3d Convert(const GPoint3d& p) const { return Convert(p.x, p.y, p.z); }
    // A difference of two map points as a difference of drawing points.
    GVector3d ConvertVector(double x, double y, double z) const
    {
        if (axisChanged)
            return GVector3d(y * scale, x * scale, z * scale);
        return GVector3d(x * scale, y * scale, z * scale);
    }
};

// The conversion of a normalized point store: origin at the centre of its extent, its scale and
// axis exchange. False when `out` is null or the store is not normalized.
bool VelkoraMakeChangeParam(const NormalizedPointArray& points, ChangeParam* out);
