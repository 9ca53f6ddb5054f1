/*
 * Pins down the planar building blocks: points, vectors, 3x2 matrices and the two rectangle types.
 * Most cases fix conventions that other code depends on, such as tolerances, angle ranges, the
 * order of chained transforms and corner order. Others fix what happens on zero divisors, overflow
 * and singular matrices, where the previous value is kept. Expected values are small enough to
 * work out by hand.
 */
#include "Ortho.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;

void ExpectPoint(const GPoint& p, double x, double y, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-12) << what;
    EXPECT_NEAR(p.y, y, 1e-12) << what;
}
} // namespace

TEST(GPointTest, ArithmeticAndGuards)
{
    // IX turns 2.4999 into 3, so rounding up begins slightly below the half. The negative half
    // goes away from zero.
    GPoint p(2.4999, -2.5);
    EXPECT_EQ(p.IX(), 3);
    EXPECT_EQ(p.IY(), -3);

    GPoint q(1, 2);
    q /= 0.0;
    ExpectPoint(q, 1, 2, "divided by zero keeps its value");
    // The guard works per coordinate: 1e308 fits in a double, while 2e308 exceeds the maximum of
    // about 1.8e308, so y keeps its 2.
    q *= 1e308;
    EXPECT_EQ(q.x, 1e308);
    EXPECT_EQ(q.y, 2.0) << "overflowing product is not taken";
    ExpectPoint(GPoint(1, 2) / 0.0, 1, 2, "free division by zero");
    ExpectPoint(GPoint(1, 2) * 3.0, 3, 6, "free multiply");
    ExpectPoint(GPoint(1, 2) + GPoint(3, 4), 4, 6, "sum");
    ExpectPoint(GPoint(1, 2) - GPoint(3, 5), -2, -3, "difference");

    // 1 + 1e-16 rounds to exactly 1, so these operands are identical. Point equality rejects a gap
    // of 5e-9, which IsNearPoint accepts.
    EXPECT_TRUE(GPoint(1, 1) == GPoint(1, 1 + 1e-16));
    EXPECT_FALSE(GPoint(1, 1) == GPoint(1, 1 + 5e-9));
    EXPECT_TRUE(Ortho::IsNearPoint(GPoint(1, 1), GPoint(1, 1 + 5e-9)));
    EXPECT_DOUBLE_EQ(GPoint(0, -2).Angle(), 1.5 * kPi);
}

TEST(GPointTest, UnitLengthTolerances)
{
    // The two types have different cut-offs. A point of length 1e-9 is still scaled to 1, but a
    // vector of that length is left alone.
    GPoint tiny(1e-16, 0);
    tiny.ToUnit();
    EXPECT_EQ(tiny.x, 1e-16);
    GPoint small(1e-9, 0);
    small.ToUnit();
    EXPECT_DOUBLE_EQ(small.x, 1.0);
    GVector2d v(1e-9, 0);
    v.ToUnit();
    EXPECT_EQ(v.x, 1e-9);
    const GPoint p(3, 4);
    ExpectPoint(p.GetUnit(), 0.6, 0.8, "GetUnit");
    ExpectPoint(p, 3, 4, "GetUnit leaves the point");
}

TEST(GVector2dTest, Operations)
{
    // The expected 7 * pi / 4 is the direction of the difference (1, -1), not the quarter turn
    // between the two vectors.
    EXPECT_NEAR(GVector2d(1, 0).Angle(GVector2d(0, 1)), 1.75 * kPi, 1e-12);
    GVector2d r(1, 0);
    r.Rotate(kPi / 2);
    EXPECT_NEAR(r.x, 0.0, 1e-12);
    EXPECT_NEAR(r.y, 1.0, 1e-12);
    EXPECT_TRUE(GVector2d(2, 4).IsParallel(GVector2d(1, 2)));
    // The cross product is 2 * 2.1 - 4 * 1 = 0.2, well away from zero.
    EXPECT_FALSE(GVector2d(2, 4).IsParallel(GVector2d(1, 2.1)));
    EXPECT_TRUE(GVector2d(1, 1).IsPerpendicular(GVector2d(-1, 1)));
    EXPECT_TRUE(GVector2d(1e-9, -1e-9).IsZeroVector());
    // Vector equality tolerates 5e-9, a gap that point equality rejects.
    EXPECT_TRUE(GVector2d(1, 0) == GVector2d(1 + 5e-9, 0));
    EXPECT_DOUBLE_EQ(GVector2d(1, 2).DotProduct(GVector2d(3, 4)), 11.0);
    ExpectPoint(GVector2d(1, 2).Traver(GPoint(10, 10)), 11, 12, "Traver");
    EXPECT_TRUE(GVector2d(1, -2).ReverseVector() == GVector2d(-1, 2));
    EXPECT_DOUBLE_EQ(Ortho::CrossProduct(GVector2d(1, 0), GVector2d(0, 1)), 1.0);
    EXPECT_DOUBLE_EQ(Ortho::CrossProduct(GPoint(1, 0), GPoint(0, 1)), 1.0);
    EXPECT_TRUE(Ortho::GetVector2d(GPoint(1, 1), GPoint(4, 5)) == GVector2d(3, 4));
    EXPECT_DOUBLE_EQ(Ortho::GetDistance(GPoint(1, 1), GPoint(4, 5)), 5.0);
    EXPECT_DOUBLE_EQ(Ortho::GetSqrDistance(GPoint(1, 1), GPoint(4, 5)), 25.0);
}

TEST(GMatrix2dTest, CompositionOrderAndQueries)
{
    ExpectPoint(GMatrix2d().Rotate(kPi / 2).Transform(GPoint(1, 0)), 0, 1, "rotate");
    // Calls take effect in written order. The origin moves to (1, 0) and then turns to (0, 1). In
    // the next case turning leaves it in place, so only the move shows.
    ExpectPoint(GMatrix2d().MoveTo(1, 0).Rotate(kPi / 2).Transform(GPoint(0, 0)), 0, 1, "move then rotate");
    ExpectPoint(GMatrix2d().Rotate(kPi / 2).MoveTo(1, 0).Transform(GPoint(0, 0)), 1, 0, "rotate then move");
    // The offset (1, 1) from the fixed point becomes (2, 3), giving (3, 4).
    ExpectPoint(GMatrix2d().ScaleAt(2, 3, 1, 1).Transform(GPoint(2, 2)), 3, 4, "scale about a point");
    ExpectPoint(GMatrix2d().RotateAt(kPi, 1, 1).Transform(GPoint(2, 1)), 0, 1, "rotate about a point");
    ExpectPoint(GMatrix2d().MoveTo(1, 2).ChangeAxis().Transform(GPoint(0, 0)), 2, 1, "change axis");

    // A mirror reverses orientation and counts as turned over. A rotation, however large, does
    // not.
    EXPECT_TRUE(GMatrix2d().Scale(1, -1).TurnOver());
    EXPECT_FALSE(GMatrix2d().Rotate(2.0).TurnOver());
    EXPECT_NEAR(GMatrix2d().Scale(3, 3).Rotate(0.3).ScaleX(), 3.0, 1e-12);
    EXPECT_NEAR(GMatrix2d().Scale(3, 2).ScaleY(), 2.0, 1e-12);
    // The matrix angle is signed, so 3 * pi / 2 comes back as -pi/2, whereas GPoint::Angle reports
    // it as 3 * pi / 2.
    EXPECT_NEAR(GMatrix2d().Rotate(1.5 * kPi).Angle(), -kPi / 2, 1e-12);

    const GMatrix2d a = GMatrix2d().MoveTo(1, 0);
    const GMatrix2d b = GMatrix2d().Rotate(kPi / 2);
    ExpectPoint((a * b).Transform(GPoint(0, 0)), 0, 1, "A*B applies A first");
    ExpectPoint(a.Multiply(b).Transform(GPoint(0, 0)), 0, 1, "const Multiply");
    GMatrix2d c = b;
    // On a non-const matrix Multiply changes the object itself. Here c turns first and then moves,
    // so the origin ends at (1, 0).
    c.Multiply(a);
    ExpectPoint(c.Transform(GPoint(0, 0)), 1, 0, "in-place Multiply");

    double x = 1, y = 0;
    // The arguments are both input and output. The new y depends on the old x, so x must not be
    // overwritten before it is used.
    b.Transform(&x, &y);
    EXPECT_NEAR(x, 0.0, 1e-12);
    EXPECT_NEAR(y, 1.0, 1e-12);
}

TEST(GMatrix2dTest, InverseAndGeneralMatrix)
{
    const GMatrix2d m = GMatrix2d().Scale(2, -3).Rotate(0.7).MoveTo(5, -4);
    GMatrix2d inv;
    ASSERT_TRUE(m.GetInverse(&inv));
    const GPoint p = inv.Transform(m.Transform(GPoint(1.5, -2.5)));
    ExpectPoint(p, 1.5, -2.5, "inverse round trip");

    // A scale of 0 in x has no inverse. The earlier translation reveals whether the failed call
    // touched its target.
    GMatrix2d keep = GMatrix2d().MoveTo(7, 7);
    EXPECT_FALSE(GMatrix2d().Scale(0, 1).GetInverse(&keep));
    ExpectPoint(keep.Transform(GPoint(0, 0)), 7, 7, "failed inverse leaves the target");

    // Read as three rows of two, the last row is the translation: (1, 0) becomes (0 + 3, 1 + 4) =
    // (3, 5). Read as 2x3 the layout does not fit, and the identity remains.
    double e[6] = {0, 1, -1, 0, 3, 4};
    const GMatrix2d fromGeneral(GMatrix(3, 2, e));
    ExpectPoint(fromGeneral.Transform(GPoint(1, 0)), 3, 5, "from a 3x2 matrix");
    const GMatrix2d notCopied(GMatrix(2, 3, e));
    ExpectPoint(notCopied.Transform(GPoint(1, 0)), 1, 0, "a 2x3 matrix is not copied");

    ExpectPoint((GMatrix2d() * 2.0).Transform(GPoint(1, 1)), 2, 2, "scalar multiply");
    ExpectPoint((GMatrix2d() / 0.0).Transform(GPoint(1, 1)), 1, 1, "guarded scalar divide");
    ExpectPoint((GMatrix2d() + GMatrix2d()).Transform(GPoint(1, 1)), 2, 2, "sum");
}

TEST(OrthoMakeMatrix, FramesAndRectangles)
{
    GMatrix2d m;
    // The offset (1, 2) is doubled to (2, 4), then y is negated. The call returns false, yet the
    // matrix is filled in.
    EXPECT_FALSE(Ortho::MakeMatrix(GPoint(10, 10), 0, GPoint(0, 0), 1, 2.0, 0.0, &m));
    ExpectPoint(m.Transform(GPoint(11, 12)), 2, -4, "Y flipped");
    // Mode 4 swaps the components of the offset (1, 2).
    Ortho::MakeMatrix(GPoint(10, 10), 4, GPoint(0, 0), 0, 1.0, 0.0, &m);
    ExpectPoint(m.Transform(GPoint(11, 12)), 2, 1, "axes exchanged");
    Ortho::MakeMatrix(GPoint(0, 0), 0, GPoint(0, 0), 0, 1.0, kPi / 2, &m);
    ExpectPoint(m.Transform(GPoint(1, 0)), 0, 1, "turned");

    // 20 x 10 into 100 x 100: scale 5, centred.
    Ortho::MakeMatrix(GRect(0, 0, 20, 10), 0, GRect(0, 0, 100, 100), 0, &m);
    // The smaller ratio, min(100/20, 100/10) = 5, keeps the whole source visible. The corner lies
    // (10, 5) from the centre, so it lands at (50 + 50, 50 + 25).
    ExpectPoint(m.Transform(GPoint(10, 5)), 50, 50, "centre to centre");
    ExpectPoint(m.Transform(GPoint(20, 10)), 100, 75, "corner");
}

TEST(GRectTest, ConstructionContainsIntersect)
{
    // The constructor sorts each coordinate pair, so P0 holds the minima whichever corners are
    // given.
    const GRect r(5, 7, 1, 2);
    ExpectPoint(r.P0(), 1, 2, "ordered P0");
    ExpectPoint(r.P1(), 5, 7, "ordered P1");
    ExpectPoint(r.TopLeft(), 1, 2, "TopLeft");
    EXPECT_DOUBLE_EQ(r.Width(), 4.0);
    EXPECT_DOUBLE_EQ(r.Height(), 5.0);
    ExpectPoint(r.Center(), 3, 4.5, "Center");

    const GRect sq(0, 0, 10, 10);
    struct Case
    {
        const char* name;
        GRect other;
        int contains;
    };
    // The result is 2 when the other rectangle lies wholly within, shared edges included, 1 for
    // any other contact and 0 when apart. Enclosing the rectangle therefore gives 1.
    const Case cases[] = {
        {"touching edge", GRect(10, 0, 20, 5), 1}, {"same", GRect(0, 0, 10, 10), 2},
        {"apart", GRect(11, 0, 12, 1), 0},         {"inside", GRect(1, 1, 2, 2), 2},
        {"overlapping", GRect(5, 5, 15, 15), 1},   {"enclosing", GRect(-1, -1, 11, 11), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sq.Contains(c.other), c.contains) << c.name;

    // Contact along an edge has no area and yields the default rectangle, although Contains
    // reports 1 for the same pair.
    EXPECT_TRUE(sq.Intersect(GRect(10, 0, 20, 5)) == GRect());
    EXPECT_TRUE(sq.Intersect(GRect(5, -5, 15, 5)) == GRect(5, 0, 10, 5));
    EXPECT_TRUE(sq.Contains(10.0, 0.0));
    EXPECT_FALSE(sq.Contains(GPoint(10.0 + 1e-12, 0.0)));
}

TEST(GRectTest, InvalidExpandOffsetCorners)
{
    GRect d;
    // A default rectangle is a valid point at the origin, so expanding it to (3, 4) keeps (0, 0)
    // as a corner.
    EXPECT_FALSE(d.IsInvalidRect());
    d.Expand(3, 4);
    EXPECT_TRUE(d == GRect(0, 0, 3, 4));

    GRect inv(1, 2, 3, 4);
    inv.SetInvalidRect();
    EXPECT_TRUE(inv.IsInvalidRect());
    EXPECT_EQ(inv.P0().y, 2.0) << "only x0 is marked";
    // Expanding an invalid rectangle starts afresh at the given point, so the leftover coordinates
    // play no part.
    inv.Expand(GPoint(3, 4));
    EXPECT_TRUE(inv == GRect(3, 4, 3, 4));
    // Expanding gives (-1, 4) to (3, 10), and the offset then adds 1 to every coordinate.
    inv.Expand(-1, 10).Offset(1, 1);
    EXPECT_TRUE(inv == GRect(0, 5, 4, 11));

    GPoint pts[4];
    GRect(0, 0, 2, 1).GetPoints(pts);
    ExpectPoint(pts[0], 0, 0, "corner 0");
    ExpectPoint(pts[1], 2, 0, "corner 1");
    ExpectPoint(pts[2], 2, 1, "corner 2");
    ExpectPoint(pts[3], 0, 1, "corner 3");
}

TEST(GRectangleTest, TurnedCornersBoundsContains)
{
    // The rectangle turns about its first corner, not its centre: the local corner (2, 1) goes to
    // (-1, 2).
    const GRectangle t(GPoint(0, 0), 2, 1, kPi / 2);
    GPoint pts[4];
    t.GetPoints(pts);
    ExpectPoint(pts[0], 0, 0, "turned corner 0");
    ExpectPoint(pts[1], 0, 2, "turned corner 1");
    ExpectPoint(pts[2], -1, 2, "turned corner 2");
    ExpectPoint(pts[3], -1, 0, "turned corner 3");
    GRect bounds;
    t.GetRect(&bounds);
    ExpectPoint(bounds.P0(), -1, 0, "bounds P0");
    ExpectPoint(bounds.P1(), 0, 2, "bounds P1");
    // In the rectangle's own frame this point is (1, 0.5), inside 2 by 1. The next one becomes (1,
    // -0.5) and falls outside.
    EXPECT_TRUE(t.Contains(GPoint(-0.5, 1)));
    EXPECT_FALSE(t.Contains(GPoint(0.5, 1)));

    // A negative width extends to the left of the corner. Containment and bounds must both allow
    // for the reversed range.
    const GRectangle neg(GPoint(0, 0), -2, 1, 0);
    EXPECT_TRUE(neg.Contains(GPoint(-1, 0.5)));
    EXPECT_FALSE(neg.Contains(GPoint(1, 0.5)));
    neg.GetRect(&bounds);
    EXPECT_TRUE(bounds == GRect(-2, 0, 0, 1));

    const GRectangle fromRect(GRect(1, 2, 4, 6), 0.5);
    ExpectPoint(fromRect.Pt(), 1, 2, "Pt from rect");
    EXPECT_DOUBLE_EQ(fromRect.Width(), 3.0);
    EXPECT_DOUBLE_EQ(fromRect.Height(), 4.0);
    EXPECT_DOUBLE_EQ(fromRect.Angle(), 0.5);
}
