/*
 * Checks linear solvers on row-major arrays, a least squares solver on matrices, and fits of plane
 * transforms to point pairs. The array solvers work in place, so the tests pass copies and put the
 * solutions back into the untouched equations. The fits are checked against known transforms, and
 * the identity is expected when the pairs can't determine a result.
 */
#include "Ortho.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {
// Elements m20 and m21 hold the shift. The reference to an array of six makes the compiler reject
// a list with too many values.
void ExpectMatrix(const GMatrix2d& m, const double (&e)[6], const std::string& what)
{
    const double got[6] = {m.m00, m.m01, m.m10, m.m11, m.m20, m.m21};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], e[i], 1e-9) << what << " element " << i;
}
} // namespace

TEST(SolverTest, GaussJordanSolvesAndPivots)
{
    struct Case
    {
        const char* name;
        std::vector<double> a;
        // n counts equations and unknowns, m the columns of each row; columns from n onwards are
        // right-hand sides.
        int n, m;
        std::vector<double> x;
    };
    // The second system is y = 2, x = 3: its first diagonal element is 0, so elimination must pick
    // another pivot. An empty x selects the check by substitution.
    const Case cases[] = {
        {"two by three", {2, 1, 5, 1, 3, 10}, 2, 3, {1, 3}},
        {"zero first pivot", {0, 1, 2, 1, 0, 3}, 2, 3, {3, 2}},
        {"three unknowns, two right-hand sides", {0, 2, 1, 5, 1, 1, 0, 1, 2, 0, 3, 4, 0, 1, 2}, 3, 5, {}},
    };
    for (const Case& c : cases) {
        std::vector<double> a = c.a;
        // Starting at -1 shows that GaussJordan itself writes the final 0, 1, 2... into perm.
        std::vector<int> perm(c.n, -1);
        ASSERT_TRUE(Ortho::GaussJordan(a.data(), perm.data(), c.n, c.m)) << c.name;
        for (int i = 0; i < c.n; ++i) {
            EXPECT_EQ(perm[i], i) << c.name << " perm reset";
            for (int j = 0; j < c.n; ++j)
                EXPECT_EQ(a[i * c.m + j], i == j ? 1.0 : 0.0) << c.name << " unit column " << i << "," << j;
        }
        if (!c.x.empty()) {
            for (int i = 0; i < c.n; ++i)
                EXPECT_NEAR(a[i * c.m + c.n], c.x[i], 1e-12) << c.name << " x" << i;
            continue;
        }
        // Put each solution back into the original equations.
        for (int rhs = 0; rhs < c.m - c.n; ++rhs)
            for (int i = 0; i < c.n; ++i) {
                double s = 0;
                for (int j = 0; j < c.n; ++j)
                    s += c.a[i * c.m + j] * a[j * c.m + c.n + rhs];
                EXPECT_NEAR(s, c.a[i * c.m + c.n + rhs], 1e-12)
                    << c.name << " equation " << i << " rhs " << rhs;
            }
    }
}

TEST(SolverTest, LuForms)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-5, 5);
    const int n = 5;
    std::vector<double> a(n * n), b(n);
    for (double& v : a)
        v = u(gen);
    a[0] = 0.0; // the first row needs an exchange
    for (double& v : b)
        v = u(gen);
    std::vector<int> perm(n);

    std::vector<double> g = a, gb = b;
    // The solution replaces the right-hand side in gb, while a and b stay intact for the check.
    ASSERT_TRUE(Ortho::Gauss(g.data(), gb.data(), perm.data(), n));
    for (int i = 0; i < n; ++i) {
        double s = 0;
        for (int j = 0; j < n; ++j)
            s += a[i * n + j] * gb[j];
        EXPECT_NEAR(s, b[i], 1e-10) << "Gauss equation " << i;
    }

    // One factorisation serves two right-hand sides.
    std::vector<double> lu = a, x1 = b, x2(n, 1.0);
    // LuDecomp leaves the factors in lu and the row exchanges in perm. Both must reach LuSolve
    // unchanged, so perm can't be reused for another matrix in between.
    ASSERT_TRUE(Ortho::LuDecomp(lu.data(), perm.data(), n));
    ASSERT_TRUE(Ortho::LuSolve(lu.data(), x1.data(), perm.data(), n));
    ASSERT_TRUE(Ortho::LuSolve(lu.data(), x2.data(), perm.data(), n));
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(x1[i], gb[i], 1e-10) << "LuSolve agrees with Gauss " << i;
        double s = 0;
        for (int j = 0; j < n; ++j)
            s += a[i * n + j] * x2[j];
        EXPECT_NEAR(s, 1.0, 1e-10) << "second solve equation " << i;
    }

    std::vector<double> w = a, inv(n * n);
    ASSERT_TRUE(Ortho::LuInverse(w.data(), inv.data(), perm.data(), n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0;
            for (int k = 0; k < n; ++k)
                s += a[i * n + k] * inv[k * n + j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-10) << "A * inverse at " << i << "," << j;
        }
}

TEST(SolverTest, LeastSquares)
{
    // Line through (0, 1), (1, 3), (2, 5) plus noise that cancels.
    double ae[] = {0, 1, 1, 1, 2, 1, 3, 1};
    // The errors +0.1, -0.1, -0.1, +0.1 sum to zero, and so do their products with x (0 - 0.1 -
    // 0.2 + 0.3). The fit therefore returns exactly slope 2 and offset 1.
    double be[] = {1.1, 2.9, 4.9, 7.1};
    const GMatrix A(4, 2, ae), b(4, 1, be);
    const GMatrix x = ls_method(A, b);
    ASSERT_EQ(x.Row(), 2);
    ASSERT_EQ(x.Col(), 1);
    EXPECT_NEAR(x.Get(0, 0), 2.0, 1e-12) << "slope";
    EXPECT_NEAR(x.Get(1, 0), 1.0, 1e-12) << "offset";

    // Fewer equations than unknowns: the smallest-norm solution of x + y = 2.
    double ue[] = {1, 1};
    // Both (2, 0) and (1, 1) satisfy the equation, but their norms are 2 and about 1.41, so (1, 1)
    // is expected.
    double ve[] = {2};
    const GMatrix s = ls_method(GMatrix(1, 2, ue), GMatrix(1, 1, ve));
    ASSERT_EQ(s.Row(), 2);
    EXPECT_NEAR(s.Get(0, 0), 1.0, 1e-12);
    EXPECT_NEAR(s.Get(1, 0), 1.0, 1e-12);

    // Four rows against three is reported not by an empty matrix but by one with a row per
    // unknown, holding 1 and 0. Testing for an empty result won't catch this.
    const GMatrix mismatch = ls_method(A, GMatrix(3, 1));
    ASSERT_EQ(mismatch.Row(), 2);
    ASSERT_EQ(mismatch.Col(), 1);
    EXPECT_EQ(mismatch.Get(0, 0), 1.0);
    EXPECT_EQ(mismatch.Get(1, 0), 0.0);
    EXPECT_EQ(ls_method(GMatrix(), GMatrix()).Row(), 0) << "no columns";
    // The second column is twice the first, so slope and offset can't be separated and the result
    // is empty.
    double se[] = {1, 2, 2, 4, 3, 6};
    EXPECT_EQ(ls_method(GMatrix(3, 2, se), GMatrix(3, 1)).Row(), 0) << "singular normal equations";
}

TEST(SolverTest, HelmertAndAffine)
{
    const GPoint from[2] = {GPoint(0, 0), GPoint(1, 0)};
    const GPoint to[2] = {GPoint(1, 1), GPoint(1, 2)};
    const GMatrix2d h = Helmert(from, to, 2);
    // The step (1, 0) becomes (0, 1), a quarter turn at scale 1, and the origin moves to (1, 1). A
    // point (x, y) thus maps to (1 - y, 1 + x).
    ExpectMatrix(h, {0, 1, -1, 0, 1, 1}, "turn by a right angle and shift");
    const GPoint p = h.Transform(GPoint(3, 4));
    EXPECT_NEAR(p.x, 1 - 4, 1e-9);
    EXPECT_NEAR(p.y, 1 + 3, 1e-9);
    ExpectMatrix(Helmert(from, to, 1), {1, 0, 0, 1, 0, 0}, "one pair");

    // Many noisy pairs of a known similarity.
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(-100, 100);
    GMatrix2d truth;
    truth.Scale(1.5, 1.5).Rotate(0.4).MoveTo(10, -20);
    std::vector<GPoint> f(200), t(200);
    for (size_t i = 0; i < f.size(); ++i) {
        f[i] = GPoint(u(gen), u(gen));
        // Targets are computed directly from the known transform, so the fit can be held to 1e-9.
        t[i] = truth.Transform(f[i]);
    }
    ExpectMatrix(Helmert(f.data(), t.data(), 200),
                 {truth.m00, truth.m01, truth.m10, truth.m11, truth.m20, truth.m21}, "fitted similarity");

    const GPoint af[3] = {GPoint(0, 0), GPoint(1, 0), GPoint(0, 1)};
    const GPoint at[3] = {GPoint(2, -1), GPoint(3, -1), GPoint(2, 0)};
    ExpectMatrix(Affine(af, at, 3), {1, 0, 0, 1, 2, -1}, "pure shift");
    // Two pairs give four equations for six unknowns, so the identity comes back.
    ExpectMatrix(Affine(af, at, 2), {1, 0, 0, 1, 0, 0}, "two pairs");
    // Both off-diagonal elements are non-zero and different, so exchanging them would show.
    GMatrix2d shear(1, 0.5, 2, 1, 3, 4);
    for (size_t i = 0; i < f.size(); ++i)
        t[i] = shear.Transform(f[i]);
    ExpectMatrix(Affine(f.data(), t.data(), 200), {1, 0.5, 2, 1, 3, 4}, "fitted affine");
    // With x equal to y at each source point, their coefficients can't be told apart, and three
    // pairs are still not enough.
    const GPoint line[3] = {GPoint(0, 0), GPoint(1, 1), GPoint(2, 2)};
    ExpectMatrix(Affine(line, at, 3), {1, 0, 0, 1, 0, 0}, "collinear pairs have no solution");
}
