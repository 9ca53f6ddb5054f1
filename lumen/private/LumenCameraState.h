#pragma once
// Camera state of one view (private to the library).

#include "Ortho.h"

struct LumenCamera
{
    GMatrix3d eye;   // camera-local points to world points
    GMatrix3d model; // loaded as the modelview matrix
    GPoint3d localEye{0.0, 0.0, 0.0};
    GPoint3d localTarget{0.0, 0.0, -1.0};
    GPoint3d localUp{0.0, 1.0, 0.0};
    GPoint3d localRight{1.0, 0.0, 0.0};
    GPoint3d eyePosition; // world eye as of the last repaint

    double fovy = 45.0;
    double aspect = 1.0;
    double zNear = 0.0004;
    double zFar = 50.0;
    double nearHeight = 0.0;
    double nearWidth = 0.0;
    int width = 1;
    int height = 1;
    int home = 2;

    bool mode2d = false;
    GRect world{-0.6, -0.6, 0.6, 0.6};
    GRect window{0.0, 0.0, 1.0, 1.0};
    GMatrix2d worldToWindow;
    GMatrix2d windowToWorld;

    LumenCamera();

    static GMatrix3d Preset(int n);
    void ResetLocalPoints();
    void Resize(int w, int h);
    void MoveEx(double dx, double dy, double dz);
    // Moves the eye by z along the view axis and sideways along the ray through (x, y).
    void ZoomStepZ(double x, double y, double z);
    void Recompute2d();
    void Recompute2d(const GPoint& worldAnchor, const GPoint& windowAnchor);
    // Projection and modelview set-up on the current OpenGL context; stores the eye position.
    void SetupProjection();
    // The matrices SetupProjection would load, computed without OpenGL (OpenGL order).
    void ComputeMatrices(double modelview[16], double projection[16]) const;
};
