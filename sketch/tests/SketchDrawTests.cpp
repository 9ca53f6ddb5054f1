/*
 * Tests drawing by painting on small white images and reading single pixels back, and printing by
 * writing PDF files into temporary folders and examining their bytes. Most drawing tests loop over
 * a table of cases, with a new image, painter and Sketch for each case. The painter and Sketch
 * live in an inner block, so that both are finished before the pixels are read. The program
 * supplies its own main, because Qt needs an application object before strings can be drawn.
 */
#include <Sketch.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

QImage Blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(QColor(255, 255, 255));
    return img;
}

// The comparison is exact, so even a faint antialiased fringe counts as painted. Points expected
// to be blank must therefore lie clear of an edge.
bool Painted(const QImage& img, int x, int y) { return img.pixelColor(x, y) != QColor(255, 255, 255); }

// Pixels along row y from x0 to x1 that are not white.
int PaintedInRow(const QImage& img, int y, int x0, int x1)
{
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        n += Painted(img, x, y);
    return n;
}

// The casts keep only the low eight bits, so arguments belong in 0 to 255. Alpha is opaque, which
// lets a pixel inside a shape be compared with the plain colour.
SketchColor Rgb(int r, int g, int b) { return SketchColor{uchar(r), uchar(g), uchar(b), 255}; }

TEST(SketchAttr, TablesNumberTheirEntries)
{
    SketchPenTable pens;
    // A new table already holds a default entry 0, which is why the first pen added below gets
    // number 1.
    ASSERT_EQ(pens.Count(), 1);
    EXPECT_EQ(pens.Get(0)->style, SketchLineStyle::Solid);
    EXPECT_EQ(pens.Get(0)->width, 1.0);
    const int red = pens.Add(SketchPen{Rgb(255, 0, 0), 3.0, SketchLineStyle::Dash, false});
    EXPECT_EQ(red, 1);
    EXPECT_EQ(pens.Get(2), nullptr);
    EXPECT_EQ(pens.Get(-1), nullptr);
    EXPECT_FALSE(pens.Set(5, SketchPen{}));
    SketchBrushTable brushes;
    EXPECT_EQ(brushes.Get(0)->style, SketchBrushStyle::None) << "entry 0 fills nothing";

    // Selecting: a good number takes the entry, a bad one changes nothing.
    QImage img = Blank(10, 10);
    // The Sketch keeps only a pointer to the pen table and a reference to the painter. Both are
    // declared before it and so outlive it.
    QPainter p(&img);
    Sketch s(p);
    EXPECT_FALSE(s.SelectPen(1)) << "no table yet";
    s.SetPenTable(&pens);
    EXPECT_TRUE(s.SelectPen(red));
    EXPECT_EQ(s.GetPen().width, 3.0);
    EXPECT_FALSE(s.SelectPen(9));
    EXPECT_EQ(s.GetPen().width, 3.0);
    // Clear goes back to the single default entry, not to an empty table.
    pens.Clear();
    EXPECT_EQ(pens.Count(), 1);
}

// Lines of each style: the solid one paints its whole length, the broken ones leave gaps,
// None paints nothing; the pen width spreads the line across rows.
TEST(SketchDraw, LineStylesAndWidths)
{
    struct Case
    {
        const char* name;
        SketchLineStyle style;
        double width;
        int minPainted, maxPainted; // of the 61 pixels of row 10 from x = 20 to 80
        bool row13;                 // the line reaches 3 rows below its middle
    } cases[] = {
        {"solid", SketchLineStyle::Solid, 2, 61, 61, false},
        {"dash", SketchLineStyle::Dash, 2, 30, 55, false},
        {"dot", SketchLineStyle::Dot, 2, 15, 45, false},
        {"none", SketchLineStyle::None, 2, 0, 0, false},
        {"wide", SketchLineStyle::Solid, 8, 61, 61, true},
    };
    // Broken styles are checked against a range, so the test does not hang on exact dash lengths.
    // At most 55 of 61 pixels for the dash still demands at least 6 pixels of gap.
    for (const Case& c : cases) {
        QImage img = Blank(100, 20);
        {
            QPainter p(&img);
            Sketch s(p);
            s.SetPen(SketchPen{Rgb(0, 0, 0), c.width, c.style, false});
            s.DrawLine(GPoint(10, 10), GPoint(90, 10));
        }
        const int n = PaintedInRow(img, 10, 20, 80);
        EXPECT_GE(n, c.minPainted) << c.name;
        EXPECT_LE(n, c.maxPainted) << c.name;
        EXPECT_EQ(Painted(img, 50, 13), c.row13) << c.name;
        EXPECT_FALSE(Painted(img, 95, 10)) << c.name << ": flat caps end at the end point";
    }
}

//   (10,10) ------- (50,10)
//      |               |      polyline: three sides, the left one missing;
//   (10,50) ------- (50,50)   polygon: all four and the inside filled
TEST(SketchDraw, PolylineStaysOpenPolygonClosesAndFills)
{
    // The points run from the bottom left round to the top left, so the side missing from an open
    // line is the one from (10,10) back to (10,50).
    const std::vector<GPoint> square = {GPoint(10, 50), GPoint(50, 50), GPoint(50, 10), GPoint(10, 10)};
    // The polyline row has a solid brush yet expects a blank inside, which also checks that an
    // open line ignores the brush.
    struct Case
    {
        const char* name;
        bool polygon;
        SketchBrushStyle brush;
        bool leftSide, inside;
    } cases[] = {
        {"polyline", false, SketchBrushStyle::Solid, false, false},
        {"polygon without brush", true, SketchBrushStyle::None, true, false},
        {"polygon filled", true, SketchBrushStyle::Solid, true, true},
        {"polygon hatched", true, SketchBrushStyle::Cross, true, true},
    };
    for (const Case& c : cases) {
        QImage img = Blank(60, 60);
        {
            QPainter p(&img);
            Sketch s(p);
            s.SetPen(SketchPen{Rgb(0, 0, 255), 2, SketchLineStyle::Solid, false});
            s.SetBrush(SketchBrush{Rgb(0, 200, 0), c.brush});
            if (c.polygon)
                s.DrawPolygon(square);
            else
                s.DrawPolyline(square);
        }
        EXPECT_TRUE(Painted(img, 50, 30)) << c.name << ": right side";
        EXPECT_EQ(Painted(img, 10, 30), c.leftSide) << c.name;
        // A hatch leaves gaps: look at a small block for any fill.
        bool filled = false;
        // One pixel of the pure brush colour in this 8 by 8 block is enough. The block lies far
        // from the pen, which covers only about one unit on either side of the outline.
        for (int y = 25; y < 33; ++y)
            for (int x = 25; x < 33; ++x)
                filled = filled || img.pixelColor(x, y) == QColor(0, 200, 0);
        EXPECT_EQ(filled, c.inside) << c.name;
    }
}

// Angles run counter-clockwise in drawing coordinates: with a y-up transform a quarter arc
// from 0 goes through the upper right on the screen; with the identity (y down) the lower right.
TEST(SketchDraw, ArcsFollowTheDrawingCoordinates)
{
    struct Case
    {
        const char* name;
        bool yUp;
        // The middle of the quarter arc is at 45 degrees: 30 × cos 45° is about 21, hence the
        // offsets of 21 from the centre (50,50).
        QPoint onArc, offArc;
    } cases[] = {
        {"y down", false, QPoint(50 + 21, 50 + 21), QPoint(50 + 21, 50 - 21)},
        {"y up", true, QPoint(50 + 21, 50 - 21), QPoint(50 + 21, 50 + 21)},
    };
    for (const Case& c : cases) {
        QImage img = Blank(100, 100);
        {
            QPainter p(&img);
            // With y up, y becomes 100 − y: the centre stays at 50, while the arc's middle (71,71)
            // lands at (71,29) on the image.
            GMatrix2d base;
            if (c.yUp)
                base.Scale(1, -1).MoveTo(0, 100);
            Sketch s(p, base, GMatrix2d());
            s.SetPen(SketchPen{Rgb(0, 0, 0), 3, SketchLineStyle::Solid, false});
            s.DrawArc(GPoint(50, c.yUp ? 50 : 50), 30, 0.0, kPi / 2);
        }
        EXPECT_TRUE(Painted(img, c.onArc.x(), c.onArc.y())) << c.name;
        EXPECT_FALSE(Painted(img, c.offArc.x(), c.offArc.y())) << c.name;
        EXPECT_FALSE(Painted(img, 20, 50)) << c.name << ": the far side of the circle";
    }
}

// Also shows that the two kinds of drawing keep separate colours: FillEllipse uses the fill
// colour, DrawPie the pen and brush set after it.
TEST(SketchDraw, EllipsesTurnAndPiesClose)
{
    QImage img = Blank(100, 100);
    {
        QPainter p(&img);
        Sketch s(p);
        s.SetFillColor(255, 0, 0, 255);
        // Long axis turned to the vertical.
        s.FillEllipse(GPoint(30, 50), 25, 8, kPi / 2);
        s.SetPen(SketchPen{Rgb(0, 0, 0), 1, SketchLineStyle::Solid, false});
        s.SetBrush(SketchBrush{Rgb(0, 0, 255), SketchBrushStyle::Solid});
        s.DrawPie(GPoint(75, 50), 20, 0.0, kPi / 2); // lower right quarter (y down)
    }
    // Turned by a quarter, the ellipse spans y 25 to 75 and x 22 to 38. The point (48,50) would be
    // inside if the turn were ignored, since the long axis would then reach x = 55.
    EXPECT_EQ(img.pixelColor(30, 30), QColor(255, 0, 0)) << "along the turned long axis";
    EXPECT_FALSE(Painted(img, 48, 50)) << "across it";
    // The point is 7 right of and 7 below the pie's centre, about 9.9 away and so well within
    // radius 20. The next two points are its mirror images in the neighbouring quarters.
    EXPECT_EQ(img.pixelColor(82, 57), QColor(0, 0, 255)) << "inside the pie";
    EXPECT_FALSE(Painted(img, 68, 57)) << "beside the pie";
    EXPECT_FALSE(Painted(img, 82, 43)) << "above the pie";
}

TEST(SketchDraw, StringsStayUprightAndAlign)
{
    struct Case
    {
        const char* name;
        unsigned align;
        bool left, right; // ink left / right of the anchor
    } cases[] = {
        {"left", SKETCH_TEXT_LEFT | SKETCH_TEXT_MIDDLE, false, true},
        {"right", SKETCH_TEXT_RIGHT | SKETCH_TEXT_MIDDLE, true, false},
        {"center", SKETCH_TEXT_CENTER | SKETCH_TEXT_MIDDLE, true, true},
    };
    for (const Case& c : cases) {
        QImage img = Blank(200, 60);
        {
            QPainter p(&img);
            GMatrix2d m;
            m.RotateAt(kPi / 3, 100, 30); // turns the anchor only: it is the centre here
            Sketch s(p, GMatrix2d(), m);
            s.SetFont(L"", 20);
            s.SetTextColor(Rgb(0, 0, 0));
            s.DrawString(L"HHHH", GPoint(100, 30), c.align);
            EXPECT_GT(s.MeasureString(L"HHHH").x, 30) << c.name;
        }
        // Ink in the anchor's own column, x = 100, counts as right of it.
        int leftInk = 0, rightInk = 0, farRows = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                if (Painted(img, x, y)) {
                    (x < 100 ? leftInk : rightInk)++;
                    // Rows 12 to 48 allow 18 on either side of the anchor. A string more than 30
                    // pixels long that started there and followed the 60 degree turn would reach
                    // about 30 × 0.87 = 26 rows away.
                    farRows += y < 12 || y > 48;
                }
        EXPECT_EQ(leftInk > 0, c.left) << c.name;
        EXPECT_EQ(rightInk > 0, c.right) << c.name;
        EXPECT_EQ(farRows, 0) << c.name << ": upright text stays in its rows";
    }
}

TEST(SketchDraw, ImagesStretchOverTheirRectangleAndLoad)
{
    // Four different colours make a swap of rows or columns show up.
    QImage quad(2, 2, QImage::Format_ARGB32);
    quad.setPixelColor(0, 0, QColor(255, 0, 0));
    quad.setPixelColor(1, 0, QColor(0, 255, 0));
    quad.setPixelColor(0, 1, QColor(0, 0, 255));
    quad.setPixelColor(1, 1, QColor(0, 0, 0));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The name is not ASCII, so the path conversion in LoadImage is tested too. PNG is lossless,
    // which keeps the four colours exact.
    const QString file = dir.filePath(QStringLiteral("画像.png"));
    ASSERT_TRUE(quad.save(file));
    QImage loaded;
    ASSERT_TRUE(Sketch::LoadImage(file.toStdWString(), loaded));
    EXPECT_EQ(loaded.format(), QImage::Format_ARGB32);
    EXPECT_FALSE(Sketch::LoadImage((dir.path() + QStringLiteral("/none.png")).toStdWString(), loaded));
    EXPECT_EQ(loaded.size(), QSize(2, 2)) << "a failed load leaves the image as it was";

    QImage img = Blank(60, 60);
    {
        QPainter p(&img);
        Sketch s(p);
        // Corners given bottom-up: the picture is mirrored top to bottom.
        s.DrawImage(loaded, GPoint(10, 50), GPoint(50, 10));
    }
    // Each source pixel covers 20 by 20 units, and the red one is centred at (20,40) because its
    // row starts at y = 50. Sampling slightly outward, at (18,42), gives the pure colour even if
    // the stretch blends neighbours.
    EXPECT_EQ(img.pixelColor(18, 42), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(42, 42), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(18, 18), QColor(0, 0, 255));
    EXPECT_FALSE(Painted(img, 5, 5));
}

TEST(SketchPrint, PdfPagesInMillimetres)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::wstring file = dir.filePath(QStringLiteral("地図.pdf")).toStdWString();
    SketchPageSetup setup;
    setup.widthMm = 100;
    setup.heightMm = 150;
    setup.marginMm = 10;
    setup.title = L"印刷";
    std::vector<GPoint> areas, farCorners;
    const bool ok = SketchPrint::PrintPdf(file, setup, 3, [&](Sketch& s, int page, const GPoint& area) {
        areas.push_back(area);
        // Transforming the area's size gives the far corner of the printable area in printer dots,
        // which checks the scale in the base matrix.
        farCorners.push_back(s.GetTransform().Transform(area));
        s.SetPen(SketchPen{Rgb(0, 0, 0), 0.5, SketchLineStyle::Solid, false});
        s.DrawRectangle(GPoint(0, 0), area);
        s.DrawString(L"page " + std::to_wstring(page + 1), GPoint(5, 5));
        return true;
    });
    ASSERT_TRUE(ok);
    QFile pdf(QString::fromStdWString(file));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The last character class keeps the page tree's "/Type /Pages" out of the count. Latin-1
    // turns each byte into one character, so binary data does not upset the search, but the page
    // objects must stand uncompressed in the file.
    const int pages = static_cast<int>(
        QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(areas.size(), 3u);
    // A width of 100 less two margins of 10 leaves 80, and a height of 150 leaves 130. The
    // tolerance leaves room for rounding in the page layout.
    EXPECT_NEAR(areas[0].x, 80, 0.5);
    EXPECT_NEAR(areas[0].y, 130, 0.5);
    // 80 mm at 300 dots per inch.
    EXPECT_NEAR(farCorners[0].x, 80 / 25.4 * 300, 2);
    EXPECT_NEAR(farCorners[0].y, 130 / 25.4 * 300, 2);
    EXPECT_FALSE(QFile::exists(QString::fromStdWString(file) + QStringLiteral(".part")));
}

TEST(SketchPrint, AStoppedJobLeavesTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("old.pdf"));
    {
        // The block closes the file before PrintPdf gets to replace it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    int calls = 0;
    EXPECT_FALSE(SketchPrint::PrintPdf(file.toStdWString(), SketchPageSetup{}, 3,
                                       [&](Sketch&, int page, const GPoint&) {
                                           ++calls;
                                           return page < 1;
                                       }));
    // Page 0 succeeds and page 1 stops the job, so page 2 is never asked for.
    EXPECT_EQ(calls, 2);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    // The listing proves that the ".part" file was removed as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.pdf")});

    // Two margins of 200 make 400, more than the default width of 210, so the setup is refused
    // before a printer is made.
    SketchPageSetup tooWide;
    tooWide.marginMm = 200;
    EXPECT_FALSE(SketchPrint::PrintPdf(dir.filePath(QStringLiteral("x.pdf")).toStdWString(), tooWide, 1,
                                       [](Sketch&, int, const GPoint&) { return true; }));
    EXPECT_FALSE(SketchPrint::PrintPdf(dir.filePath(QStringLiteral("none/x.pdf")).toStdWString(),
                                       SketchPageSetup{}, 1,
                                       [](Sketch&, int, const GPoint&) { return true; }))
        << "a folder that does not exist";
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display Qt must draw offscreen. The variable has to be set before the application
    // object is built, since that is when the platform plugin is chosen.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
