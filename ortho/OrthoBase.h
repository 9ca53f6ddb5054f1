#pragma once
// Static scalar and geometric helpers of the geometry library.

class GPoint;
class GVector2d;
class GMatrix2d;
class GRect;
class GPoint3d;
class GVector3d;
class GRectangle;
class GLine;
class GCircle;
class GArc;
class GEllipse;
class GEllipseArc;
class GPolyline;

class Ortho
{
public:
    // An angle split into degrees, minutes and seconds.
    struct DmsData
    {
        unsigned int negative : 1;
        unsigned int degrees : 15;
        unsigned int : 16;
        unsigned char minutes;
        unsigned char seconds;
        double secondFraction;

        DmsData() : negative(0), degrees(0), minutes(0), seconds(0), secondFraction(0.0) {}
    };

    Ortho() = delete;

    // Tolerances
    static bool IsZero(double v);
    static bool IsNearZero(double v);
    static bool IsNear(double a, double b);
    static int CmpVal(double a, double b);
    static bool IsNearPoint(const GPoint& a, const GPoint& b);
    static bool IsNearPoint3d(const GPoint3d& a, const GPoint3d& b);
    static double GetValueZero();
    static double GetValueNearZero();
    static double SetValueZero(double v);
    static double SetValueNearZero(double v);

    // Invalid marker
    static double InvalidValue() { return 1e100; }
    static bool IsInvalid(double v);
    static GPoint InvalidPoint();
    static bool IsInvalid(const GPoint& p);

    // Rounding
    static int RoundInt(double v);
    static double GRound(double v, int digits, unsigned short mode, int step);
    static double GRound(double v, double unit, unsigned short mode);
    static double add_double(double a, double b);
    static double sub_double(double a, double b);

    // Angle units
    static double RadToDeg(double rad);
    static double DegToRad(double deg);
    static double RadToDms(double rad);
    static double DegToDms(double deg);
    static double DmsToRad(double dms);
    static double DmsToDeg(double dms);
    static DmsData RadToDmsData(double rad);
    static DmsData DegToDmsData(double deg);
    static DmsData DmsToDmsData(double dms);
    static double DmsDataToRad(const DmsData& d);
    static double DmsDataToDeg(const DmsData& d);
    static double DmsDataToDms(const DmsData& d);
    static double RoundDms(double dms, int digits, unsigned short mode, int step);
    static DmsData RoundDmsData(const DmsData& d, int digits, unsigned short mode, int step);

    // Angle normalisation, directions and sweeps
    static double Round360(double deg);
    static double Round2Pai(double rad);
    static double angleIn2Pai(double rad);
    static int Quadrant(double rad);
    static double GetAngle(double x, double y);
    static double GetAngle(const GPoint& v);
    static double GetAngle(const GPoint& from, const GPoint& to);
    static double CenterAngle(double start, double end, bool ccw);
    static bool InsideAngle(double angle, double start, double end, bool ccw);

    // Planar
    static double GetDistance(const GPoint& a, const GPoint& b);
    static double GetSqrDistance(const GPoint& a, const GPoint& b);
    static double DotProduct(const GVector2d& a, const GVector2d& b);
    static double CrossProduct(const GVector2d& a, const GVector2d& b);
    static double DotProduct(const GPoint& a, const GPoint& b);
    static double CrossProduct(const GPoint& a, const GPoint& b);
    static GVector2d GetVector2d(const GPoint& p0, const GPoint& p1);
    static GPoint Traver(const GPoint& p, const GVector2d& v);
    static bool MakeMatrix(const GPoint& from, int fromAxes, const GPoint& to, int toAxes, double scale,
                           double angle, GMatrix2d* out);
    static bool MakeMatrix(const GRect& from, int fromAxes, const GRect& to, int toAxes, GMatrix2d* out);

    // Spatial
    static double GetDistance(const GPoint3d& a, const GPoint3d& b);
    static double GetSqrDistance(const GPoint3d& a, const GPoint3d& b);
    static double DotProduct(const GVector3d& a, const GVector3d& b);
    static GVector3d CrossProduct(const GVector3d& a, const GVector3d& b);
    static double DotProduct(const GPoint3d& a, const GPoint3d& b);
    static GPoint3d CrossProduct(const GPoint3d& a, const GPoint3d& b);
    static GVector3d GetVector3d(const GPoint3d& p0, const GPoint3d& p1);
    static GPoint3d Traver(const GPoint3d& p, const GVector3d& v);

    // Scalar guard: the product or quotient when it is finite, else the old value.
    static double GuardedMul(double v, double f)
    {
        const double r = v * f;
        return (r - r == 0.0) ? r : v;
    }
    static double GuardedDiv(double v, double f)
    {
        const double r = v / f;
        return (r - r == 0.0) ? r : v;
    }

    // Gauss-Jordan inversion of the row-major n x n matrix a (destroyed) into inv;
    // perm is scratch for n integers.
    static bool GjInverse(double* a, double* inv, int* perm, int n);

    // Curves, intersections, clipping and fitting are declared below this line.

    // Point-line functions. The line through p0 and p1 is normalised so that
    // a*x + b*y + c is the signed distance: negative on the left of p0 -> p1.
    static void LineEquation(const GPoint& p0, const GPoint& p1, double* a, double* b, double* c);
    static double GetDist(const GPoint& p0, const GPoint& p1, const GPoint& p);
    static double GetDistance(const GPoint& p0, const GPoint& p1, const GPoint& p);
    static int IsCCW(const GPoint& p0, const GPoint& p1, const GPoint& p);
    static bool FootPoint(const GPoint& p0, const GPoint& p1, const GPoint& p, GPoint* out);
    static bool Intersection(const GPoint& p0, const GPoint& p1, const GPoint& q0, const GPoint& q1,
                             GPoint* out);
    static bool Intersect(const GPoint& p0, const GPoint& p1, const GPoint& q0, const GPoint& q1);
    static bool PtOnLine(const GPoint& p0, const GPoint& p1, const GPoint& p, bool segment);
    static int PtInLine(const GPoint& p0, const GPoint& p1, const GPoint& p);
    // Cohen-Sutherland: 0 inside (out = s), -1 outside (out = s), 1 clipped.
    static int Clipping(const GRect& r, const GLine& s, GLine* out);

    // Circles and arcs
    static double Distance(const GCircle& c, const GPoint& p);
    static bool Tangent(const GCircle& c, const GPoint& p, GPoint* out);
    static int Intersect(const GCircle& c1, const GCircle& c2, GPoint* out);
    static int Intersect(const GCircle& c, const GLine& l, GPoint* out);
    static bool CircleCenter(const GPoint& p1, const GPoint& p2, const GPoint& p3, GPoint* out);
    static int CircleCenter(const GPoint& p1, const GPoint& p2, double r, GPoint* out);
    static bool MakeCircle(const GPoint& p1, const GPoint& p2, const GPoint& p3, GCircle* out);
    static bool MakeCircle(const GPoint& p1, const GPoint& p2, double r, GCircle* out);
    static bool Incircle(const GPoint& p1, const GPoint& p2, const GPoint& p3, GCircle* out);
    static bool PtOnArc(const GArc& a, const GPoint& p);
    static bool MakeArc(const GPoint& start, const GPoint& end, const GPoint& through, GArc* out);
    static bool MakeArcC(const GPoint& start, const GPoint& end, const GPoint& center, GArc* out, bool ccw);
    static bool MakeArcR(const GPoint& start, const GPoint& end, double r, GArc* out, bool ccw);
    static bool MakeArcA(const GPoint& start, const GPoint& end, double sweep, GArc* out);
    // Whether a direction lies on the sweep from start; a full turn holds every direction.
    static bool InsideSweep(double angle, double start, double sweep);

    // Curve intersections (at most 2 points for circles, arcs and lines, 4 with an ellipse).
    static int Intersect(const GArc& a, const GCircle& c, GPoint* out);
    static int Intersect(const GArc& a, const GArc& b, GPoint* out);
    static int Intersect(const GArc& a, const GLine& l, GPoint* out);
    static int Intersect(const GEllipse& e, const GLine& l, GPoint* out);
    static int Intersect(const GEllipse& e1, const GEllipse& e2, GPoint* out);
    static int Intersect(const GEllipse& e, const GCircle& c, GPoint* out);
    static int Intersect(const GEllipse& e, const GArc& a, GPoint* out);
    static int Intersect(const GEllipseArc& a, const GLine& l, GPoint* out);
    static int Intersect(const GEllipseArc& a, const GCircle& c, GPoint* out);
    static int Intersect(const GEllipseArc& a, const GArc& b, GPoint* out);
    static int Intersect(const GEllipseArc& a, const GEllipse& e, GPoint* out);
    static int Intersect(const GEllipseArc& a, const GEllipseArc& b, GPoint* out);
    static int EllipseFootPoint(const GEllipse& e, const GPoint& p, GPoint* out);
    // 0 outside, 1 inside, 2 on the outline.
    static int PtInPolyline(const GPolyline& poly, const GPoint& p);

    // Real roots, in the order found; the result is their count.
    static int QuadraticRoots(double a, double b, double c, double* roots);
    static int CubicRoots(double a, double b, double c, double d, double* roots);
    // Monic quartic x^4 + c3 x^3 + c2 x^2 + c1 x + c0.
    static int QuarticRoots(double c3, double c2, double c1, double c0, double* roots);

    // Ellipses
    static void EllipsePoint(const GEllipse& e, double t, GPoint* out);
    static void EllipseArcAngle(const GEllipse& e, const GPoint& p, double* t);
    static void EllipseTangent(const GEllipse& e, double direction, GPoint* out);
    static bool EllipseTangent(const GEllipse& e, const GPoint& p, GPoint* out);
    static void EllipseRect(const GEllipse& e, GRect* out);
    static double GetDistance(const GEllipse& e, const GPoint& p);
    static bool Parallelogram(const GPoint* corners, GEllipse* out);
    static bool Ellipse5P(const GPoint* points, GEllipse* out);
    static GEllipseArc GetEllipseArc(const GEllipse& e, double a, double b);

    // Cuts with the axis lines Y = v (CutH) and X = v (CutV).
    static int CutH(double v, const GLine& s, GPoint* out);
    static int CutV(double v, const GLine& s, GPoint* out);
    static int CutH(double v, const GCircle& c, GPoint* out);
    static int CutV(double v, const GCircle& c, GPoint* out);
    static int CutH(double v, const GArc& a, GPoint* out);
    static int CutV(double v, const GArc& a, GPoint* out);

    // Clipping by a rectangle: -1 nothing inside, 0 wholly inside (out untouched),
    // n sections written. A circle gives at most 4 sections; an arc or an elliptic
    // arc may give 5 (its gap inside one inside section), so room says how many
    // out can take and at most that many are written.
    static int Clipping(const GRect& r, const GCircle& c, GArc* out);
    static int Clipping(const GRect& r, GArc a, GArc* out, int room = 4);
    static int Clipping(const GRect& r, const GEllipse& e, GEllipseArc* out);
    static int Clipping(const GRect& r, const GEllipseArc& a, GEllipseArc* out, int room = 4);
    // Polyline clipping keeps circular arcs; out receives the clipped polyline.
    // -1 when nothing lies inside (out emptied), 0 wholly inside, 1 clipped.
    static int Clipping(const GRect& r, const GPolyline& p, bool closed, GPolyline& out);

    // Dense solvers on row-major arrays; perm is scratch of n ints.
    static bool GaussJordan(double* a, int* perm, int n, int m);
    static bool Gauss(double* a, double* b, int* perm, int n);
    static bool LuDecomp(double* a, int* perm, int n);
    static bool LuSolve(double* lu, double* b, int* perm, int n);
    static bool LuInverse(double* a, double* inv, int* perm, int n);
};
