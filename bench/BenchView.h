// Views shared by the drawing benchmarks.
#pragma once

#include <Lumen.h>
#include <Nimbus.h>

#include <cmath>

// Straight above the middle of the map, low enough that `metres` fill the width of the view.
inline void BenchStreetView(Lumen& gl, const NormalizedPointArray& points, double metres = 200.0)
{
    gl.SetHomePosition(2);
    double across = 0.0;
    points.ToNormalValue(metres, across);
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    gl.getPerspectiveParam(fovy, aspect, zNear, zFar);
    const double height = across / (2.0 * aspect * std::tan(fovy * 3.14159265358979323846 / 360.0));
    GPoint3d mn, mx;
    points.GetNormalizedMinMax(mn, mx);
    GPoint3d pts[3];
    pts[1] = GPoint3d((mn.x + mx.x) / 2.0, (mn.y + mx.y) / 2.0, mn.z);
    pts[0] = GPoint3d(pts[1].x, pts[1].y, mn.z + height);
    GPoint3d up;
    gl.calcUpwardVector(pts, 0.0, up);
    pts[2] = up;
    gl.setEyeMatrix(pts);
}
