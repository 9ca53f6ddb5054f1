#pragma once
// The window of a 3D view (private to the library).

#include <QOpenGLWidget>

#include "LumenPrivate.h"

class LumenWidget;

// Context of the view window: current inside paintGL, made current around picking otherwise.
class LumenWidgetTarget : public LumenTarget
{
public:
    explicit LumenWidgetTarget(LumenWidget* widget) : widget_(widget) {}
    bool MakeCurrent() override;
    void DoneCurrent() override;
    unsigned int DefaultFramebuffer() const override;
    bool inPaint = false;

private:
    LumenWidget* widget_;
};

class LumenWidget : public QOpenGLWidget
{
public:
    LumenWidget(Lumen* view, QWidget* parent);
    ~LumenWidget() override;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void ReleaseGL();
    Lumen* view_;
    bool resizing_ = false;
};
