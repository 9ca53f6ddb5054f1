#pragma once
// Private records of the 2D view.

#include <QImage>
#include <QPointer>
#include <QScrollBar>
#include <QTouchEvent>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include <ViewCommandRegistry.h>

#include "EaselCommand.h"
#include "EaselView.h"

class EaselWidget : public QWidget
{
public:
    EaselWidget(Easel* view, QWidget* parent);
    ~EaselWidget() override;

    QScrollBar* hbar = nullptr;
    QScrollBar* vbar = nullptr;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;

private:
    void touch(QTouchEvent* event);
    Easel* view_;
};

enum class EaselButton
{
    Left,
    Right
};

class Easel_Data
{
public:
    explicit Easel_Data(Easel* v) : view(v) {}
    Easel* view;
    std::vector<EaselEvent*> events;
    std::vector<EaselPaintEvent*> paintEvents;
    int groupId = 0;
    std::map<std::wstring, unsigned long long> userData;
    EaselCommand* activeCommand = nullptr;
    QPointer<EaselWidget> widget;
    QSize size{1, 1};
    QImage content; // result of the A passes
    bool reuseImage = false;
    bool renderPending = false; // UpdateView asked for the A passes and they have not run yet

    EaselMouseEvent* mouseEvent = nullptr;
    QSizeF page;       // no area: no page
    double zoom = 1.0; // window pixels per page unit
    QPointF scroll;    // page point at the view rectangle's top-left corner
    bool rulers = false;
    struct ViewState
    {
        double zoom;
        QPointF scroll;
    };
    std::vector<ViewState> history;
    bool updatingBars = false;
    bool fitted = false; // the whole page is shown and follows resizes

    // Input in progress.
    EaselPointerType pointer = EaselPointerType::Mouse;
    double pressure = 0.0;
    bool penDown = false;
    bool middleDrag = false;
    QPointF middleLast;
    int touchFinger = -1; // the finger acting as the left button
    QPointF fingerLast;   // where it was last
    std::map<int, QPointF> fingers;
    bool pinching = false;
    double pinchDistance = 0; // at the last pinch step
    QPointF pinchCentre;

    QSize WindowSize() const;
    std::vector<EaselCommand*> GroupCommands() const;
    bool Hooks(QEvent* event, qintptr* result);
    void UpdateCursor();

    // Button input from mouse, pen or finger: to the active command, else the mouse event.
    void Press(EaselButton button, unsigned flags, const QPoint& pt);
    void Move(unsigned flags, const QPoint& pt);
    void Release(EaselButton button, unsigned flags, const QPoint& pt, bool click);

    // Scroll limits of one axis; lo > hi means the page is centred.
    void Limits(double pageSize, double span, double* lo, double* hi) const;
    void ClampScroll();
    void Remember();
    void Fit();     // the whole page, without touching the history
    void Changed(); // after a zoom or scroll: scroll bars and a new image
    void UpdateBars();
    void PaintPage(QPainter& painter) const;
    void PaintRulers(QPainter& painter) const;
};

// How the shared command registry reaches the 2D views and their commands.
struct EaselCommandTraits
{
    using View = Easel;
    using Command = EaselCommand;
    static int Group(const Easel* view) { return view->d->groupId; }
    static EaselCommand*& Active(Easel* view) { return view->d->activeCommand; }
    static void RefreshCursor(Easel* view) { view->d->UpdateCursor(); }
    static ViewCommandState& State(EaselCommand* command) { return *command->d; }
    static void Begin(EaselCommand* command) { command->OnBegin(); }
    static void End(EaselCommand* command) { command->OnEnd(); }
    static void Abort(EaselCommand* command) { command->OnAbort(); }
};

using EaselRegistry = ViewCommandRegistry<EaselCommandTraits>;
