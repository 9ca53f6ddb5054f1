#include <Sketch.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(QColor(0, 0, 0));
    return img;
}

} // namespace

// A circle blends its colour by alpha over the image and leaves pixels outside it alone.
TEST(Sketch, FilledCircleBlendsWithAlpha)
{
    QImage img = blank(40, 40);
    {
        QPainter p(&img);
        Sketch s(p);
        s.SetFillColor(255, 255, 255, 120);
        s.FillCircle(GPoint(20, 20), 10);
    }
    const QColor in = img.pixelColor(20, 20);
    EXPECT_NEAR(in.red(), 120, 2);
    EXPECT_NEAR(in.green(), 120, 2);
    EXPECT_EQ(img.pixelColor(20, 5), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(31, 20), QColor(0, 0, 0));
}

// The polygon is drawn through matrix then base: a triangle pointing up, rotated by pi about
// its apex's base centre, points down.
TEST(Sketch, PolygonUnderTransform)
{
    struct Case
    {
        const char* name;
        double angle;
        QPoint filled;
        QPoint empty;
    } cases[] = {
        {"no turn", 0.0, QPoint(20, 10), QPoint(20, 30)},
        {"half turn", M_PI, QPoint(20, 30), QPoint(20, 10)},
    };
    for (const Case& c : cases) {
        QImage img = blank(40, 40);
        {
            QPainter p(&img);
            GMatrix2d m;
            m.MoveTo(-20, -20).Rotate(c.angle).MoveTo(20, 20);
            Sketch s(p, GMatrix2d(), m);
            s.SetFillColor(255, 0, 0, 255);
            s.BeginPolygon(false);
            s.MoveTo(GPoint(20, 4));
            s.LineTo(GPoint(12, 20));
            s.LineTo(GPoint(28, 20));
            EXPECT_EQ(s.GetPolygonCount(), 3) << c.name;
            s.FillPolygon();
            EXPECT_EQ(s.GetPolygonCount(), 0) << c.name;
        }
        EXPECT_EQ(img.pixelColor(c.filled), QColor(255, 0, 0)) << c.name;
        EXPECT_EQ(img.pixelColor(c.empty), QColor(0, 0, 0)) << c.name;
    }
}

// The base matrix applies after the drawing matrix.
TEST(Sketch, BaseMatrixAppliesLast)
{
    QImage img = blank(40, 40);
    {
        QPainter p(&img);
        GMatrix2d base;
        base.MoveTo(20, 0);
        GMatrix2d m;
        m.Scale(2, 2);
        Sketch s(p, base, m);
        s.SetFillColor(0, 255, 0, 255);
        s.FillCircle(GPoint(5, 10), 3); // centre (10, 20) scaled, then moved to (30, 20)
    }
    EXPECT_EQ(img.pixelColor(30, 20), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(10, 20), QColor(0, 0, 0));
}
