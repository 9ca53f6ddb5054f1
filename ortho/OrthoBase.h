#pragma once
// Static scalar and geometric helpers of the geometry library.

class GPoint;
class GVector2d;
class GMatrix2d;
class GRect;
class GPoint3d;
class GVector3d;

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
    static bool MakeMatrix(const GPoint& from, int fromAxes, const GPoint& to, int toAxes,
                           double scale, double angle, GMatrix2d* out);
    static bool MakeMatrix(const GRect& from, int fromAxes, const GRect& to, int toAxes,
                           GMatrix2d* out);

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
};
