#pragma once
// The 2D view: a child widget with paint passes, message hooks, user data and commands, and a
// page shown at a zoom, with rulers, scroll bars and mouse, pen and touch input.
//
// Page and window: the page is a rectangle of page units (0, 0) … (width, height), y down.
// A page point p shows at window point (p − scroll position) × zoom + view rectangle's corner,
// where the view rectangle is the window without the rulers and the scroll bars. Without a page
// (the default) the view is a plain white window whose passes draw in window pixels, zoom 1.
//
// Input, in this order: the message hooks (events, then the active command's onMessage); then
// the active command's handlers; without a command the mouse event. What nobody takes does the
// view's own navigation on a page: Control + wheel zooms about the cursor (×2 or ×½ a notch), the
// wheel scrolls (Shift: sideways), the middle button drags the page, two fingers pinch and pan.
// Without a page an unhandled wheel goes on to the parent widget.
// A pen and a single finger act as the left button.

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QTransform>

#include "EaselEvents.h"

class QWidget;
class EaselCommand;
class Easel_Data;

// The kind of pointer whose input is being handled.
enum class EaselPointerType
{
    Mouse,
    Pen,
    Touch,
};

class Easel
{
public:
    Easel();
    virtual ~Easel();
    Easel(const Easel&) = delete;
    Easel& operator=(const Easel&) = delete;

    // Creates the view as a visible child of parent covering its client area.
    bool Create(QWidget* parent);
    void ChangeViewSize(int w, int h);
    // Next repaint reruns both paint passes.
    void UpdateView();
    // Next repaint reuses the image of the A passes and reruns only the B passes.
    void InvalidateView();
    // Runs one repaint into an image of the view's size (also without a window).
    QImage Render();
    QWidget* PaneWnd() const;
    QWidget* BaseWnd() const;
    QRect FormRect() const;

    // Message hooks, in order of registration (not owned).
    void AddEvent(EaselEvent* event);
    // Paint passes, in order of registration (not owned).
    void AddPaintEvent(EaselPaintEvent* event);
    // Input while no command runs (not owned; null removes it).
    void SetMouseEvent(EaselMouseEvent* event);

    void GroupID(int id);
    int GroupID() const;

    // Keeps an existing entry's value; names are case-sensitive.
    void AddUserData(const wchar_t* name, unsigned long long value);
    unsigned long long GetUserData(const wchar_t* name) const;
    unsigned long long RemoveUserData(const wchar_t* name);

    EaselCommand* GetActiveCommand() const;
    static int GetViewCount();
    static Easel* GetView(int index);

    // ---- page ----
    // Page size in page units; a size with no area removes the page. Shows the whole page.
    void SetPageSize(const QSizeF& size);
    QSizeF GetPageSize() const;
    bool HasPage() const;

    // ---- zoom and scrolling ----
    static constexpr double kMinZoom = 1e-3;
    static constexpr double kMaxZoom = 1e3;
    // Window pixels per page unit.
    double GetZoom() const;
    // Clamped to kMinZoom … kMaxZoom; the page point under `anchor` (window point) stays there.
    void SetZoom(double zoom, const QPointF& anchor);
    void SetZoom(double zoom);           // about the centre of the view rectangle
    void ZoomIn(const QPointF& anchor);  // ×2
    void ZoomOut(const QPointF& anchor); // ×½
    // The page rectangle fills the view rectangle (the page keeps its proportions).
    void ZoomRect(const QRectF& pageRect);
    // The whole page in the view with a small margin.
    void ZoomAll();
    // Back to the zoom and scroll position before the last zoom; false when there is none.
    bool ZoomPrevious();
    // The page point at the top-left corner of the view rectangle. With a page it is kept so that
    // the page does not leave the view; a page smaller than the view is centred.
    QPointF GetScrollPos() const;
    void ScrollTo(const QPointF& pagePoint);
    void ScrollBy(double dx, double dy); // window pixels

    QPointF WindowToPage(const QPointF& point) const;
    QPointF PageToWindow(const QPointF& point) const;
    // Page units to window pixels, for a painter of the paint passes.
    QTransform PageTransform() const;
    // The window area that shows the page: without the rulers and the scroll bars.
    QRect ViewRect() const;

    // ---- rulers ----
    static constexpr int kRulerSize = 20;
    // Rulers along the top and the left edge, in page units (off by default).
    void ShowRulers(bool show);
    bool IsRulersShown() const;

    // ---- input ----
    // The pointer of the input being handled, and its pressure (0 … 1; mouse: 1 while pressed).
    EaselPointerType GetPointerType() const;
    double GetPressure() const;

private:
    friend class Easel_Data;
    friend class EaselWidget;
    friend struct EaselCommandTraits;
    Easel_Data* d;
};
