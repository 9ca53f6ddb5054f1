/*
 * Exercises the polynomial root solvers and the ellipse, arc and line geometry built around them,
 * comparing results with hand-worked answers and with the ellipse equation. Implicit evaluates
 * that equation independently of the library, so a computed point can be judged without knowing
 * how it was obtained. Two randomised tests go further: crossings are compared with sign changes
 * along a sampled outline, and foot points with the nearest outline sample. Results arrive in
 * caller-supplied arrays, and only the first n entries, n being the returned count, are read.
 * Counts are therefore usually asserted before the points behind them are inspected.
 */
#include "Ortho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;

// The tolerance applies to each axis separately and is absolute. Callers loosen it where the
// expected point comes from an ill-conditioned problem, such as a tangency.
void ExpectPoint(const GPoint& p, double x, double y, const std::string& what, double tol = 1e-9)
{
    EXPECT_NEAR(p.x, x, tol) << what;
    EXPECT_NEAR(p.y, y, tol) << what;
}

// Value of the ellipse's implicit equation at p: 0 on the outline.
double Implicit(const GEllipse& e, const GPoint& p)
{
    // Both radii must be nonzero because they are divisors below.
    const double dx = p.x - e.pt.x, dy = p.y - e.pt.y;
    const double c = std::cos(e.angle), s = std::sin(e.angle);
    // Turning the offset by -angle gives its components along the ellipse's own axes. The result
    // is relative to the radii, not a distance: with rx = 2, the axis point 2.002 from the centre
    // gives 1.001^2 - 1 = 0.002001. Negative values mean inside.
    const double u = dx * c + dy * s, v = dy * c - dx * s;
    return (u / e.rx) * (u / e.rx) + (v / e.ry) * (v / e.ry) - 1;
}

// Used where the order of the results is not part of the expectation. A match needs both
// coordinates strictly within tol.
bool Contains(const std::vector<GPoint>& pts, const GPoint& p, double tol)
{
    return std::any_of(pts.begin(), pts.end(), [&](const GPoint& q) {
        return std::fabs(q.x - p.x) < tol && std::fabs(q.y - p.y) < tol;
    });
}
} // namespace

TEST(RootsTest, QuadraticCubicQuartic)
{
    // One buffer serves all three solvers, so it is sized for a quartic's four roots.
    double r[4];
    // x^2 - 3x + 2 = (x - 1)(x - 2). The checks also pin the order: the larger root comes first.
    ASSERT_EQ(Ortho::QuadraticRoots(1, -3, 2, r), 2);
    EXPECT_DOUBLE_EQ(r[0], 2.0);
    EXPECT_DOUBLE_EQ(r[1], 1.0);
    EXPECT_EQ(Ortho::QuadraticRoots(1, 0, 1, r), 0);
    ASSERT_EQ(Ortho::QuadraticRoots(0, 2, -4, r), 1) << "linear";
    EXPECT_DOUBLE_EQ(r[0], 2.0);
    // -x^2 has the double root 0, which counts once here. The other two coefficients are zero, so
    // scaling by their size would divide by zero.
    ASSERT_EQ(Ortho::QuadraticRoots(-1, 0, 0, r), 1) << "largest coefficient zero";
    EXPECT_DOUBLE_EQ(r[0], 0.0);
    EXPECT_EQ(Ortho::QuadraticRoots(0, 0, 0, r), 0);

    // Expected roots are listed in ascending order because the results are sorted before
    // comparison. A repeated root appears once: x^3 - 3x^2 + 4 = (x + 1)(x - 2)^2 has just the two
    // entries -1 and 2.
    struct Cubic
    {
        const char* name;
        double a, b, c, d;
        std::vector<double> roots;
    };
    const Cubic cubics[] = {
        {"three roots", 1, -6, 11, -6, {1, 2, 3}},
        {"one root", 1, 0, 1, -2, {1}},
        {"double root", 1, -3, 0, 4, {-1, 2}},
        {"scaled", 2, -12, 22, -12, {1, 2, 3}},
    };
    for (const Cubic& c : cubics) {
        const int n = Ortho::CubicRoots(c.a, c.b, c.c, c.d, r);
        // A wrong count must stop the test here, since the loop below indexes both vectors up to
        // n.
        ASSERT_EQ(n, static_cast<int>(c.roots.size())) << c.name;
        std::vector<double> got(r, r + n);
        std::sort(got.begin(), got.end());
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(got[i], c.roots[i], 1e-9) << c.name << " root " << i;
    }
    // Without the cubic term x^2 + 2x + 3 remains, whose discriminant 4 - 12 = -8 leaves no real
    // root.
    EXPECT_EQ(Ortho::CubicRoots(0, 1, 2, 3, r), 0);

    // The leading coefficient is an implied 1, so a row holds only c3 to c0. Unlike the cubic
    // table, repeated roots can be listed repeatedly: (x - 1)^4 expects four ones. The x^4 + x^2
    // row expects a single 0, so callers cannot rely on the count as a multiplicity.
    struct Quartic
    {
        const char* name;
        double c3, c2, c1, c0;
        std::vector<double> roots;
    };
    const Quartic quartics[] = {
        {"four simple roots", -10, 35, -50, 24, {1, 2, 3, 4}},
        {"(x^2 - 1)^2 gives each root twice", 0, -2, 0, 1, {-1, -1, 1, 1}},
        {"(x - 1)^4", -4, 6, -4, 1, {1, 1, 1, 1}},
        {"x^4 + x^2: the double root from one quadratic", 0, 1, 0, 0, {0}},
        {"two real roots", 0, 0, 0, -16, {-2, 2}},
        {"no real root", 0, 0, 0, 1, {}},
        {"foot point quartic", -4, 3, 4, -4, {-1, 1, 2, 2}},
    };
    for (const Quartic& q : quartics) {
        const int n = Ortho::QuarticRoots(q.c3, q.c2, q.c1, q.c0, r);
        ASSERT_EQ(n, static_cast<int>(q.roots.size())) << q.name;
        std::vector<double> got(r, r + n);
        std::sort(got.begin(), got.end());
        // The tolerance is wider than for cubics because repeated roots are sensitive: an error of
        // 1e-16 in the polynomial can move a double root by about 1e-8.
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(got[i], q.roots[i], 1e-6) << q.name << " root " << i;
    }
}

TEST(CurveIntersectTest, ArcsFilterTheCircleCrossings)
{
    GPoint out[2];
    // The left half of the circle about (1, 0) holds both crossings with the unit circle.
    const GArc left(GPoint(1, 0), 1, kPi / 2, kPi);
    // Subtracting the two circle equations gives x = 0.5, hence y = +-sqrt(0.75). The arc starts
    // at pi/2 and sweeps pi, so it covers x <= 1 and keeps both points.
    ASSERT_EQ(Ortho::Intersect(left, GCircle(GPoint(0, 0), 1), out), 2);
    ExpectPoint(out[0], 0.5, std::sqrt(0.75), "first");
    ExpectPoint(out[1], 0.5, -std::sqrt(0.75), "second");
    // This half covers x >= 1, so both crossings at x = 0.5 are dropped.
    const GArc right(GPoint(1, 0), 1, -kPi / 2, kPi);
    EXPECT_EQ(right.Intersect(GCircle(GPoint(0, 0), 1), out), 0);
    const GArc upper(GPoint(1, 0), 1, 0, kPi);
    ASSERT_EQ(upper.Intersect(GCircle(GPoint(0, 0), 1), out), 1);
    ExpectPoint(out[0], 0.5, std::sqrt(0.75), "upper half keeps one");
    // The crossing with positive y is on the first arc only and the one with negative y on the
    // second only. A point must lie on both arcs to be reported.
    ASSERT_EQ(upper.Intersect(GArc(GPoint(0, 0), 1, kPi, kPi), out), 0) << "other arc is the lower half";
    ASSERT_EQ(upper.Intersect(GArc(GPoint(0, 0), 1, 0, kPi), out), 1);

    const GArc top(GPoint(0, 0), 5, 0, kPi);
    // At y = 3 the radius 5 circle is met at x = +-4. The next segment starts at x = 0, so it
    // reaches only x = 4.
    ASSERT_EQ(top.Intersect(GLine(GPoint(-10, 3), GPoint(10, 3)), out), 2);
    ASSERT_EQ(top.Intersect(GLine(GPoint(0, 3), GPoint(10, 3)), out), 1) << "segment extent";
    ExpectPoint(out[0], 4, 3, "within the segment");
    // The full circle would be met at (-4, -3) and (4, -3), so the zero comes from the arc's
    // extent alone.
    EXPECT_EQ(top.Intersect(GLine(GPoint(-10, -3), GPoint(10, -3)), out), 0) << "below the arc";
}

TEST(CurveIntersectTest, EllipseLineAndConics)
{
    const GEllipse e(GPoint(0, 0), 2, 1, 0);
    // n is the returned count, not the number of distinct points. The tangent row expects 2 with
    // the same point in both slots, so code that reads a pair needs no special case for touching.
    struct Line
    {
        const char* name;
        double y;
        int n;
        GPoint p0, p1;
    };
    const Line lines[] = {
        {"through the centre", 0, 2, {-2, 0}, {2, 0}},
        {"tangent", 1, 2, {0, 1}, {0, 1}},
        {"beside", 2, 0, {}, {}},
    };
    for (const Line& l : lines) {
        GPoint out[2];
        ASSERT_EQ(e.Intersect(GLine(GPoint(-5, l.y), GPoint(5, l.y)), out), l.n) << l.name;
        // With no crossing the output array has no defined contents to compare.
        if (l.n) {
            ExpectPoint(out[0], l.p0.x, l.p0.y, std::string(l.name) + " first");
            ExpectPoint(out[1], l.p1.x, l.p1.y, std::string(l.name) + " second");
        }
    }
    GPoint out[4];
    // The quarter turn makes the long half-axis vertical, so the line x = 1 meets the outline at y
    // = 2 - 2 = 0 and y = 2 + 2 = 4. The lower point comes first, as the segment runs upwards.
    const GEllipse turned(GPoint(1, 2), 2, 1, kPi / 2);
    ASSERT_EQ(turned.Intersect(GLine(GPoint(1, -10), GPoint(1, 10)), out), 2);
    ExpectPoint(out[0], 1, 0, "turned ellipse first");
    ExpectPoint(out[1], 1, 4, "turned ellipse second");

    // The ellipse ends at x = 2 and the circle begins at x = 9.
    EXPECT_EQ(e.Intersect(GCircle(GPoint(10, 0), 1), out), 0) << "boxes apart";
    const int n = e.Intersect(GEllipse(GPoint(0, 0), 1, 2, 0), out);
    ASSERT_EQ(n, 4);
    // Adding x^2/4 + y^2 = 1 and x^2 + y^2/4 = 1 gives x^2 + y^2 = 1.6. Subtracting them gives x^2
    // = y^2, so both are 0.8.
    const double k = std::sqrt(0.8);
    const std::vector<GPoint> got(out, out + n);
    for (const GPoint& p : {GPoint(k, k), GPoint(k, -k), GPoint(-k, k), GPoint(-k, -k)})
        EXPECT_TRUE(Contains(got, p, 1e-6)) << "crossing (" << p.x << ", " << p.y << ")";
    // The same pair, the second one turned by a right angle: the same four points.
    ASSERT_EQ(e.Intersect(GEllipse(GPoint(0, 0), 2, 1, kPi / 2), out), 4);
    // Here the quartic has two double roots; each point is still given once.
    const std::vector<GPoint> turnedPair(out, out + 4);
    // Four results and four distinct matches together rule out a duplicate standing in for a lost
    // crossing.
    for (const GPoint& p : {GPoint(k, k), GPoint(k, -k), GPoint(-k, k), GPoint(-k, -k)})
        EXPECT_TRUE(Contains(turnedPair, p, 1e-6)) << "turned pair crossing (" << p.x << ", " << p.y << ")";

    // The centres are 4 apart and each half-axis is 2, so the outlines touch at (2, 0). Rounding
    // can split such a double solution into close neighbours, so the count has only a lower bound
    // and the position a wide tolerance.
    const int touch = e.Intersect(GEllipse(GPoint(4, 0), 2, 1, 0), out);
    ASSERT_GE(touch, 1) << "touching ellipses";
    for (int i = 0; i < touch; ++i)
        ExpectPoint(out[i], 2, 0, "touching point", 1e-4);

    // The radius 1.5 lies between the half-axes 1 and 2, so the circle passes outside the ellipse
    // at top and bottom and inside it at the sides.
    ASSERT_EQ(e.Intersect(GCircle(GPoint(0, 0), 1.5), out), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(Implicit(e, out[i]), 0, 1e-9) << "circle crossing " << i;
        EXPECT_NEAR(std::hypot(out[i].x, out[i].y), 1.5, 1e-9) << "circle crossing " << i;
    }
    // One crossing in each quadrant: none found twice, none missing.
    int quadrants = 0;
    // Each point sets one bit: x < 0 adds 1 to the bit index and y < 0 adds 2. A point at (-, +)
    // sets bit 1 and one at (-, -) sets bit 3. Four points fill 0xF only if each has its own
    // quadrant.
    for (int i = 0; i < 4; ++i)
        quadrants |= 1 << ((out[i].x < 0 ? 1 : 0) + (out[i].y < 0 ? 2 : 0));
    EXPECT_EQ(quadrants, 0xF);
    const GArc upper(GPoint(0, 0), 1.5, 0, kPi);
    ASSERT_EQ(e.Intersect(upper, out), 2);
    EXPECT_GT(out[0].y, 0);
    EXPECT_GT(out[1].y, 0);
    EXPECT_LT(out[0].x * out[1].x, 0) << "the two upper crossings, one on each side";

    // The last two arguments are start and sweep in the ellipse's parameter. From -pi/2 over pi
    // they cover the half with x >= 0.
    const GEllipseArc right(GPoint(0, 0), 2, 1, 0, -kPi / 2, kPi);
    ASSERT_EQ(right.Intersect(GCircle(GPoint(0, 0), 1.5), out), 2);
    EXPECT_GT(out[0].x, 0);
    // The right half and the upper half share only the first-quadrant crossing.
    ASSERT_EQ(right.Intersect(upper, out), 1) << "both arcs filter";
    EXPECT_GT(out[0].x, 0);
    EXPECT_GT(out[0].y, 0);
    // Swapping which curve is the arc must not change the count, so the filter is tried on either
    // side of the call.
    ASSERT_EQ(right.Intersect(GEllipse(GPoint(0, 0), 1, 2, 0), out), 2);
    ASSERT_EQ(GEllipse(GPoint(0, 0), 1, 2, 0).Intersect(right, out), 2);
    // The tall ellipse's arc covers y >= 0, so of the four crossings only (k, k) with k =
    // sqrt(0.8) lies on both arcs.
    ASSERT_EQ(right.Intersect(GEllipseArc(GPoint(0, 0), 1, 2, 0, 0, kPi), out), 1);
    ASSERT_EQ(right.Intersect(GLine(GPoint(-5, 0), GPoint(5, 0)), out), 1) << "elliptic arc and segment";
    ExpectPoint(out[0], 2, 0, "only the crossing on the arc");
    // This segment stops at the centre and meets the full outline only at (-2, 0), which the arc
    // excludes.
    EXPECT_EQ(right.Intersect(GLine(GPoint(-5, 0), GPoint(0, 0)), out), 0);
}

// Crossings of the two outlines counted without the library: sign changes of
// b's implicit equation at dense samples of a's outline, with the sampled
// point just before each change.
std::vector<GPoint> SampledCrossings(const GEllipse& a, const GEllipse& b, int samples)
{
    std::vector<GPoint> crossings;
    // Places sample i by its parameter, then turns and shifts it with a's angle and centre.
    const auto at = [&](int i) {
        const double t = i * 2 * kPi / samples;
        const double c = std::cos(a.angle), s = std::sin(a.angle);
        const double x = a.rx * std::cos(t), y = a.ry * std::sin(t);
        return GPoint(a.pt.x + x * c - y * s, a.pt.y + x * s + y * c);
    };
    GPoint prev = at(0);
    double fprev = Implicit(b, prev);
    for (int i = 1; i <= samples; ++i) {
        // The wrap makes the last step return to sample 0. Without it, a crossing between the last
        // sample and the first would go unnoticed.
        const GPoint p = at(i % samples);
        const double f = Implicit(b, p);
        // Zero counts as outside. Two crossings between neighbouring samples cancel, and a touch
        // that does not change the sign leaves no trace, so this count suits transversal
        // crossings.
        if ((f < 0) != (fprev < 0))
            crossings.push_back(prev);
        prev = p;
        fprev = f;
    }
    return crossings;
}

// Random pairs, many of them near-circles (radii differing by 1e-7 to 1e-3 of
// the radius, turned or not) and circles: every crossing that the samples see
// is found, whichever ellipse comes first, and every found point lies on both.
TEST(CurveIntersectTest, RandomEllipsePairsLoseNoCrossing)
{
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> pos(-3, 3), rad(0.5, 4), ang(0, 2 * kPi), unit(0, 1);
    // Each entry is the relative difference between the radii. Zero gives equal radii, and -1 is a
    // marker for drawing the second radius independently.
    const double nearness[] = {0, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, -1};
    // The remainder by 7 picks the radii and the parity picks whether the ellipse is turned, so 14
    // consecutive kinds cover all combinations. Kind 8, for instance, has radii differing by 1e-7
    // and angle 0.
    const auto make = [&](int kind) {
        const double r = rad(gen);
        const double rel = nearness[kind % 7];
        const double ry = rel < 0 ? rad(gen) : r * (1 + rel);
        const double angle = kind % 2 ? ang(gen) : 0.0;
        return GEllipse(GPoint(pos(gen), pos(gen)), r, ry, angle);
    };
    const int samples = 20000;
    int checked = 0, crossings = 0;
    for (int trial = 0; trial < 700; ++trial) {
        // The kind of a cycles with the trial number. That of b is trial / 7 plus a random 0 to 6,
        // so the pairings vary instead of repeating in step.
        const GEllipse a = make(trial), b = make(trial / 7 + int(unit(gen) * 7));
        const std::vector<GPoint> seen = SampledCrossings(a, b, samples);
        if (seen.size() != SampledCrossings(b, a, samples).size())
            continue; // two crossings within one sample step: left to the tangency cases
        ++checked;
        crossings += int(seen.size());
        // Both argument orders are run because elimination can behave differently depending on
        // which ellipse is parametrised.
        const GEllipse* orders[2][2] = {{&a, &b}, {&b, &a}};
        for (const auto& order : orders) {
            GPoint out[4];
            const int n = order[0]->Intersect(*order[1], out);
            const std::string what = "trial " + std::to_string(trial) + (order[0] == &a ? "" : " swapped");
            // The buffer holds four points, so the count is checked before it is used as a range.
            ASSERT_LE(n, 4) << what;
            const std::vector<GPoint> got(out, out + n);
            for (const GPoint& p : got) {
                EXPECT_NEAR(Implicit(a, p), 0, 1e-9) << what << " found point on the first";
                EXPECT_NEAR(Implicit(b, p), 0, 1e-9) << what << " found point on the second";
            }
            // A recorded sample precedes its crossing by at most one parameter step, which moves
            // it by no more than the step times the larger radius. That bound is doubled: radius 4
            // gives 2 * pi / 20000 * 4 * 2, about 0.0025.
            const double step = 2 * kPi / samples * std::max({a.rx, a.ry, 1.0}) * 2;
            for (const GPoint& p : seen)
                EXPECT_TRUE(Contains(got, p, step))
                    << what << " lost the crossing near (" << p.x << ", " << p.y << ")";
            // The loop above shows that nothing seen was lost. Equal counts add that nothing was
            // reported twice or invented.
            EXPECT_EQ(n, int(seen.size())) << what;
        }
        GPoint out[4];
        // Equal radii and angle 0 let the same shape be passed as a GCircle, so that overload is
        // held to the same sampled count.
        if (a.rx == a.ry && a.angle == 0) {
            const GCircle c(a.pt, a.rx);
            EXPECT_EQ(b.Intersect(c, out), int(seen.size())) << "trial " << trial << " ellipse and circle";
        }
    }
    // At most 49 of the 700 trials may be skipped. This keeps the continue above from quietly
    // hollowing out the test.
    EXPECT_GT(checked, 650);
    EXPECT_GT(crossings, 700) << "most pairs cross";
}

TEST(CurveIntersectTest, EllipseFootPoints)
{
    GPoint out[4];
    const GEllipse e(GPoint(0, 0), 2, 1, 0);
    // More than two normals meet on the major axis only within (4 - 1) / 2 = 1.5 of the centre. At
    // distance 3 just the two axis ends remain.
    ASSERT_EQ(e.FootPoint(GPoint(3, 0), out), 2);
    const std::vector<GPoint> got(out, out + 2);
    EXPECT_TRUE(Contains(got, GPoint(2, 0), 1e-9));
    EXPECT_TRUE(Contains(got, GPoint(-2, 0), 1e-9));

    // With radii differing by only 1e-9 a single foot is expected: the near one at the top, not
    // the far one at the bottom.
    ASSERT_EQ(Ortho::EllipseFootPoint(GEllipse(GPoint(0, 0), 1, 1 + 1e-9, 0), GPoint(0, 5), out), 1);
    ExpectPoint(out[0], 0, 1 + 1e-9, "circle-like ellipse");

    // On the minor axis outside the ellipse the quartic is t^2 (t^2 + c): the feet are the axis ends.
    const int n = e.FootPoint(GPoint(0, 5), out);
    ASSERT_EQ(n, 2);
    const std::vector<GPoint> axis(out, out + n);
    EXPECT_TRUE(Contains(axis, GPoint(0, 1), 1e-9));
    EXPECT_TRUE(Contains(axis, GPoint(0, -1), 1e-9));

    // Random points, many about near-circles (radii differing by 1e-7 to 1e-3 of the
    // radius): every foot lies on the ellipse with its normal through p, and the
    // nearest foot is as near as any of dense samples of the outline.
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> pos(-6, 6), rad(0.5, 3), ang(0, 2 * kPi);
    // Unlike the crossing test, this list has no exact circle, whose centre would have every
    // outline point as a foot.
    const double nearness[] = {1e-7, 1e-6, 1e-5, 1e-4, 1e-3, -1};
    for (int trial = 0; trial < 600; ++trial) {
        const double r = rad(gen), rel = nearness[trial % 6];
        const GEllipse el(GPoint(pos(gen) / 3, pos(gen) / 3), r, rel < 0 ? rad(gen) : r * (1 + rel),
                          ang(gen));
        // Every fifth point is placed within 6 / 60 = 0.1 of the centre, where an elongated
        // ellipse can have more than two feet. As 5 and 6 share no factor, every radius kind gets
        // such points.
        const GPoint p = trial % 5 ? GPoint(pos(gen), pos(gen)) : GPoint(el.pt.x + pos(gen) / 60, el.pt.y);
        const int k = el.FootPoint(p, out);
        ASSERT_GE(k, 1) << "trial " << trial;
        ASSERT_LE(k, 4) << "trial " << trial;
        double best = 1e300;
        for (int i = 0; i < k; ++i) {
            EXPECT_NEAR(Implicit(el, out[i]), 0, 1e-9) << "trial " << trial << " foot " << i;
            // The normal at the foot, the gradient of the implicit equation, is parallel to p - foot.
            const double h = 1e-6;
            // Central differences leave out the division by 2h, because only the gradient's
            // direction matters.
            const double gx =
                Implicit(el, GPoint(out[i].x + h, out[i].y)) - Implicit(el, GPoint(out[i].x - h, out[i].y));
            const double gy =
                Implicit(el, GPoint(out[i].x, out[i].y + h)) - Implicit(el, GPoint(out[i].x, out[i].y - h));
            const double dx = p.x - out[i].x, dy = p.y - out[i].y;
            // The cross product divided by both lengths is the sine of the angle between the
            // normal and p - foot. The 1e-3 floor avoids dividing by almost nothing when p lies on
            // the outline.
            EXPECT_NEAR((gx * dy - gy * dx) / (std::hypot(gx, gy) * std::max(std::hypot(dx, dy), 1e-3)), 0,
                        1e-4)
                << "trial " << trial << " foot " << i;
            best = std::min(best, Ortho::GetDistance(p, out[i]));
        }
        // Callers may take out[0] as the nearest foot without comparing the others.
        EXPECT_DOUBLE_EQ(Ortho::GetDistance(p, out[0]), best) << "trial " << trial << " nearest first";
        double sampled = 1e300;
        for (int s = 0; s < 4000; ++s) {
            GPoint q;
            Ortho::EllipsePoint(el, s * 2 * kPi / 4000, &q);
            sampled = std::min(sampled, Ortho::GetDistance(p, q));
        }
        // The nearest foot cannot be farther than any sample, apart from rounding. The samples may
        // miss it slightly, so the opposite bound is looser.
        EXPECT_LE(best, sampled + 1e-9) << "trial " << trial;
        EXPECT_GE(best, sampled - 1e-4) << "trial " << trial;
    }
}

TEST(EllipseTest, PointsParametersTangents)
{
    const GEllipse e(GPoint(0, 0), 2, 1, 0);
    GPoint p;
    Ortho::EllipsePoint(e, kPi / 2, &p);
    ExpectPoint(p, 0, 1, "point at pi/2");
    double t;
    // Inverse of EllipsePoint: the angle is the parameter t in (rx cos t, ry sin t), which differs
    // from the polar direction except on the axes.
    Ortho::EllipseArcAngle(e, GPoint(-2, 0), &t);
    EXPECT_NEAR(t, kPi, 1e-12);
    const GEllipse turned(GPoint(1, 1), 2, 1, kPi / 2);
    Ortho::EllipsePoint(turned, 0.3, &p);
    Ortho::EllipseArcAngle(turned, p, &t);
    EXPECT_NEAR(t, 0.3, 1e-12) << "parameter of a point round trip";
    // With rx = 0 no parameter can be recovered by dividing by the radii. The point is straight
    // above the centre, so its direction pi/2 is expected.
    Ortho::EllipseArcAngle(GEllipse(GPoint(1, 1), 0, 1, 0), GPoint(1, 3), &t);
    EXPECT_NEAR(t, kPi / 2, 1e-12) << "flat ellipse gives the direction";

    GPoint two[2];
    // Given an angle, Tangent yields the two outline points where the tangent runs in that
    // direction. A horizontal tangent touches at bottom and top, in that order.
    e.Tangent(0.0, two);
    ExpectPoint(two[0], 0, -1, "direction 0 first");
    ExpectPoint(two[1], 0, 1, "direction 0 second");
    e.Tangent(kPi / 2, two);
    ExpectPoint(two[0], -2, 0, "direction pi/2 first");
    ExpectPoint(two[1], 2, 0, "direction pi/2 second");
    // Slope 1 requires x = -4y, and x^2/4 + y^2 = 1 then gives y = +-sqrt(0.2), about 0.447.
    e.Tangent(kPi / 4, two);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(Implicit(e, two[i]), 0, 1e-12) << "diagonal tangent point " << i;
        // The tangent direction at (x, y) is (-y/b^2, x/a^2) up to scale.
        EXPECT_NEAR(-two[i].y / 1.0 - two[i].x / 4.0, 0, 1e-12) << "slope 1 at point " << i;
    }

    ASSERT_TRUE(e.Tangent(GPoint(4, 0), two));
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(Implicit(e, two[i]), 0, 1e-12) << "tangent point from outside " << i;
        EXPECT_NEAR(two[i].x, 1, 1e-12) << "polar line x = a^2 / 4";
    }
    // The 9s are markers that would reveal a write when no tangent exists.
    GPoint untouched[2] = {GPoint(9, 9), GPoint(9, 9)};
    EXPECT_FALSE(e.Tangent(GPoint(0.5, 0), untouched));
    ExpectPoint(untouched[0], 9, 9, "inside writes nothing");

    GRect r;
    // A GRect stays parallel to the coordinate axes, so the quarter turn swaps the half extents to
    // 1 and 2.
    Ortho::EllipseRect(GEllipse(GPoint(0, 0), 2, 1, kPi / 2), &r);
    ExpectPoint(r.p0, -1, -2, "turned rect p0");
    ExpectPoint(r.p1, 1, 2, "turned rect p1");
    // A GRectangle turns with the ellipse, so width and height remain the full axes 4 and 2. The
    // local corner (-2, -1) turns to (1, -2), and adding the centre (1, 1) gives (2, -1).
    GRectangle box;
    turned.GetArea(&box);
    ExpectPoint(box.pt, 2, -1, "turned box corner");
    EXPECT_DOUBLE_EQ(box.width, 4);
    EXPECT_DOUBLE_EQ(box.height, 2);

    EXPECT_TRUE(e.Contains(GPoint(2, 0))) << "outline counts";
    EXPECT_TRUE(e.Contains(GPoint(1, 0.5)));
    // 1.9^2/4 + 0.5^2 = 1.1525, which exceeds 1. The point above gives 0.5.
    EXPECT_FALSE(e.Contains(GPoint(1.9, 0.5)));
    // An ellipse with a zero radius contains nothing, not even its own centre.
    EXPECT_FALSE(GEllipse(GPoint(0, 0), 0, 1, 0).Contains(GPoint(0, 0)));
    EXPECT_NEAR(e.Distance(GPoint(0, 3)), 2, 1e-12);
    EXPECT_NEAR(e.Distance(GPoint(5, 0)), 3, 1e-12);
    // With ry = 0 the expected 5 is the distance from (3, 4) to the centre.
    EXPECT_NEAR(Ortho::GetDistance(GEllipse(GPoint(0, 0), 2, 0, 0), GPoint(3, 4)), 5, 1e-12);
}

TEST(EllipseTest, InscribedAndFittedEllipses)
{
    // The unit square's inscribed ellipse is the circle of radius 1/2.
    const GPoint sq[3] = {GPoint(0, 0), GPoint(1, 0), GPoint(1, 1)};
    GEllipse out;
    // The input is three consecutive corners. The fourth is implied as first + third - second,
    // here (0, 1).
    ASSERT_TRUE(Ortho::Parallelogram(sq, &out));
    ExpectPoint(out.pt, 0.5, 0.5, "square centre");
    EXPECT_NEAR(out.rx, 0.5, 1e-12);
    EXPECT_NEAR(out.ry, 0.5, 1e-12);
    // A sheared parallelogram: the ellipse touches every side at its midpoint.
    const GPoint par[3] = {GPoint(0, 0), GPoint(4, 0), GPoint(6, 2)};
    ASSERT_TRUE(Ortho::Parallelogram(par, &out));
    // The implied corner is (0, 0) + (6, 2) - (4, 0) = (2, 2), which fixes the last two midpoints.
    const GPoint mids[4] = {GPoint(2, 0), GPoint(5, 1), GPoint(4, 2), GPoint(1, 1)};
    for (const GPoint& m : mids)
        EXPECT_NEAR(Implicit(out, m), 0, 1e-9) << "midpoint (" << m.x << ", " << m.y << ")";
    // Corners on one line enclose no area, so no ellipse can be inscribed.
    const GPoint flat[3] = {GPoint(0, 0), GPoint(1, 1), GPoint(2, 2)};
    EXPECT_FALSE(Ortho::Parallelogram(flat, &out));

    const GEllipse truth(GPoint(3, -2), 4, 1.5, 0.7);
    GPoint five[5];
    // Parameters 0.3 to 5.1 stay below a full turn, so the five points are distinct and spread
    // round the outline.
    for (int i = 0; i < 5; ++i)
        Ortho::EllipsePoint(truth, 0.3 + i * 1.2, &five[i]);
    ASSERT_TRUE(Ortho::Ellipse5P(five, &out));
    ExpectPoint(out.pt, 3, -2, "five point centre", 1e-8);
    // The outline is compared rather than radii and angle, since swapping the radii and turning by
    // pi/2 describes the same ellipse.
    for (double s = 0; s < 6; s += 0.5) {
        GPoint q;
        Ortho::EllipsePoint(truth, s, &q);
        EXPECT_NEAR(Implicit(out, q), 0, 1e-8) << "fitted ellipse through parameter " << s;
    }
    // All five satisfy xy = 1. Five such points determine the conic, so there is no ellipse to
    // find.
    const GPoint hyper[5] = {GPoint(1, 1), GPoint(2, 0.5), GPoint(4, 0.25), GPoint(-1, -1), GPoint(-2, -0.5)};
    EXPECT_FALSE(Ortho::Ellipse5P(hyper, &out)) << "points of a hyperbola";
}

TEST(EllipseTest, ArcsAndDirections)
{
    GEllipseArc a(GPoint(0, 0), 2, 1, 0, 0, kPi / 2);
    GPoint s, e;
    a.GetPoints(&s, &e);
    ExpectPoint(s, 2, 0, "start");
    ExpectPoint(e, 0, 1, "end");
    EXPECT_TRUE(a.PtInArc(GPoint(2, 0)));
    EXPECT_TRUE(a.PtInArc(GPoint(0, 1)));
    EXPECT_FALSE(a.PtInArc(GPoint(-2, 0)));
    EXPECT_TRUE(a.AngleInArc(0.5));
    EXPECT_FALSE(a.AngleInArc(2.0));
    // The sweep starts at parameter 1, yet the point at parameter pi and any other must count as
    // on the arc.
    EXPECT_TRUE(GEllipseArc(GPoint(0, 0), 2, 1, 0, 1, 2 * kPi).PtInArc(GPoint(-2, 0))) << "full turn";

    GRect r;
    // The arc runs from (1.414, -0.707) to (-1.414, 0.707). Its end gives the smallest x and its
    // start the smallest y, while parameters 0 and pi/2 inside the sweep extend the box to x = 2
    // and y = 1.
    GEllipseArc(GPoint(0, 0), 2, 1, 0, -kPi / 4, kPi).GetArea(&r);
    GPoint p0, p1;
    GEllipseArc(GPoint(0, 0), 2, 1, 0, -kPi / 4, kPi).GetPoints(&p0, &p1);
    ExpectPoint(r.p0, p1.x, p0.y, "arc area p0");
    ExpectPoint(r.p1, 2, 1, "arc area reaches both axis ends");
    GRectangle box;
    // This box is expressed in the ellipse's own directions, so the quarter arc spans 2 by 1 from
    // the centre despite the turn.
    GEllipseArc(GPoint(1, 1), 2, 1, kPi / 2, 0, kPi / 2).GetArea(&box);
    ExpectPoint(box.pt, 1, 1, "turned arc box corner");
    EXPECT_NEAR(box.width, 2, 1e-12);
    EXPECT_NEAR(box.height, 1, 1e-12);

    GEllipseArc c = a;
    // The old end becomes the start and the sweep changes sign, so the same points are run through
    // backwards.
    c.ChangeDirection();
    EXPECT_DOUBLE_EQ(c.startAngle, kPi / 2);
    EXPECT_DOUBLE_EQ(c.centerAngle, -kPi / 2);

    const GEllipseArc fromArc(GArc(GPoint(1, 2), 3, 0.5, 1));
    EXPECT_EQ(fromArc.rx, 3);
    EXPECT_EQ(fromArc.startAngle, 0.5);
    EXPECT_EQ(GEllipse(GCircle(GPoint(1, 2), 3)).ry, 3);

    // The arc between two directions runs between the points where the rays meet the ellipse.
    const GEllipse el(GPoint(1, 1), 3, 1, 0.4);
    // The two angles are directions measured from the ellipse's own axis, hence the added 0.4
    // below. They are not parameters: direction 0.3 corresponds to atan(3 * tan(0.3)), about
    // 0.748.
    const GEllipseArc between = Ortho::GetEllipseArc(el, 0.3, 2.0);
    between.GetPoints(&s, &e);
    EXPECT_NEAR(Implicit(el, s), 0, 1e-12);
    EXPECT_NEAR(Ortho::GetAngle(el.pt, s), 0.3 + 0.4, 1e-12) << "start on the ray";
    EXPECT_NEAR(Ortho::GetAngle(el.pt, e), 2.0 + 0.4, 1e-12) << "end on the ray";
}

TEST(EllipseTest, AffineTransformation)
{
    struct Case
    {
        const char* name;
        GEllipse e;
        GMatrix2d m;
        double rx, ry, angle;
    };
    const Case cases[] = {
        {"circle stretched", GEllipse(GPoint(0, 0), 1, 1, 0), GMatrix2d().Scale(2, 1), 2, 1, 0},
        {"ellipse made a circle", GEllipse(GPoint(0, 0), 2, 1, 0), GMatrix2d().Scale(1, 2), 2, 2, 0},
        {"uniform scale", GEllipse(GPoint(0, 0), 2, 1, 0.3), GMatrix2d().Scale(2, 2), 4, 2, 0.3},
        {"turned", GEllipse(GPoint(1, 0), 2, 1, 0), GMatrix2d().Rotate(kPi / 2), 2, 1, kPi / 2},
    };
    for (const Case& c : cases) {
        GEllipse t = c.e;
        t.TransformedBy(c.m);
        EXPECT_NEAR(t.rx, c.rx, 1e-9) << c.name;
        EXPECT_NEAR(t.ry, c.ry, 1e-9) << c.name;
        // The 1e-12 nudge keeps an angle just below zero from wrapping to almost 2 * pi and
        // failing against 0.
        EXPECT_NEAR(Ortho::Round2Pai(t.angle + 1e-12), Ortho::Round2Pai(c.angle + 1e-12), 1e-9) << c.name;
    }

    // General affine maps, shears with equal row lengths among them: the image
    // of every point of the ellipse lies on the transformed ellipse.
    const GMatrix2d maps[] = {GMatrix2d(1, 0, 0.6, 0.8, 1, 2), GMatrix2d(2, 1, -0.5, 1.5, -3, 0),
                              GMatrix2d().Scale(3, 1).Rotate(0.7), GMatrix2d(1, 0.2, 0.3, -1, 0, 0)};
    const GEllipse base(GPoint(1, -1), 2, 0.7, 0.5);
    for (size_t k = 0; k < sizeof(maps) / sizeof(maps[0]); ++k) {
        GEllipse t = base;
        t.TransformedBy(maps[k]);
        for (double s = 0; s < 6.2; s += 0.4) {
            GPoint q;
            Ortho::EllipsePoint(base, s, &q);
            // Testing mapped points makes the check independent of which axis the result stores as
            // rx.
            EXPECT_NEAR(Implicit(t, maps[k].Transform(q)), 0, 1e-9) << "map " << k << " parameter " << s;
        }
    }

    GEllipseArc arc(GPoint(0, 0), 2, 1, 0, 0, kPi / 2);
    // Negating y sends the end (0, 1) to (0, -1) and keeps the start, so the sweep becomes -pi/2.
    // EndAngle then reports the wrapped value 3 * pi / 2.
    arc.TransformedBy(GMatrix2d().Scale(1, -1));
    EXPECT_NEAR(arc.startAngle, 0, 1e-12) << "mirrored start";
    EXPECT_NEAR(arc.centerAngle, -kPi / 2, 1e-12) << "mirrored arc runs clockwise";
    EXPECT_NEAR(arc.EndAngle(), 1.5 * kPi, 1e-12);

    GEllipseArc full(GPoint(0, 0), 2, 1, 0, 0, 2 * kPi);
    // A full turn's start and end coincide, so the two end points alone could not tell it from an
    // empty arc.
    full.TransformedBy(GMatrix2d().Scale(1, -1));
    EXPECT_NEAR(full.centerAngle, -2 * kPi, 1e-12) << "a full turn stays a full turn";

    GEllipse flat(GPoint(0, 0), 2, 1, 0);
    // This matrix sends every point to (5, 5), leaving no radius. The ellipse must stay wholly as
    // it was, centre included.
    flat.TransformedBy(GMatrix2d(0, 0, 0, 0, 5, 5));
    EXPECT_EQ(flat.rx, 2) << "a vanishing image leaves the ellipse";
    EXPECT_EQ(flat.pt.x, 0);
}
