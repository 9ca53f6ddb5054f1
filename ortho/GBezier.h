#pragma once
// Points along a cubic Bezier segment, and a natural cubic spline through
// equally spaced samples.

#include "GPoint.h"

class GBezierPoint
{
public:
    GBezierPoint() = default;
    GBezierPoint(const GPoint* p, int count) { Begin(p, count); }
    GBezierPoint(const GBezierPoint&) = default;
    GBezierPoint& operator=(const GBezierPoint&) = default;

    // Starts a curve from the control points p[0..3]; count is raised to 4.
    void Begin(const GPoint* p, int count);
    // Writes the next point; returns the steps still to come, 0 with the end point.
    int GetPoint(GPoint* out);

private:
    int count_ = 0;
    int left_ = 0;
    double step_ = 0.0;
    double t_ = 0.0;
    double c_[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    double ends_[4] = {0, 0, 0, 0};
};

class GSimpleSpline
{
public:
    GSimpleSpline() = default;
    // Copies hold arrays of their own.
    GSimpleSpline(const GSimpleSpline& o);
    GSimpleSpline& operator=(const GSimpleSpline& o);
    ~GSimpleSpline() { clear(); }

    // Samples y[0..count-1] at x = 0, 1, ...
    void init(const double* y, int count);
    // Value at x; beyond the ends the first or last polynomial goes on. With one
    // sample the spline is that constant, with none it is 0.
    double culc(double x) const;
    void clear();
    int Count() const { return n_; }

private:
    int n_ = 0;
    double* a_ = nullptr;
    double* b_ = nullptr;
    double* c_ = nullptr;
    double* d_ = nullptr;
};
