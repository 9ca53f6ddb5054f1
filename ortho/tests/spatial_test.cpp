/*
 * Pins down how the 3D points, vectors, matrices and boxes from Ortho.h behave, chiefly at the
 * edges: zero divisors, overflow, near-zero lengths, mismatched sizes and singular input. Each
 * test builds its own values, so the tests share no state and can run in any order. The 4x4
 * matrices act on row vectors: the operation chained first is applied first, and the translation
 * sits in elements 12 to 14.
 */
#include "Ortho.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
constexpr double kPi = 3.14159265358979323846;

void ExpectPoint3d(const GPoint3d& p, double x, double y, double z, const std::string& what,
                   double tol = 1e-12)
{
    EXPECT_NEAR(p.x, x, tol) << what;
    EXPECT_NEAR(p.y, y, tol) << what;
    EXPECT_NEAR(p.z, z, tol) << what;
}

void ExpectIdentity(const GMatrix3d& m, double tol, const std::string& what)
{
    // The diagonal of a 4x4 array is elements 0, 5, 10 and 15, the multiples of 5, in row or
    // column order alike. A tolerance of 0 demands an exact identity.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], (i % 5 == 0) ? 1.0 : 0.0, tol) << what << " element " << i;
}
} // namespace

TEST(GPoint3dTest, GuardsUnitsAndComparison)
{
    GPoint3d p(1, 2, 3);
    p /= 0.0;
    ExpectPoint3d(p, 1, 2, 3, "divide by zero");
    // The overflow guard works per component: 1e308 fits and is stored, while 2e308 and 3e308
    // exceed the largest double, about 1.8e308, so y and z keep their old values.
    p *= 1e308;
    EXPECT_EQ(p.x, 1e308);
    EXPECT_EQ(p.y, 2.0);
    EXPECT_EQ(p.z, 3.0);
    ExpectPoint3d(GPoint3d(1, 2, 3) / 0.0, 1, 2, 3, "free divide by zero");

    struct UnitCase
    {
        const char* name;
        double x;
        double expected;
    };
    // Points and vectors differ in the length they treat as too small to scale. A point of length
    // 1e-9 still becomes a unit point and one of 1e-16 stays, but the vector below keeps even
    // 1e-9.
    const UnitCase pointCases[] = {{"point 1e-16", 1e-16, 1e-16}, {"point 1e-9", 1e-9, 1.0}};
    for (const UnitCase& c : pointCases) {
        GPoint3d q(c.x, 0, 0);
        q.ToUnit();
        EXPECT_DOUBLE_EQ(q.x, c.expected) << c.name;
    }
    GVector3d v(1e-9, 0, 0);
    v.ToUnit();
    EXPECT_EQ(v.x, 1e-9) << "vector below the near-zero tolerance";
    GVector3d w(0, 3, 4);
    w.ToUnit();
    EXPECT_NEAR(w.y, 0.6, 1e-15);

    const GPoint3d a(3, 4, 0);
    ExpectPoint3d(a.GetUnit(), 0.6, 0.8, 0, "GetUnit");
    ExpectPoint3d(a, 3, 4, 0, "GetUnit leaves the point");

    // Vector equality absorbs a difference of 5e-9 but point equality does not; a caller who wants
    // tolerance for points has to use IsNearPoint3d.
    EXPECT_TRUE(GVector3d(1, 0, 0) == GVector3d(1 + 5e-9, 0, 0));
    EXPECT_FALSE(GPoint3d(1, 0, 0) == GPoint3d(1 + 5e-9, 0, 0));
    EXPECT_TRUE(Ortho::IsNearPoint3d(GPoint3d(1, 0, 0), GPoint3d(1 + 5e-9, 0, 0)));
    EXPECT_EQ(GPoint3d(0, 0, 2.4999).IZ(), 3);
    // Angles run from the first named axis towards the second, and (0, -1) gives 3/2 pi, not
    // -pi/2. For ZX the start is +Z, so +X lies at pi/2.
    EXPECT_DOUBLE_EQ(GPoint3d(0, -1, 0).AngleXY(), 1.5 * kPi);
    EXPECT_DOUBLE_EQ(GPoint3d(0, 0, 1).AngleYZ(), kPi / 2);
    EXPECT_DOUBLE_EQ(GPoint3d(1, 0, 0).AngleZX(), kPi / 2);
    EXPECT_TRUE(GPoint3d(1, 2, 3).GetPoint() == GPoint(1, 2));
}

TEST(GVector3dTest, Products)
{
    const GVector3d x(1, 0, 0), y(0, 1, 0);
    EXPECT_TRUE(x.CrossProduct(y) == GVector3d(0, 0, 1));
    EXPECT_TRUE(Ortho::CrossProduct(y, x) == GVector3d(0, 0, -1));
    ExpectPoint3d(Ortho::CrossProduct(GPoint3d(1, 0, 0), GPoint3d(0, 1, 0)), 0, 0, 1, "point cross");
    EXPECT_DOUBLE_EQ(Ortho::DotProduct(GVector3d(1, 2, 3), GVector3d(4, 5, 6)), 32.0);
    EXPECT_DOUBLE_EQ(Ortho::DotProduct(GPoint3d(1, 2, 3), GPoint3d(4, 5, 6)), 32.0);
    EXPECT_TRUE(GVector3d(2, 4, 6).IsParallel(GVector3d(1, 2, 3)));
    EXPECT_FALSE(GVector3d(2, 4, 6).IsParallel(GVector3d(1, 2, 3.1)));
    EXPECT_TRUE(x.IsPerpendicular(y));
    EXPECT_TRUE(GVector3d(1e-9, 0, -1e-9).IsZeroVector());
    ExpectPoint3d(GVector3d(1, 2, 3).Traver(GPoint3d(1, 1, 1)), 2, 3, 4, "Traver");
    ExpectPoint3d(Ortho::Traver(GPoint3d(1, 1, 1), GVector3d(1, 2, 3)), 2, 3, 4, "Ortho::Traver");
    EXPECT_TRUE(GVector3d(1, -2, 3).ReverseVector() == GVector3d(-1, 2, -3));
    EXPECT_TRUE(Ortho::GetVector3d(GPoint3d(1, 1, 1), GPoint3d(2, 3, 4)) == GVector3d(1, 2, 3));
    EXPECT_DOUBLE_EQ(Ortho::GetDistance(GPoint3d(1, 1, 1), GPoint3d(3, 4, 7)), 7.0);
    EXPECT_DOUBLE_EQ(Ortho::GetSqrDistance(GPoint3d(1, 1, 1), GPoint3d(3, 4, 7)), 49.0);

    struct Case
    {
        const char* name;
        GVector3d v;
        char axis;
        double x, y, z;
    };
    // A positive quarter turn takes Y to Z, Z to X and X to Y. The axis is a small number, not a
    // letter, and code 7 falls back to Z.
    const Case cases[] = {
        {"about X", GVector3d(0, 1, 0), 0, 0, 0, 1},
        {"about Y", GVector3d(0, 0, 1), 1, 1, 0, 0},
        {"about Z", GVector3d(1, 0, 0), 2, 0, 1, 0},
        {"unknown code is Z", GVector3d(1, 0, 0), 7, 0, 1, 0},
    };
    for (const Case& c : cases) {
        GVector3d v = c.v;
        v.RotateAxis(kPi / 2, c.axis);
        EXPECT_NEAR(v.x, c.x, 1e-12) << c.name;
        EXPECT_NEAR(v.y, c.y, 1e-12) << c.name;
        EXPECT_NEAR(v.z, c.z, 1e-12) << c.name;
    }
}

TEST(GMatrix3dTest, CompositionOrderAndRotations)
{
    ExpectPoint3d(GMatrix3d().MoveTo(1, 2, 3).Transform(GPoint3d(0, 0, 0)), 1, 2, 3, "move");
    ExpectPoint3d(GMatrix3d().RotateZ(kPi / 2).Transform(GPoint3d(1, 0, 0)), 0, 1, 0, "rotate Z");
    // The origin moves to (1, 0, 0) and then turns to (0, 1, 0). In the swapped order below, the
    // turn leaves the origin in place and only the move shows.
    ExpectPoint3d(GMatrix3d().MoveTo(1, 0, 0).RotateZ(kPi / 2).Transform(GPoint3d()), 0, 1, 0,
                  "move then rotate");
    ExpectPoint3d(GMatrix3d().RotateZ(kPi / 2).MoveTo(1, 0, 0).Transform(GPoint3d()), 1, 0, 0,
                  "rotate then move");
    ExpectPoint3d(GMatrix3d().RotateX(kPi / 2).Transform(GPoint3d(0, 1, 0)), 0, 0, 1, "rotate X");
    ExpectPoint3d(GMatrix3d().RotateY(kPi / 2).Transform(GPoint3d(0, 0, 1)), 1, 0, 0, "rotate Y");
    const GMatrix3d a = GMatrix3d().Rotate(0.4, 7);
    const GMatrix3d b = GMatrix3d().Rotate(0.4, 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.m[i], b.m[i]) << "axis code 7 element " << i;

    ExpectPoint3d(GMatrix3d().MoveTo(1, 1, 1).Scale(2, 3, 4).Transform(GPoint3d(1, 1, 1)), 4, 6, 8,
                  "move then scale");
    ExpectPoint3d(GMatrix3d().ScaleAt(2, 3, 4, GPoint3d(1, 1, 1)).Transform(GPoint3d(2, 2, 2)), 3, 4, 5,
                  "scale about a point");

    GPoint3d p(1, 0, 0);
    b.Transform(&p);
    double x = 1, y = 0, z = 0;
    b.Transform(&x, &y, &z);
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
    EXPECT_EQ(p.z, z);

    const GMatrix3d t = GMatrix3d().MoveTo(1, 0, 0);
    const GMatrix3d r = GMatrix3d().RotateZ(kPi / 2);
    ExpectPoint3d((t * r).Transform(GPoint3d()), 0, 1, 0, "A*B applies A first");
    // t is const, so this call returns a new matrix; c below is not const and is changed itself.
    // Both apply the argument after the existing transform.
    ExpectPoint3d(t.Multiply(r).Transform(GPoint3d()), 0, 1, 0, "const Multiply");
    GMatrix3d c = r;
    c.Multiply(t);
    ExpectPoint3d(c.Transform(GPoint3d()), 1, 0, 0, "in-place Multiply");
    // Element 12 becomes 1 + 1 = 2, and element 15 becomes 2 as well. The expected x of 2 shows
    // that Transform does not divide by the fourth coordinate, which would give 1.
    ExpectPoint3d((t + t).Transform(GPoint3d()), 2, 0, 0, "sum (column 3 doubled too)");
    ExpectPoint3d((t / 0.0).Transform(GPoint3d()), 1, 0, 0, "guarded divide");
}

TEST(GMatrix3dTest, InverseAndView)
{
    struct Case
    {
        const char* name;
        GMatrix3d m;
    };
    // The mirror has determinant -1, so a negative determinant must not count as singular. The
    // scaled case has 2 * 0.5 * 4 = 4, so a plain transpose would not do.
    const Case cases[] = {
        {"move and rotations", GMatrix3d().MoveTo(3, -2, 5).RotateZ(0.7).RotateX(-1.1).RotateY(2.3)},
        {"mirror", GMatrix3d().Scale(-1, -1, -1)},
        {"scaled", GMatrix3d().Scale(2, 0.5, 4).MoveTo(1, 2, 3)},
    };
    for (const Case& c : cases) {
        GMatrix3d inv;
        ASSERT_TRUE(c.m.GetInverse(&inv)) << c.name;
        ExpectIdentity(c.m * inv, 1e-12, c.name);
        ExpectIdentity(inv * c.m, 1e-12, c.name);
    }

    GMatrix3d keep = GMatrix3d().MoveTo(9, 9, 9);
    EXPECT_FALSE(GMatrix3d().Scale(0, 1, 1).GetInverse(&keep));
    EXPECT_EQ(keep.m[12], 9.0) << "target untouched on failure";

    // The view shares the object's own storage.
    GMatrix3d m;
    EXPECT_EQ(m.GetMtrx().GetElms(), m.m);
    EXPECT_EQ(m.GetMtrx().Row(), 4);
    GMatrix3d copy(m);
    // A copy has to point its view at its own array; a pointer taken over from m would make
    // changes to one show in the other.
    EXPECT_EQ(copy.GetMtrx().GetElms(), copy.m);
    copy = GMatrix3d().MoveTo(1, 2, 3);
    EXPECT_EQ(copy.GetMtrx().Get(3, 1), 2.0);

    double e[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const GMatrix3d notCopied(GMatrix(3, 3, e));
    ExpectIdentity(notCopied, 0.0, "a 3x3 source gives the identity");
}

TEST(GMatrixTest, StorageAndFallbacks)
{
    const GMatrix id(2, 3);
    const double expected[6] = {1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(id.GetElms()[i], expected[i]) << "2x3 identity element " << i;
    EXPECT_EQ(id.Get(5, 5), 0.0);

    const GMatrix empty(0, 3);
    EXPECT_EQ(empty.GetElms(), nullptr);
    EXPECT_EQ(empty.Row(), 0);
    const GMatrix emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetElms(), nullptr);

    GMatrix a(2, 3);
    a.Set(0, 2, 5.0);
    a.Set(9, 0, 1.0);
    // 2x3 by 2x3 has no product. The result is a fresh 2x3 identity, without the 5.0 that was set
    // in a.
    const GMatrix product = a * a;
    EXPECT_EQ(product.Row(), 2);
    EXPECT_EQ(product.Col(), 3);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(product.GetElms()[i], expected[i]) << "mismatched product element " << i;

    // Sums treat mismatched sizes differently from products: the left operand's values come back,
    // not an identity.
    const GMatrix sum = a + GMatrix(3, 2);
    EXPECT_EQ(sum.Row(), 2);
    EXPECT_EQ(sum.Get(0, 2), 5.0) << "copy of the left operand";
    EXPECT_EQ((a - a).Get(0, 2), 0.0);
    EXPECT_EQ((a * 2.0).Get(0, 2), 10.0);
    EXPECT_EQ((a / 0.0).Get(0, 2), 5.0);

    GMatrix b(3, 2);
    b.Set(2, 1, 7.0);
    const GMatrix ab = a * b;
    EXPECT_EQ(ab.Row(), 2);
    EXPECT_EQ(ab.Col(), 2);
    // Row 0 of a is (1, 0, 5) and column 1 of b is (0, 1, 7), so the entry is 5 * 7 = 35.
    EXPECT_EQ(ab.Get(0, 1), 35.0);
    const GMatrix t = a.Transpose();
    EXPECT_EQ(t.Row(), 3);
    EXPECT_EQ(t.Get(2, 0), 5.0);
}

TEST(GMatrixTest, BorrowedStorageAssignment)
{
    double caller[9] = {};
    GMatrix borrowed(3, 3, caller);
    EXPECT_EQ(borrowed.GetElms(), caller);
    EXPECT_EQ(caller[0], 0.0) << "borrowing does not initialise";

    GMatrix src(3, 3);
    src.Set(1, 2, 4.0);
    // Equal sizes let the assignment write through into the caller's array. Element 5 is row 1 * 3
    // + column 2.
    borrowed = src;
    EXPECT_EQ(borrowed.GetElms(), caller);
    EXPECT_EQ(caller[0], 1.0);
    EXPECT_EQ(caller[5], 4.0);

    borrowed = GMatrix();
    EXPECT_EQ(borrowed.GetElms(), caller) << "an empty source changes nothing";

    GMatrix small(2, 2);
    small.Set(0, 1, 8.0);
    // A 2x2 source does not fit the borrowed 3x3 shape, so the matrix switches to other storage
    // instead of writing its four values into the caller's array.
    borrowed = small;
    EXPECT_NE(borrowed.GetElms(), caller);
    EXPECT_EQ(borrowed.Get(0, 1), 8.0);
    EXPECT_EQ(caller[5], 4.0) << "the caller's array is let go unchanged";

    const GMatrix borrower(3, 3, caller);
    const GMatrix copy(borrower);
    EXPECT_NE(copy.GetElms(), caller) << "a copy owns its storage";
    EXPECT_EQ(copy.Get(1, 2), 4.0);
}

TEST(GMatrixTest, Inverse)
{
    // The rows are (2, 0, 0), (0, 0, 4) and (0, 1, 0). The middle diagonal entry is zero although
    // the determinant is -8, so elimination cannot simply walk down the diagonal.
    double e[9] = {2, 0, 0, 0, 0, 4, 0, 1, 0};
    const GMatrix m(3, 3, e);
    GMatrix inv;
    ASSERT_TRUE(m.Inverse(&inv));
    const GMatrix p = m * inv;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p.Get(r, c), r == c ? 1.0 : 0.0, 1e-15) << "row " << r << " col " << c;

    GMatrix target(2, 2);
    target.Set(0, 1, 3.0);
    EXPECT_FALSE(GMatrix(2, 3).Inverse(&target));
    EXPECT_EQ(target.Get(0, 1), 3.0);

    // A singular matrix has no inverse; the target is kept.
    double zeros[16] = {};
    EXPECT_FALSE(GMatrix(4, 4, zeros).Inverse(&target));
    EXPECT_EQ(target.Row(), 2);

    // Pivoting needs row exchanges here: the first pivot is zero.
    double a[9] = {0, 1, 2, 1, 0, 3, 4, -3, 8};
    double invArr[9];
    int perm[3];
    ASSERT_TRUE(Ortho::GjInverse(a, invArr, perm, 3));
    // The determinant is -2, and the first entry is (0 * 8 - 3 * -3) / -2 = -4.5.
    const double expected[9] = {-4.5, 7, -1.5, -2, 4, -1, 1.5, -2, 0.5};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(invArr[i], expected[i], 1e-12) << "element " << i;
}

TEST(GArea3dTest, InvalidExpandContains)
{
    GArea3d d;
    EXPECT_FALSE(d.IsInvalidArea3d());
    // A default box is a valid box at the origin, not an empty one, so expanding it keeps (0, 0,
    // 0) inside. To collect points without the origin, call SetInvalidArea3d first.
    d.Expand(GPoint3d(5, 5, 5));
    EXPECT_TRUE(d == GArea3d(0, 0, 0, 5, 5, 5));

    GArea3d g(1, 2, 3, 4, 5, 6);
    g.SetInvalidArea3d();
    EXPECT_TRUE(g.IsInvalidArea3d());
    EXPECT_EQ(g.P0().y, 2.0) << "only x0 is marked";
    // The first point added to an invalid box replaces both corners, so the old coordinates still
    // stored there have no influence.
    g.Expand(GPoint3d(5, 5, 5));
    EXPECT_TRUE(g == GArea3d(5, 5, 5, 5, 5, 5));
    g.Expand(1, 9, 5).Expand(7, 0, -1);
    EXPECT_TRUE(g == GArea3d(1, 0, -1, 7, 9, 5));

    const GArea3d box(GPoint3d(3, 0, 0), GPoint3d(1, 2, 2));
    EXPECT_EQ(box.P0().x, 1.0);
    EXPECT_EQ(box.P1().x, 3.0);
    EXPECT_TRUE(box.Contains(GPoint3d(3, 2, 2)));
    EXPECT_TRUE(box.Contains(1, 0, 0));
    EXPECT_FALSE(box.Contains(GPoint3d(3, 2, 2.0000001)));
    EXPECT_DOUBLE_EQ(box.Width(), 2.0);
    EXPECT_DOUBLE_EQ(box.Depth(), 2.0);
    EXPECT_DOUBLE_EQ(box.Height(), 2.0);
    ExpectPoint3d(box.Center(), 2, 1, 1, "Center");
    GArea3d moved = box;
    moved.Offset(GPoint3d(1, 1, 1));
    EXPECT_TRUE(moved == GArea3d(2, 1, 1, 4, 3, 3));
    EXPECT_TRUE(moved != box);
}
