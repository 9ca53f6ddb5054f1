#pragma once
// Camera gestures of a map view: a left-button drag orbits about a model point, turns the
// camera about its eye or pans; the wheel zooms towards a point. The owner of the view
// supplies the points (the point under the cursor, the model point, the scene's extent); all
// camera arithmetic is here.

#include <QPoint>

#include <chrono>

#include "Ortho.h"

class Lumen;

class LumenNavigator
{
public:
    // Rotation per pixel of an orbit or turn, in radians.
    static constexpr double kTurnPerPixel = 0.001;
    // Share of the cursor's move that a pan with Shift follows.
    static constexpr double kSlowPan = 0.2;
    // The closest a wheel zoom comes to its point, in near distances.
    static constexpr double kZoomStop = 10.0;

    // A left press at pt; anchor is the point under the cursor, which a pan keeps there. A pan
    // never takes the eye lower than kZoomStop near distances above floorZ (the ground).
    void Press(const QPoint& pt, const GPoint3d& anchor, double floorZ = -1e100);
    // A mouse move with the platform's key flags (left 0x1, right 0x2, Shift 0x4, Control 0x8).
    // Only while dragging with the left button: with Control and an orbit centre it orbits about
    // that point (Shift locks to the stronger direction), with the right button it turns the
    // camera (3D), otherwise it pans. Returns true when the camera moved.
    bool Move(Lumen& view, unsigned int flags, const QPoint& pt, const GPoint3d* orbitCentre);
    void Release();
    bool IsDragging() const { return dragging_; }

    // A click: press and release within kClickSlop pixels and kClickTime, no drag begun and no
    // other button pressed meanwhile. Ask before Release with the release point.
    static constexpr double kClickSlop = 3.0;
    static constexpr int kClickTimeMs = 400;
    bool IsClick(const QPoint& releasePoint) const;
    // Another button went down: this press is no click any more.
    void CancelClick() { clickable_ = false; }
    const GPoint3d& Anchor() const { return anchor_; }

    // The point under the window point pt of the last repaint (3D): the picked depth when
    // something was drawn there; else the point of the pick ray at height groundZ; else, when
    // the ray does not meet that height near the scene (within 1.5 times the
    // distance to its farthest corner), the point of the ray nearest
    // to the centre of extent.
    static GPoint3d PointUnderCursor(Lumen& view, const QPoint& pt, double groundZ, const GArea3d& extent);

    // Whether the repaint drew something at the picked point (it lies before the far plane).
    static bool IsDrawn(const Lumen& view, const GPoint3d& picked);

    // One wheel step of `amount` (1 a notch in, negative out) towards p under the screen point
    // (sx, sy), as Lumen::ZoomInOut, but a step in ends at least kZoomStop near distances in
    // front of p and above its height: the zoom never passes through what it zooms to.
    static void ZoomTowards(Lumen& view, int sx, int sy, const GPoint3d& p, double amount);

    // Home position 4 fitted to a scene: straight down onto the centre of extent with +y up,
    // high enough that the whole extent and a margin (a share of its size) fit the window.
    static void ViewAbove(Lumen& view, const GArea3d& extent, double margin = 0.05);

    // The compass angle: the view direction's heading, measured from +y towards +x; when the
    // view looks straight down or up, the heading of the camera's up direction.
    static double CompassAngle(const Lumen& view);

private:
    void Pan(Lumen& view, unsigned int flags, double dx, double dy);

    QPoint last_;
    GPoint3d anchor_;
    double floor_ = -1e100;
    bool dragging_ = false;
    QPoint press_;
    std::chrono::steady_clock::time_point pressTime_;
    bool clickable_ = false;
};
