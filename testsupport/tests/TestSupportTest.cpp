#include "VelkoraTestSupport.h"

#include <gtest/gtest.h>

// Clearing the headless framebuffer to a colour reads back as that colour everywhere, and a
// triangle drawn with the real GL lands in the upper half when it lies above y = 0.
TEST(HeadlessGL, ClearsAndReadsBackTopRowFirst)
{
    HeadlessGL gl(32, 16);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4d(1, 0, 0, 1);
    glBegin(GL_TRIANGLES);   // covers the upper half only
    glVertex3d(-1, 0, 0);
    glVertex3d(3, 0, 0);
    glVertex3d(-1, 4, 0);
    glEnd();
    const QImage img = gl.Image();
    ASSERT_EQ(img.size(), QSize(32, 16));
    EXPECT_EQ(img.pixelColor(5, 2), QColor(255, 0, 0)) << "upper half red";
    EXPECT_EQ(img.pixelColor(5, 13), QColor(0, 0, 255)) << "lower half cleared blue";
    EXPECT_FALSE(gl.Renderer().empty());
}
