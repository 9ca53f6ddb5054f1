#pragma once
// Static 3D helpers: point-line distances and the viewing matrix.

#include "GLine3d.h"

class Ortho3d
{
public:
    Ortho3d() = delete;

    static double DotProduct(const GPoint3d& a, const GPoint3d& b);
    static GPoint3d CrossProduct(const GPoint3d& a, const GPoint3d& b);
    static double SqrDistance(const GPoint3d& p, const GPoint3d& q);
    static double Distance(const GPoint3d& p, const GPoint3d& q);

    // Foot of p on the infinite line: 0 at P0, -1 before P0, 1 otherwise.
    static int FootPoint(const GPoint3d& p, const GLine3d& line, GPoint3d& out);
    static double SqrDistance(const GPoint3d& p, const GLine3d& line, bool segment);
    static double Distance(const GPoint3d& p, const GLine3d& line, bool segment);
    // Distance between the two infinite lines (also when they are parallel).
    static double Distance(const GLine3d& a, const GLine3d& b, bool segment);

    // eye[0] eye, eye[1] target, eye[2] up direction. The view maps the eye to the
    // origin, the target onto -Z and the up vector into x = 0, y > 0.
    static bool CalcViewMatrix(const GPoint3d* eye, GMatrix3d& view, GMatrix3d* inverse);
};
