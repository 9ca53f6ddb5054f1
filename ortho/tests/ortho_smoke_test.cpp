/*
 * Checks that chained 3D transforms apply in written order: the origin moves to (1, 0, 0), then
 * turns to (0, 1, 0).
 */
#include "Ortho.h"

#include <gtest/gtest.h>

TEST(OrthoSmoke, MoveThenRotateOrder)
{
    const GPoint3d p = GMatrix3d().MoveTo(1, 0, 0).RotateZ(M_PI / 2).Transform(GPoint3d(0, 0, 0));
    EXPECT_NEAR(p.x, 0.0, 1e-12);
    EXPECT_NEAR(p.y, 1.0, 1e-12);
}
