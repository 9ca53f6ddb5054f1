#pragma once
// The 3D view: a child window rendering through its camera, or the same repaint
// into an offscreen framebuffer.

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "Ortho.h"
#include "LumenEvents.h"

class QWidget;
class LumenCommand;
class Lumen_Data;

class Lumen
{
public:
    // Cursor identifiers.
    enum
    {
        CursorMove = 3000,       // four-way arrows, shown while navigating
        CursorCross = 3001,      // thin crosshair, default of a running command
        CursorZoomAll = 3002,    // crosshair with box and the four zoom labels
        CursorZoomFit = 3003,    // 全
        CursorZoomIn = 3004,     // 拡
        CursorZoomOut = 3005,    // 縮
        CursorZoomPrev = 3006,   // 前
        CursorMagnifyIn = 3007,  // magnifier with plus
        CursorMagnifyOut = 3008, // magnifier with minus
    };

    Lumen();
    virtual ~Lumen();
    Lumen(const Lumen&) = delete;
    Lumen& operator=(const Lumen&) = delete;

    // ---- window and drawing ----
    // Creates the view as a visible child of parent covering its client area.
    bool Create(QWidget* parent);
    // Creates the view without a window: an offscreen OpenGL context (EGL) and a
    // framebuffer of the given size. Needs no display.
    bool CreateOffscreen(const QSize& size);
    // Runs one repaint offscreen and returns the finished image (2D passes applied).
    // Creates the offscreen view on first use; a valid size different from the
    // current one resizes it first. Null image when the view has a window.
    QImage RenderOffscreen(const QSize& size = QSize());
    bool IsOffscreen() const;
    // True once a repaint could use an OpenGL context.
    bool HasGLContext() const;
    // True during the OpenGL passes of a repaint (OnDraw, OnRenderScene): the view's
    // context is current, in the window and offscreen alike.
    bool IsRendering() const;

    void ChangeViewSize(int w, int h);
    // Next repaint renders anew.
    void UpdateView();
    // Next repaint reuses the last rendered image and reruns only the 2D passes.
    void InvalidateView();
    QWidget* PaneWnd() const;
    QWidget* BaseWnd() const;
    QRect FormRect() const;
    // Last rendered OpenGL image (without the 2D passes).
    QImage LastRenderedImage() const;

    void AddDrawEvent(LumenDrawEvent* event);
    void SetMouseEvent(LumenMouseEvent* event);

    void GroupID(int id);
    int GroupID() const;

    // Keeps an existing entry's value; names are case-sensitive.
    void AddUserData(const wchar_t* name, unsigned long long value);
    unsigned long long GetUserData(const wchar_t* name) const;
    unsigned long long RemoveUserData(const wchar_t* name);

    bool IsLButtonDown() const;
    QPoint GetCurPos() const;
    bool IsPanning() const;
    // No navigation until the next left-button release.
    void DisableDragPan();
    void FlightMode(bool on);
    bool FlightMode() const;
    LumenCommand* GetActiveCommand() const;

    // Cursors 3000-3008, drawn once and kept.
    static QCursor LoadCursor(int id);
    // Every live view of the process.
    static int GetViewCount();
    static Lumen* GetView(int index);

    // ---- camera: viewpoints and matrices ----
    void SetHomePosition(int n);
    int GetHomePosition() const;
    void Home();
    const GMatrix3d& getEyeMatrix() const;
    void setEyeMatrix(const GMatrix3d& eye);
    // pts = eye, target, up vector.
    void setEyeMatrix(const GPoint3d pts[3]);
    // out = world eye, world target, world up vector.
    void getEyeVector(GPoint3d out[3]) const;
    void calcUpwardVector(const GPoint3d pts[2], double roll, GPoint3d& up) const;
    // World eye stored at the last repaint.
    void GetEyePosition(GPoint3d& eye) const;
    void getPerspectiveParam(double& fovy, double& aspect, double& zNear, double& zFar) const;
    void setPerspectiveParam(double fovy, double aspect, double zNear, double zFar);
    const GMatrix3d& getModelMatrix() const;

    // ---- camera: navigation ----
    void MoveEyePosition(double dx, double dy, double dz);
    void MoveEyePositionEx(double dx, double dy, double dz);
    void TurnEyeAngle(double yaw, double pitch);
    // (sx, sy) are screen coordinates (client coordinates for a view without window).
    void ZoomInOut(int sx, int sy, const GPoint3d& p, double amount);
    void ZoomInOut(int sx, int sy, double amount);
    void Zoom(int sx, int sy, double step);
    void MoveTo(int x, int y, const GPoint3d& p, double unused);
    void MoveModelPosition(double x, double y, double z);
    void TurnModelAngle(double a, double b);

    // ---- picking (matrices and depth of the last repaint) ----
    bool ToObjectXYZ(int x, int y, GPoint3d& out);
    void ToObjectVector(int x, int y, GPoint3d out[2]);
    bool ToWindowXYZ(const GPoint3d& p, GPoint3d& out);
    void GetMatrix(GMatrix3d& modelview, GMatrix3d& projection, int viewport[4]);
    bool inSight(const GArea3d& box) const;

    // ---- 2D mode ----
    void Set2DMode(bool on);
    bool Is2DMode() const;
    bool ToObjectXY(int x, int y, GPoint& out) const;
    bool MoveEyePosition2d(int dx, int dy);
    bool Zoom2d(int x, int y, double factor);
    bool GetCenter2d(GPoint& center) const;
    bool SetCenter2d(const GPoint& center);
    bool GetViewArea2d(GRect& area) const;
    bool GeneralView2d();
    bool ZoomArea2d(const GRect& area);

private:
    friend class Lumen_Data;
    friend class LumenWidget;
    friend struct LumenCommandTraits;
    Lumen_Data* d;
};
