#include "Brushwork.h"
#include "VelkoraTestSupport.h"
#include "Ortho.h"
#include <gtest/gtest.h>
TEST(Placeholder, Line) { GLRecorder rec; Brushwork d(nullptr, QRect(0,0,10,10)); d.DrawLine(GPoint3d(0,0,0), GPoint3d(1,2,3)); EXPECT_EQ(rec.Trace(), "LineWidth 1; Begin GL_LINES; Color4d 0 0 0 1; Vertex3d 0 0 0; Vertex3d 1 2 3; End"); }
