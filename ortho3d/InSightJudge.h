#pragma once
// Tests of points, segments and boxes against a viewing pyramid, and clipping
// of segments to it.

#include "GLine3d.h"

struct PerspectiveParam
{
    double fovy = 45.0;  // vertical field of view, degrees
    double aspect = 1.0; // width / height
    double zNear = 0.01;
    double zFar = 10.0;
};

class InSightJudge
{
public:
    InSightJudge();
    // Copies hold a state record of their own.
    InSightJudge(const InSightJudge& o);
    InSightJudge& operator=(const InSightJudge& o);
    ~InSightJudge();

    void SetPerspectiveParam(const PerspectiveParam& p);
    // v[0] eye, v[1] target, v[2] up direction.
    void SetEyeVectors(const GPoint3d* v);

    bool IsIn(const GPoint3d& p) const;
    // May accept a segment that passes beside the pyramid, never rejects a visible one.
    bool IsIn(const GLine3d& line) const;
    // May accept a box outside the pyramid, never rejects one that reaches into it.
    bool IsIn(const GArea3d& box) const;
    // 0 nothing visible, 1 unchanged, 2 clipped in place.
    int Clipping(GLine3d& line) const;

private:
    struct State;
    State* state_;
};
