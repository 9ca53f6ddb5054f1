// A 2D view hosted by the framework: page, zoom and the view's own commands through a
// general view item.

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include "VistaTestUtil.h"

namespace {

// Draws a blue square over page units (40, 20) … (60, 40) and counts its passes and wheels.
class PageItem : public VistaGeneralViewItem
{
public:
    int passesA = 0;
    int wheels = 0;
    void OnPaintA(Easel* view, QPainter& p) override
    {
        ++passesA;
        p.setTransform(view->PageTransform());
        p.fillRect(QRectF(40, 20, 20, 20), Qt::blue);
    }
    int onMessage(Easel*, QEvent* e, qintptr*) override
    {
        wheels += e->type() == QEvent::Wheel;
        return 0;
    }
};

} // namespace

TEST(VistaEasel, HostsAPagedViewWithItsCommands)
{
    if (!HasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    TestApp();
    Vista app;
    QObject document;
    VistaDocItem doc;
    doc.Init(&app, &document);
    QWidget host;
    host.resize(300, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    PageItem item;
    item.Init(&app, &host);
    item.OnCreate();
    item.OnInitialUpdate(&document);
    Easel& easel = item.GetEasel();
    ASSERT_NE(easel.PaneWnd(), nullptr);
    easel.SetPageSize(QSizeF(100, 60));

    const QImage first = easel.PaneWnd()->grab().toImage();
    EXPECT_EQ(first.pixelColor(easel.PageToWindow(QPointF(50, 30)).toPoint()), QColor(Qt::blue));
    EXPECT_EQ(first.pixelColor(easel.PageToWindow(QPointF(10, 10)).toPoint()), QColor(Qt::white));

    // The host resizes its view: the page is fitted again (16 pixels of desk on each side).
    EXPECT_DOUBLE_EQ(easel.GetZoom(), (300 - 32) / 100.0);
    host.resize(600, 400);
    easel.ChangeViewSize(600, 400);
    EXPECT_DOUBLE_EQ(easel.GetZoom(), (600 - 32) / 100.0);
    EXPECT_EQ(easel.PageToWindow(QPointF(50, 30)).toPoint(), QPoint(300, 200));

    // The item's hook sees the wheel first; Control + wheel then zooms and reruns its A pass.
    item.passesA = 0;
    const double fitted = easel.GetZoom();
    QWheelEvent wheel(QPointF(300, 200), QPointF(easel.PaneWnd()->mapToGlobal(QPoint(300, 200))), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(easel.PaneWnd(), &wheel);
    EXPECT_EQ(item.wheels, 1);
    EXPECT_DOUBLE_EQ(easel.GetZoom(), fitted * 2);
    easel.PaneWnd()->grab();
    EXPECT_EQ(item.passesA, 1);

    // The view's zoom command runs in the framework's group and works on the hosted view.
    EaselZoomCommand zoom(EaselZoomCommand::Mode::Out);
    ASSERT_TRUE(zoom.Run(5, easel.GroupID(), false, false));
    EXPECT_EQ(easel.GetActiveCommand(), &zoom);
    QTest::mouseClick(easel.PaneWnd(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_DOUBLE_EQ(easel.GetZoom(), fitted);
    zoom.Exit(false);
    EXPECT_EQ(easel.GetActiveCommand(), nullptr);
}
