#pragma once
// Stand-alone projector built from a modelview and a projection matrix as read from OpenGL.

#include "Ortho.h"

class GluProject
{
public:
    // modelview and projection hold the 16 values in OpenGL order;
    // viewport is (x, y, width, height).
    GluProject(const GMatrix3d& modelview, const GMatrix3d& projection, const int viewport[4]);

    // Window point (y down) of p; false for a point at infinity, behind the far plane,
    // or left of / above the viewport.
    bool ToWindowXY(const GPoint3d& p, GPoint& out) const;
    // Object point of a window point (x, y up from the viewport bottom, z depth 0..1).
    bool ToObjectXYZ(const GPoint3d& w, GPoint3d& out) const;

private:
    double project_[16];   // row-major, acts on column vectors
    double unproject_[16]; // row-major, acts on column vectors
    bool invertible_;
    int viewport_[4];
};
