#include "Figura.h"
#include <gtest/gtest.h>
TEST(Placeholder, Builds) { GLShapeDrawing d; EXPECT_EQ(d.GetGroup()->GetCount(), 0); }
