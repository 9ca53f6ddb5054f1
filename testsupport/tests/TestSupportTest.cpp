/*
 * Tests the headless context and the call recorder, first apart and then together. The recorder
 * tests compare BrushworkGL::Current() with Real() or call through Current(), since that table is
 * what a recorder replaces; the last test checks that forwarded calls are both drawn and recorded.
 */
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
    // The slanted edge runs along x + y = 3, beyond the corner (1, 1), so the whole upper half is
    // filled.
    glBegin(GL_TRIANGLES); // covers the upper half only
    glVertex3d(-1, 0, 0);
    glVertex3d(3, 0, 0);
    glVertex3d(-1, 4, 0);
    glEnd();
    const QImage img = gl.Image();
    ASSERT_EQ(img.size(), QSize(32, 16));
    // Image row 2 of 16 is GL row 13, whose centre lies at y = 13.5 / 8 - 1, about 0.69. Row 13
    // mirrors it at about -0.69.
    EXPECT_EQ(img.pixelColor(5, 2), QColor(255, 0, 0)) << "upper half red";
    EXPECT_EQ(img.pixelColor(5, 13), QColor(0, 0, 255)) << "lower half cleared blue";
    EXPECT_FALSE(gl.Renderer().empty());
}

TEST(GLRecorder, InstallsItselfAndNests)
{
    EXPECT_EQ(&BrushworkGL::Current(), &BrushworkGL::Real());
    {
        // The braces matter: each recorder puts the previous table back when its scope ends.
        GLRecorder outer;
        EXPECT_NE(&BrushworkGL::Current(), &BrushworkGL::Real());
        BrushworkGL::Current().PointSize(2);
        {
            GLRecorder inner;
            BrushworkGL::Current().Begin(GL_LINES);
            BrushworkGL::Current().Vertex2d(1, 2);
            BrushworkGL::Current().End();
            EXPECT_EQ(inner.Trace(), "Begin GL_LINES; Vertex2d 1 2; End");
            const auto prims = inner.Primitives();
            ASSERT_EQ(prims.size(), 1u);
            EXPECT_EQ(prims[0].vertices[0].pos, (std::array<double, 3>{1, 2, 0}));
        }
        BrushworkGL::Current().LineWidth(3);
        EXPECT_EQ(outer.Trace(), "PointSize 2; LineWidth 3") << "the inner recorder took the middle";
        EXPECT_EQ(outer.Count("LineWidth"), 1u);
        // Names handed out without a GL.
        const GLuint a = BrushworkGL::Current().GenLists(3);
        const GLuint b = BrushworkGL::Current().GenLists(1);
        EXPECT_EQ(b, a + 3);
    }
    EXPECT_EQ(&BrushworkGL::Current(), &BrushworkGL::Real());
}

TEST(GLRecorder, ForwardReachesTheRealGL)
{
    HeadlessGL gl(16, 16);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Declared after gl, so it is destroyed first, and the context is current while calls are
    // forwarded.
    GLRecorder rec(GLRecorder::Forward);
    const BrushworkGL& t = BrushworkGL::Current();
    GLint vp[4] = {};
    t.GetIntegerv(GL_VIEWPORT, vp);
    // The 16 comes from the real viewport; a recorder that does not forward would answer with its
    // own rectangle, initially all zeros.
    EXPECT_EQ(vp[2], 16);
    t.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    t.Begin(GL_TRIANGLES);
    t.Color4ub(0, 255, 0, 255);
    t.Vertex3d(-1, -1, 0);
    t.Vertex3d(3, -1, 0);
    t.Vertex3d(-1, 3, 0);
    t.End();
    EXPECT_EQ(gl.Image().pixelColor(8, 8), QColor(0, 255, 0));
    const auto prims = rec.Primitives();
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].vertices.size(), 3u);
    // The colour was set once, before the first vertex, and must still be in effect at the third,
    // scaled from 255 to 1.
    EXPECT_EQ(prims[0].vertices[2].color, (std::array<double, 4>{0, 1, 0, 1}));
}
