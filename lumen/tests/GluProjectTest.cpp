// The stand-alone projector against GLU's own projection.

#include <gtest/gtest.h>

#include <GL/glu.h>

#include "Lumen.h"

namespace {

// Matrices as OpenGL keeps them: a look-at view in the projection, a turned and moved model.
void SceneMatrices(GMatrix3d& modelview, GMatrix3d& projection)
{
    modelview.Identity().RotateZ(0.4).RotateX(-0.3).MoveTo(0.1, -0.05, 0.02);
    // perspective(45, 4/3, 0.01, 20) times look-at from (0.2, -0.6, 0.3) to the origin, up z
    Lumen view;
    view.ChangeViewSize(400, 300);
    view.setPerspectiveParam(45.0, 4.0 / 3.0, 0.01, 20.0);
    const GPoint3d pts[3] = {{0.2, -0.6, 0.3}, {0, 0, 0}, {0, 0, 1}};
    view.setEyeMatrix(pts);
    GMatrix3d mv;
    int vp[4];
    view.GetMatrix(mv, projection, vp);
}

} // namespace

TEST(GluProject, MatchesGluAndRoundTrips)
{
    GMatrix3d modelview, projection;
    SceneMatrices(modelview, projection);
    const int viewport[4] = {10, 20, 400, 300};
    const GluProject proj(modelview, projection, viewport);

    const GPoint3d points[] = {{0, 0, 0}, {0.1, 0.2, -0.05}, {-0.15, 0.1, 0.1}, {0.05, -0.1, 0.2}};
    for (const GPoint3d& p : points) {
        double wx, wy, wz;
        ASSERT_EQ(gluProject(p.x, p.y, p.z, modelview.m, projection.m, viewport, &wx, &wy, &wz), GL_TRUE);
        GPoint w;
        const bool visible = proj.ToWindowXY(p, w);
        EXPECT_NEAR(w.x, wx, 1e-9) << p.x << "," << p.y << "," << p.z;
        EXPECT_NEAR(w.y, viewport[3] - wy, 1e-9) << "window y counts down";
        EXPECT_EQ(visible, w.x >= 0 && w.y >= 0 && wz < 1.0);
        // back from the window point with GLU's depth (y up, as OpenGL counts)
        GPoint3d back;
        ASSERT_TRUE(proj.ToObjectXYZ(GPoint3d(wx, wy, wz), back));
        EXPECT_NEAR(back.x, p.x, 1e-9);
        EXPECT_NEAR(back.y, p.y, 1e-9);
        EXPECT_NEAR(back.z, p.z, 1e-9);
    }
}

TEST(GluProject, PointsAtInfinityAndBehindTheFarPlane)
{
    GMatrix3d modelview, projection;
    SceneMatrices(modelview, projection);
    const int viewport[4] = {0, 0, 400, 300};
    const GluProject proj(modelview, projection, viewport);
    GPoint w;
    // a point in the eye plane has w = 0
    GMatrix3d inv;
    ASSERT_TRUE(modelview.GetInverse(&inv));
    const GPoint3d eyePlane = inv.Transform(GPoint3d(0.2, -0.6, 0.3));
    EXPECT_FALSE(proj.ToWindowXY(eyePlane, w));
    // far away along the view direction: beyond the far plane of 20
    const GPoint3d far =
        inv.Transform(GPoint3d(0.2, -0.6, 0.3) + (GPoint3d(0, 0, 0) - GPoint3d(0.2, -0.6, 0.3)) * 40.0);
    EXPECT_FALSE(proj.ToWindowXY(far, w));
    const GPoint3d near =
        inv.Transform(GPoint3d(0.2, -0.6, 0.3) + (GPoint3d(0, 0, 0) - GPoint3d(0.2, -0.6, 0.3)) * 5.0);
    EXPECT_TRUE(proj.ToWindowXY(near, w)) << "in front, inside the far plane, beyond 1 unit";
    EXPECT_NEAR(w.x, 200, 1e-6);
    EXPECT_NEAR(w.y, 150, 1e-6);
}
