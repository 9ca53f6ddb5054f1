#pragma once
// View items: a 3D Lumen view or a 2D Easel view inside a host view widget.

#include <QPoint>
#include <QSize>
#include <QtGlobal>

class QEvent;
class QObject;
class QPainter;
class QWidget;
class Lumen;
class Easel;
class Vista;
class VistaDocItem;
class VistaViewItem_Data;
class VistaGeneralViewItem_Data;

class VistaViewItem
{
public:
    VistaViewItem();
    // Leaves its document item; destroys its Lumen view.
    virtual ~VistaViewItem();
    VistaViewItem(const VistaViewItem&) = delete;
    VistaViewItem& operator=(const VistaViewItem&) = delete;

    virtual void OnDraw(Lumen* view);
    virtual void OnRenderScene(Lumen* view);
    virtual int onMessage(Lumen* view, QEvent* event, qintptr* result);
    virtual void OnPaintB(Lumen* view, QPainter& painter);
    virtual void onLButtonDown(unsigned int flags, QPoint point);
    virtual void onMouseMove(unsigned int flags, QPoint point);
    virtual void onLButtonUp(unsigned int flags, QPoint point);
    virtual bool onMouseWheel(unsigned int flags, short delta, QPoint screenPoint);
    virtual void onLButtonDblClk(unsigned int flags, QPoint point);
    virtual void onRButtonDown(unsigned int flags, QPoint point);
    virtual void onRButtonUp(unsigned int flags, QPoint point);

    // view: the host's view widget.
    void Init(Vista* app, QWidget* view);
    // Creates the Lumen window as a child of the host view and wires this item into it.
    void OnCreate();
    // The same wiring without a window: the Lumen view renders offscreen at size
    // (GetGLView().RenderOffscreen()). Needs no host view and no display.
    bool OnCreateOffscreen(const QSize& size);
    // Attaches to the application's first document item whose document is doc.
    void OnInitialUpdate(QObject* doc);

    Vista* GetApp() const;
    VistaDocItem* GetDocItem() const;
    Lumen& GetGLView() const;
    QWidget* GetMFCView() const;
    void UpdateView();
    void OnActivateView(int activate, QWidget* activated, QWidget* deactivated);

private:
    friend class VistaDocItem;
    VistaViewItem_Data* d;
};

class VistaGeneralViewItem
{
public:
    VistaGeneralViewItem();
    virtual ~VistaGeneralViewItem();
    VistaGeneralViewItem(const VistaGeneralViewItem&) = delete;
    VistaGeneralViewItem& operator=(const VistaGeneralViewItem&) = delete;

    virtual void OnPaintA(Easel* view, QPainter& painter);
    virtual void OnPaintB(Easel* view, QPainter& painter);
    virtual int onMessage(Easel* view, QEvent* event, qintptr* result);

    void Init(Vista* app, QWidget* view);
    void OnCreate();
    void OnInitialUpdate(QObject* doc);

    Vista* GetApp() const;
    VistaDocItem* GetDocItem() const;
    Easel& GetEasel() const;
    QWidget* GetMFCView() const;
    void UpdateView();
    void InvalidateView();
    void OnActivateView(int activate, QWidget* activated, QWidget* deactivated);

private:
    friend class VistaDocItem;
    VistaGeneralViewItem_Data* d;
};
