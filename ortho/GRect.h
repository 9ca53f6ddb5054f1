#pragma once
// Axis-aligned rectangle and turned rectangle.

#include "GPoint.h"

class GRect
{
public:
    GPoint p0;
    GPoint p1;

    GRect() = default;
    // Stores and orders each axis.
    GRect(double x0, double y0, double x1, double y1) : p0(x0, y0), p1(x1, y1) { Correct(); }
    GRect(const GPoint& a, const GPoint& b) : p0(a), p1(b) { Correct(); }
    GRect(const GRect&) = default;
    GRect& operator=(const GRect&) = default;

    GPoint& P0() { return p0; }
    GPoint& P1() { return p1; }
    const GPoint& P0() const { return p0; }
    const GPoint& P1() const { return p1; }
    GPoint& TopLeft() { return p0; }
    GPoint& BottomRight() { return p1; }
    const GPoint& TopLeft() const { return p0; }
    const GPoint& BottomRight() const { return p1; }

    double Width() const { return p1.x - p0.x; }
    double Height() const { return p1.y - p0.y; }
    GPoint Center() const;
    GRect& Correct();

    bool Contains(double x, double y) const { return p0.x <= x && x <= p1.x && p0.y <= y && y <= p1.y; }
    bool Contains(const GPoint& p) const { return Contains(p.x, p.y); }
    // 0 apart, 1 overlapping (touching counts), 2 r lies inside.
    int Contains(const GRect& r) const;
    // Common rectangle; all zero when there is no overlap of positive area.
    GRect Intersect(const GRect& r) const;

    GRect& Offset(double dx, double dy);
    GRect& Offset(const GPoint& d) { return Offset(d.x, d.y); }
    GRect& Expand(double x, double y);
    GRect& Expand(const GPoint& p) { return Expand(p.x, p.y); }

    // Corners (x0, y0), (x1, y0), (x1, y1), (x0, y1).
    void GetPoints(GPoint* out) const;

    // Ortho::Clipping with this rectangle.
    int Clipping(const GLine& s, GLine* out) const;
    int Clipping(const GCircle& c, GArc* out) const;
    int Clipping(GArc a, GArc* out) const;

    void SetInvalidRect() { p0.x = Ortho::InvalidValue(); }
    bool IsInvalidRect() const { return Ortho::IsInvalid(p0.x); }
};

bool operator==(const GRect& a, const GRect& b);
inline bool operator!=(const GRect& a, const GRect& b) { return !(a == b); }

// Rectangle turned by angle about its first corner.
class GRectangle
{
public:
    GPoint pt;
    double width = 0.0;
    double height = 0.0;
    double angle = 0.0;

    GRectangle() = default;
    GRectangle(const GPoint& p, double w, double h, double a) : pt(p), width(w), height(h), angle(a) {}
    GRectangle(const GRect& r, double a) : pt(r.p0), width(r.Width()), height(r.Height()), angle(a) {}
    GRectangle(const GRectangle&) = default;
    GRectangle& operator=(const GRectangle&) = default;

    GPoint& Pt() { return pt; }
    double& Width() { return width; }
    double& Height() { return height; }
    double& Angle() { return angle; }
    const GPoint& Pt() const { return pt; }
    const double& Width() const { return width; }
    const double& Height() const { return height; }
    const double& Angle() const { return angle; }

    void GetPoints(GPoint* out) const;
    void GetRect(GRect* out) const;
    bool Contains(const GPoint& p) const;
    // Whether some edge keeps a part inside r after clipping.
    bool Intersect(const GRect& r) const;
};
