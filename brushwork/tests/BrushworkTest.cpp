/*
 * Tests the drawing context, its text and its overlay shapes in two ways. One group draws while a
 * GLRecorder exists and compares the recorded calls and primitives, so the recorder has to be made
 * before the drawing it is to catch. The BrushworkRender cases draw into a 64 x 64 headless
 * framebuffer and look at pixels. Text and image cases first ask for the Qt application, which
 * fonts need. Expected numbers are worked out from the 200 x 100 View, the framebuffer size or the
 * viewport set on the recorder.
 */
#include "Brushwork.h"

#include "Ortho.h"
#include "VelkoraTestSupport.h"

#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

const GPoint3d O(0, 0, 0), X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
const QRect View(0, 0, 200, 100);

// Alpha comes first, and the braces rely on the member order alpha, red, green, blue. An alpha of
// 102 shows up in the traces below as 102 / 255 = 0.4.
BrushworkColorData argb(int a, int r, int g, int b)
{
    return {static_cast<unsigned char>(a), static_cast<unsigned char>(r), static_cast<unsigned char>(g),
            static_cast<unsigned char>(b)};
}

// Pixels of img that are close to colour c.
int countNear(const QImage& img, const QColor& c, int tolerance = 40)
{
    // Red, green and blue must each lie within the tolerance, its bound included; alpha is not
    // looked at. With 40, a white target takes in greys down to 215.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance &&
                std::abs(p.blue() - c.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// Goes to OpenGL directly, past the entry table, so a real context must be current. Depth is
// cleared along with colour so that, where depth testing is on, an earlier drawing cannot hide the
// next.
void clearTo(float r, float g, float b)
{
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

} // namespace

TEST(Brushwork, InitialState)
{
    BrushworkDC* none = nullptr;
    const Brushwork draw(none, View);
    EXPECT_EQ(draw.GetDC(), nullptr);
    EXPECT_EQ(draw.GetRect(), View);
    EXPECT_EQ(draw.GetFrontPolygonMode(), Brushwork::ModeLine);
    EXPECT_EQ(draw.GetBackPolygonMode(), Brushwork::ModeLine);
    EXPECT_EQ(draw.GetPointSize(), 1.0f);
    EXPECT_EQ(draw.GetLineWidth(), 1.0f);
    EXPECT_EQ(draw.GetColor().alpha, 255);
    // Channels cannot be negative, so a sum of 0 proves that all three are 0: the starting colour
    // is opaque black.
    EXPECT_EQ(draw.GetColor().red + draw.GetColor().green + draw.GetColor().blue, 0);
}

// Compares whole traces as text, so an added, missing or reordered call fails. Point size, line
// width and polygon modes come before Begin because OpenGL rejects them between Begin and End. The
// single triangles send the polygon modes, while the strips and the polygon do not.
TEST(Brushwork, PrimitiveCallSequences)
{
    const GPoint3d strip[4] = {O, X, Y, Z};
    const GPoint3d normals[2] = {Z, X};
    struct Case
    {
        const char* name;
        std::function<void(Brushwork&)> draw;
        const char* trace;
    };
    // The six-argument triangle takes point and normal in turn: O with Z, X with Y, Y with X. A
    // null point array still sends line width and colour around an empty Begin/End pair; a null
    // colour array sends neither colours nor vertices.
    const Case cases[] = {
        {"point",
         [](Brushwork& d) {
             d.SetPointSize(4);
             d.DrawPoint(X);
         },
         "PointSize 4; Begin GL_POINTS; Color4d 1 0 0 0.4; Vertex3d 1 0 0; End"},
        {"line",
         [](Brushwork& d) {
             d.SetLineWidth(2.5f);
             d.DrawLine(O, Y);
         },
         "LineWidth 2.5; Begin GL_LINES; Color4d 1 0 0 0.4; Vertex3d 0 0 0; Vertex3d 0 1 0; End"},
        {"triangle", [](Brushwork& d) { d.DrawTriangle(O, X, Y); },
         "PolygonMode GL_FRONT GL_LINE; PolygonMode GL_BACK GL_LINE; LineWidth 1; "
         "Begin GL_TRIANGLES; Color4d 1 0 0 0.4; Vertex3d 0 0 0; Vertex3d 1 0 0; Vertex3d 0 1 0; End"},
        {"triangle with normals", [](Brushwork& d) { d.DrawTriangle(O, Z, X, Y, Y, X); },
         "PolygonMode GL_FRONT GL_LINE; PolygonMode GL_BACK GL_LINE; LineWidth 1; "
         "Begin GL_TRIANGLES; Color4d 1 0 0 0.4; Normal3d 0 0 1; Vertex3d 0 0 0; "
         "Normal3d 0 1 0; Vertex3d 1 0 0; Normal3d 1 0 0; Vertex3d 0 1 0; End"},
        {"strip", [&](Brushwork& d) { d.DrawTriangle(strip, 3); },
         "LineWidth 1; Begin GL_TRIANGLE_STRIP; Color4d 1 0 0 0.4; Vertex3d 0 0 0; "
         "Vertex3d 1 0 0; Vertex3d 0 1 0; End"},
        {"strip with normals", [&](Brushwork& d) { d.DrawTriangle(strip, normals, 2); },
         "LineWidth 1; Begin GL_TRIANGLE_STRIP; Color4d 1 0 0 0.4; Normal3d 0 0 1; "
         "Vertex3d 0 0 0; Normal3d 1 0 0; Vertex3d 1 0 0; End"},
        {"open polyline", [&](Brushwork& d) { d.DrawPolyLine(strip, 2, false); },
         "LineWidth 1; Begin GL_LINE_STRIP; Color4d 1 0 0 0.4; Vertex3d 0 0 0; Vertex3d 1 0 0; End"},
        {"closed polyline", [&](Brushwork& d) { d.DrawPolyLine(strip, 2, true); },
         "LineWidth 1; Begin GL_LINE_LOOP; Color4d 1 0 0 0.4; Vertex3d 0 0 0; Vertex3d 1 0 0; End"},
        {"polygon", [&](Brushwork& d) { d.DrawPolygon(strip, 3); },
         "LineWidth 1; Begin GL_POLYGON; Color4d 1 0 0 0.4; Vertex3d 0 0 0; Vertex3d 1 0 0; "
         "Vertex3d 0 1 0; End"},
        {"polygon of nothing", [](Brushwork& d) { d.DrawPolygon(nullptr, 3); },
         "LineWidth 1; Begin GL_POLYGON; Color4d 1 0 0 0.4; End"},
        {"coloured triangle, null colours", [&](Brushwork& d) { d.DrawTriangleColor(strip, nullptr, 1); },
         "PolygonMode GL_FRONT GL_LINE; PolygonMode GL_BACK GL_LINE; LineWidth 1; "
         "Begin GL_TRIANGLES; End"},
    };
    for (const Case& c : cases) {
        // A new recorder and context for each case, so that a trace holds the calls of one case
        // and starts from the default widths and modes.
        GLRecorder rec;
        Brushwork draw(nullptr, View);
        draw.SetColor(argb(102, 255, 0, 0));
        c.draw(draw);
        EXPECT_EQ(rec.Trace(), c.trace) << c.name;
    }
}

TEST(Brushwork, TriangleColorHighlightsWithFlagZero)
{
    const GPoint3d pts[3] = {O, X, Y};
    // Red sits in the lowest byte and blue in the third: 0xFF8000 is red 0x00, green 0x80, blue
    // 0xFF.
    const unsigned long colors[3] = {0xFFFFFF, 0x0000FF, 0xFF8000}; // white, red, (0,128,255)
    struct Case
    {
        int flag;
        std::array<double, 3> rgb[3];
    };
    // Flag 0 mixes each colour in equal parts with pure red: red 0 becomes (0 + 255) / 510 = 0.5
    // and green 128 becomes 128 / 510. Flag 1 passes the colours through unchanged.
    const Case cases[] = {
        {0, {{1.0, 0.5, 0.5}, {1.0, 0.0, 0.0}, {0.5, 128 / 510.0, 0.5}}},
        {1, {{1.0, 1.0, 1.0}, {1.0, 0.0, 0.0}, {0.0, 128 / 255.0, 1.0}}},
    };
    for (const Case& c : cases) {
        GLRecorder rec;
        Brushwork draw(nullptr, View);
        // The vertex colours take the place of this black but keep its alpha, 51 / 255 = 0.2.
        draw.SetColor(argb(51, 0, 0, 0));
        draw.DrawTriangleColor(pts, colors, c.flag);
        const auto prims = rec.Primitives();
        // The sizes are asserted, not just expected, because the loop below indexes into both
        // vectors.
        ASSERT_EQ(prims.size(), 1u) << c.flag;
        ASSERT_EQ(prims[0].vertices.size(), 3u) << c.flag;
        EXPECT_EQ(prims[0].colorCalls, 3) << c.flag;
        for (int i = 0; i < 3; ++i) {
            const auto& col = prims[0].vertices[i].color;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(col[k], c.rgb[i][k], 1e-12)
                    << "flag " << c.flag << " vertex " << i << " channel " << k;
            EXPECT_NEAR(col[3], 0.2, 1e-12) << "context alpha, flag " << c.flag;
        }
    }
}

TEST(Brushwork, BoxSendsSixQuadsInFaceOrder)
{
    GLRecorder rec;
    Brushwork draw(nullptr, View);
    draw.SetColor(argb(200, 10, 20, 30));
    draw.DrawArea3dTriangles(GArea3d(0, 0, 0, 2, 3, 4));
    const auto prims = rec.Primitives();
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].mode, static_cast<GLenum>(GL_QUADS));
    // One colour per face inside a single Begin/End, and one polygon mode call each for front and
    // back.
    EXPECT_EQ(rec.Count("Color4ub"), 6u);
    EXPECT_EQ(rec.Count("PolygonMode"), 2u);
    // Corners 0 to 3 go round the base at z = 0, and 4 to 7 lie above them at z = 4.
    const std::array<double, 3> corner[8] = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0},
                                             {0, 0, 4}, {2, 0, 4}, {2, 3, 4}, {0, 3, 4}};
    // Four indices a face: the sides y = 0, x = 2, y = 3 and x = 0, then top and bottom. Each face
    // runs counterclockwise seen from outside, which is why the bottom goes 0, 3, 2, 1 and not 0,
    // 1, 2, 3.
    const int order[24] = {0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7, 4, 5, 6, 7, 0, 3, 2, 1};
    ASSERT_EQ(prims[0].vertices.size(), 24u);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(prims[0].vertices[i].pos, corner[order[i]]) << "vertex " << i;
    EXPECT_NEAR(prims[0].vertices[0].color[3], 200 / 255.0, 1e-12);
}

// A triangle sends the context's polygon modes to OpenGL; a polygon sends none and takes those in
// force. In the recorded primitives 0 and 3 are the polygons, 1 and 2 the triangles.
TEST(Brushwork, PolygonModes)
{
    GLRecorder rec;
    Brushwork draw(nullptr, View);
    const GPoint3d square[4] = {O, X, GPoint3d(1, 1, 0), Y};

    // At the start of a paint a polygon uses whatever mode OpenGL had: nothing is sent.
    draw.DrawPolygon(square, 4);
    EXPECT_EQ(rec.Count("PolygonMode"), 0u);

    draw.SetPolygonMode(static_cast<Brushwork::Face>(3), Brushwork::ModeFill);
    EXPECT_EQ(draw.GetFrontPolygonMode(), Brushwork::ModeLine) << "unknown face ignored";
    EXPECT_EQ(draw.GetBackPolygonMode(), Brushwork::ModeLine) << "unknown face ignored";
    // 7 is no named mode but is not zero, so the back fills while the front stays in line mode, as
    // primitive 1 shows below.
    draw.SetPolygonMode(Brushwork::FaceBack, static_cast<Brushwork::Mode>(7));
    EXPECT_EQ(draw.GetFrontPolygonMode(), Brushwork::ModeLine);
    draw.DrawTriangle(O, X, Y);
    draw.SetPolygonMode(Brushwork::FaceBoth, Brushwork::ModeFill);
    draw.DrawTriangle(O, X, Y);
    // The polygon now draws with the modes the filled triangle left in OpenGL.
    draw.DrawPolygon(square, 4);
    const auto prims = rec.Primitives();
    ASSERT_EQ(prims.size(), 4u);
    EXPECT_EQ(prims[1].frontMode, static_cast<GLenum>(GL_LINE));
    EXPECT_EQ(prims[1].backMode, static_cast<GLenum>(GL_FILL)) << "any non-zero mode fills";
    EXPECT_EQ(prims[2].frontMode, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(prims[3].mode, static_cast<GLenum>(GL_POLYGON));
    EXPECT_EQ(prims[3].frontMode, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(prims[3].backMode, static_cast<GLenum>(GL_FILL));
}

TEST(GLPointExchange, PixelsAndNormalisedCoordinates)
{
    const GLPointExchange ex(QRect(0, 0, 200, 100));
    struct Case
    {
        QPoint pixel;
        double nx, ny;
    };
    // Pixel (200, 100) lies one past the rectangle's last row and column, yet maps to exactly (1,
    // -1), since the edges used are left + width and top + height.
    const Case cases[] = {{{100, 50}, 0, 0}, {{0, 0}, -1, 1}, {{200, 100}, 1, -1}, {{150, 75}, 0.5, -0.5}};
    for (const Case& c : cases) {
        GPoint n;
        ex.FormToNormal(c.pixel, &n);
        EXPECT_DOUBLE_EQ(n.x, c.nx) << c.pixel.x() << "," << c.pixel.y();
        EXPECT_DOUBLE_EQ(n.y, c.ny) << c.pixel.x() << "," << c.pixel.y();
        QPoint back;
        ex.NormalToForm(n, &back);
        EXPECT_EQ(back, c.pixel) << c.pixel.x() << "," << c.pixel.y();
    }
    // By default the rectangle is the current viewport.
    GLRecorder rec;
    // The viewport has to be set before the constructor runs, which reads it once; the conversion
    // uses the stored values, hence the single GetIntegerv.
    rec.SetViewport(0, 0, 40, 20);
    const GLPointExchange fromGL;
    GPoint n;
    fromGL.FormToNormal(QPoint(0, 0), &n);
    EXPECT_DOUBLE_EQ(n.x, -1);
    EXPECT_DOUBLE_EQ(n.y, 1);
    EXPECT_EQ(rec.Count("GetIntegerv"), 1u);
}

TEST(GLRect, FillsThenFramesUnderAnIdentityProjection)
{
    GLRecorder rec;
    Brushwork draw(nullptr, View);
    GLRect r;
    r.SetFaceColor(argb(255, 0, 255, 0));
    r.SetGridColor(argb(255, 0, 0, 255));
    r.SetLineWidth(3);
    r.Draw(draw, GPoint(-0.5, -0.5), GPoint(0.5, 0.25), 0.2);
    const auto names = rec.Names();
    // Guards the begin() + 3 below: three calls set up the projection and one undoes it, so fewer
    // than four cannot be right.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"MatrixMode", "PushMatrix", "LoadIdentity"}));
    EXPECT_EQ(names.back(), "PopMatrix");
    const auto prims = rec.Primitives();
    ASSERT_EQ(prims.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(prims[i].mode, static_cast<GLenum>(GL_TRIANGLES)) << i;
        EXPECT_EQ(prims[i].frontMode, static_cast<GLenum>(GL_FILL)) << i;
        EXPECT_EQ(prims[i].backMode, static_cast<GLenum>(GL_FILL)) << i;
        EXPECT_EQ(prims[i].vertices[0].color, (std::array<double, 4>{0, 1, 0, 1})) << i;
        EXPECT_DOUBLE_EQ(prims[i].vertices[0].pos[2], 0.2) << i;
    }
    // Primitives 0 and 1 are the two halves of the face at z = 0.2. This loop is the frame, 0.01
    // nearer at 0.19, and its vertex 2 is the corner given as p2.
    EXPECT_EQ(prims[2].mode, static_cast<GLenum>(GL_LINE_LOOP));
    EXPECT_EQ(prims[2].lineWidth, 3.0);
    ASSERT_EQ(prims[2].vertices.size(), 4u);
    EXPECT_EQ(prims[2].vertices[0].color, (std::array<double, 4>{0, 0, 1, 1}));
    EXPECT_DOUBLE_EQ(prims[2].vertices[0].pos[2], 0.19);
    EXPECT_EQ(prims[2].vertices[2].pos[0], 0.5);
    EXPECT_EQ(prims[2].vertices[2].pos[1], 0.25);
    EXPECT_EQ(draw.GetFrontPolygonMode(), Brushwork::ModeFill) << "the context keeps fill";
    EXPECT_EQ(draw.GetLineWidth(), 3.0f);
}

// ------------------------------------------------------------------------------------------
// Text: needs a QGuiApplication for fonts.

class BrushworkText : public ::testing::Test
{
protected:
    // A failed assertion in SetUp skips the test body, so no font is touched without the
    // application.
    void SetUp() override { ASSERT_NE(VelkoraTestGuiApp(), nullptr); }
};

TEST_F(BrushworkText, DefaultFontCoversJapanese)
{
    const BrushworkDC dc;
    EXPECT_EQ(dc.Font().pixelSize(), 16);
    const QFontMetrics fm(dc.Font());
    // U+767D is 白, one of the two characters that StringDrawsGlyphPixels draws. On failure the
    // message names the family really in use.
    EXPECT_TRUE(fm.inFont(QChar(0x767D))) << QFontInfo(dc.Font()).family().toStdString();
}

TEST_F(BrushworkText, LinesStackUpwardsOneListPerCharacter)
{
    BrushworkDC dc;
    const int lineHeight = dc.TextExtent(L"AB").height();
    ASSERT_GT(lineHeight, 0);
    // Three spellings of the same two lines: blank pieces in the middle or at the ends are
    // dropped, so five characters in two lines come out each time.
    for (const wchar_t* text : {L"AB\nCDE", L"AB\n\nCDE", L"\nAB\nCDE\n"}) {
        GLRecorder rec;
        Brushwork draw(&dc, View);
        draw.SetColor(argb(255, 0, 255, 0));
        draw.DrawString(GPoint3d(-0.5, -0.25, 0.1), text);
        const auto names = rec.Names();
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
                  (std::vector<std::string>{"MatrixMode", "PushMatrix", "LoadIdentity"}));
        EXPECT_EQ(names.back(), "PopMatrix");
        EXPECT_EQ(rec.Count("NewList"), 5u) << "one list per character";
        EXPECT_EQ(rec.Count("Bitmap"), 5u);
        EXPECT_EQ(rec.Count("CallList"), 5u);
        // Lists are made and freed as one range per line, hence two deletions for five lists.
        EXPECT_EQ(rec.Count("DeleteLists"), 2u);
        std::vector<GLRecordedCall> raster, gen;
        for (const auto& c : rec.Calls()) {
            if (c.name == "RasterPos3d")
                raster.push_back(c);
            if (c.name == "GenLists")
                gen.push_back(c);
        }
        ASSERT_EQ(raster.size(), 2u);
        ASSERT_EQ(gen.size(), 2u);
        // The argument of GenLists is the number of characters in the line: 3 for CDE, then 2 for
        // AB.
        EXPECT_EQ(gen[0].args[0], 3) << "the last line comes first";
        EXPECT_EQ(gen[1].args[0], 2);
        EXPECT_EQ(raster[0].args, (std::vector<double>{-0.5, -0.25, 0.1}));
        // One line height further up, turned from pixels into units: 2 units span the view's 100
        // pixels, so a line height of 20 would give 0.4.
        EXPECT_DOUBLE_EQ(raster[1].args[1], -0.25 + lineHeight * 2.0 / View.height());
    }
}

TEST_F(BrushworkText, NothingWithoutTextOrDevice)
{
    BrushworkDC dc;
    GLRecorder rec;
    Brushwork withDc(&dc, View);
    // Neither this call nor the one without a device may reach OpenGL, not even to push the
    // projection matrix.
    withDc.DrawString(O, L"");
    Brushwork noDc(nullptr, View);
    noDc.DrawString(O, L"text");
    EXPECT_TRUE(rec.Calls().empty());
}

TEST_F(BrushworkText, LongLinesGoOutInPiecesOf255)
{
    BrushworkDC dc;
    GLRecorder rec;
    Brushwork draw(&dc, View);
    // 600 characters split at MaxListChars into 255 + 255 + 90. The raster position is set once,
    // since each glyph's bitmap moves it on and the next piece carries on from there.
    draw.DrawString(O, std::wstring(600, L'x'));
    std::vector<double> ranges;
    for (const auto& c : rec.Calls())
        if (c.name == "GenLists")
            ranges.push_back(c.args[0]);
    EXPECT_EQ(ranges, (std::vector<double>{255, 255, 90}));
    EXPECT_EQ(rec.Count("RasterPos3d"), 1u);
    EXPECT_EQ(rec.Count("CallList"), 600u);
}

TEST_F(BrushworkText, LabelBoxFitsTheTextLines)
{
    BrushworkDC dc;
    const QSize ab = dc.TextExtent(L"AB");
    const QSize cde = dc.TextExtent(L"CDE");
    GLRecorder rec;
    Brushwork draw(&dc, View);
    GLRectString label;
    label.SetFaceColor(argb(255, 255, 255, 255));
    label.SetGridColor(argb(255, 0, 0, 255));
    label.SetStringColor(argb(255, 255, 0, 0));
    label.SetLineWidth(2);
    label.Draw(draw, GPoint3d(-0.5, -0.5, 0.3), L"AB\nCDE");

    // The widest line sets the width, while the heights of the lines add up; 0.025 is the label's
    // margin in both directions.
    const double w = std::max(ab.width(), cde.width()) * 2.0 / View.width() + 0.025;
    const double h = (ab.height() + cde.height()) * 2.0 / View.height() + 0.025;
    const auto prims = rec.Primitives();
    ASSERT_EQ(prims.size(), 3u);
    EXPECT_EQ(prims[0].frontMode, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(prims[0].vertices[0].color, (std::array<double, 4>{1, 1, 1, 1}));
    const auto& frame = prims[2];
    ASSERT_EQ(frame.mode, static_cast<GLenum>(GL_LINE_LOOP));
    ASSERT_EQ(frame.vertices.size(), 4u);
    EXPECT_DOUBLE_EQ(frame.vertices[2].pos[0], -0.5 + w);
    EXPECT_DOUBLE_EQ(frame.vertices[2].pos[1], -0.5 + h);
    EXPECT_DOUBLE_EQ(frame.vertices[2].pos[2], 0.29);
    EXPECT_EQ(frame.lineWidth, 2.0);

    std::vector<std::vector<double>> raster;
    for (const auto& c : rec.Calls())
        if (c.name == "RasterPos3d")
            raster.push_back(c.args);
    // The text starts at pos + (0.0125, 0.02) and z - 0.01, so -0.5 becomes -0.4875 and -0.48, and
    // 0.3 becomes 0.29. Entry 0 is the lower line, CDE.
    ASSERT_EQ(raster.size(), 2u);
    EXPECT_DOUBLE_EQ(raster[0][0], -0.4875);
    EXPECT_DOUBLE_EQ(raster[0][1], -0.48);
    EXPECT_DOUBLE_EQ(raster[0][2], 0.29);
    // One push comes from the label and one, nested inside it, from DrawString; both have to be
    // undone.
    EXPECT_EQ(rec.Count("PushMatrix"), 2u);
    EXPECT_EQ(rec.Count("PopMatrix"), 2u);
    EXPECT_EQ(draw.GetColor().red, 255) << "the context keeps the text colour";
    EXPECT_EQ(draw.GetColor().blue, 0);
    EXPECT_EQ(draw.GetLineWidth(), 2.0f);
}

TEST_F(BrushworkText, SetFontIsUndoneByTheContext)
{
    BrushworkDC dc;
    const QFont original = dc.Font();
    {
        // The context's life ends with the inner block, and its destructor puts back the font the
        // device had before the first SetFont, not the one in between.
        Brushwork draw(&dc, View);
        draw.SetFont(L"DejaVu Sans Mono", 24);
        EXPECT_EQ(dc.Font().pixelSize(), 24);
        EXPECT_TRUE(dc.Font().fixedPitch());
        // The sign of the height is dropped: -30 selects 30 pixels.
        draw.SetFont(L"DejaVu Sans Mono", -30);
        EXPECT_EQ(dc.Font().pixelSize(), 30);
    }
    EXPECT_EQ(dc.Font(), original);
}

// ------------------------------------------------------------------------------------------
// Rendering with the real GL into a headless framebuffer.

class BrushworkRender : public ::testing::Test
{
protected:
    // The application comes before the context, and clearing comes last because it needs that
    // context current. GoogleTest makes a new fixture for each test, so each draws into a
    // framebuffer of its own, cleared to black.
    void SetUp() override
    {
        ASSERT_NE(VelkoraTestGuiApp(), nullptr);
        gl = std::make_unique<HeadlessGL>(64, 64);
        ASSERT_TRUE(gl->IsValid()) << gl->Error();
        clearTo(0, 0, 0);
    }
    std::unique_ptr<HeadlessGL> gl;
};

TEST_F(BrushworkRender, FilledTriangleCoversPixelsOutlineDoesNot)
{
    struct Case
    {
        const char* name;
        bool fill;
        bool centreCovered;
    };
    for (const Case c : {Case{"outline", false, false}, Case{"filled", true, true}}) {
        clearTo(0, 0, 0);
        Brushwork draw(nullptr, QRect(0, 0, 64, 64));
        draw.SetColor(argb(255, 255, 255, 255));
        if (c.fill)
            draw.SetPolygonMode(Brushwork::FaceBoth, Brushwork::ModeFill);
        // In pixels the triangle is about 51 wide and 51 high: filled it covers roughly 1300
        // pixels, as an outline somewhat over 150. The limits 600, 250 and 50 leave wide room for
        // differences in rasterisation.
        draw.DrawTriangle(GPoint3d(-0.8, -0.8, 0), GPoint3d(0.8, -0.8, 0), GPoint3d(0, 0.8, 0));
        const QImage img = gl->Image();
        const int lit = countNear(img, Qt::white);
        // Pixel (32, 40) lies well inside the triangle and away from its edges, so it tells a
        // filled triangle from an outline.
        EXPECT_EQ(img.pixelColor(32, 40) == QColor(Qt::white), c.centreCovered) << c.name;
        if (c.fill) {
            EXPECT_GT(lit, 600) << c.name;
        } else {
            EXPECT_LT(lit, 250) << c.name;
        }
        EXPECT_GT(lit, 50) << c.name << ": the edges are drawn";
    }
}

TEST_F(BrushworkRender, RectFillsFaceAndFrame)
{
    Brushwork draw(nullptr, QRect(0, 0, 64, 64));
    GLRect r;
    r.SetFaceColor(argb(255, 0, 255, 0));
    r.SetGridColor(argb(255, 255, 0, 0));
    // The square covers 32 x 32 = 1024 pixels and its border about 4 x 32 = 128, so the limits of
    // 800 for the face and 100 for the frame leave some slack.
    r.Draw(draw, GPoint(-0.5, -0.5), GPoint(0.5, 0.5), 0);
    const QImage img = gl->Image();
    EXPECT_EQ(img.pixelColor(32, 32), QColor(0, 255, 0)) << "inside";
    EXPECT_EQ(img.pixelColor(4, 4), QColor(0, 0, 0)) << "outside";
    EXPECT_GT(countNear(img, QColor(255, 0, 0), 10), 100) << "frame";
    EXPECT_GT(countNear(img, QColor(0, 255, 0), 10), 800) << "face";
}

TEST_F(BrushworkRender, StringDrawsGlyphPixels)
{
    BrushworkDC dc;
    Brushwork draw(&dc, QRect(0, 0, 64, 64));
    draw.SetColor(argb(255, 255, 255, 0));
    draw.DrawString(GPoint3d(-0.9, 0.2, 0), L"白線");
    const QImage img = gl->Image();
    const int lit = countNear(img, QColor(255, 255, 0), 10);
    EXPECT_GT(lit, 20);
    // The glyphs start at x = -0.9 (pixel column 3) and sit on the baseline at y = 0.2
    // (pixel row 25.6 from the top), reaching below it by at most the descent.
    const int descent = QFontMetrics(dc.Font()).descent();
    int aboveBaseline = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (img.pixelColor(x, y) != QColor(0, 0, 0)) {
                EXPECT_GE(x, 3) << x << "," << y;
                EXPECT_LE(y, 26 + descent) << x << "," << y;
                aboveBaseline += y < 26;
            }
    // Both characters stand mainly above the baseline, so a string hung below it would fail here.
    EXPECT_GT(aboveBaseline, lit / 2);
    // Setting VELKORA_TEST_DUMP to a file path saves the rendered picture there for a look; the
    // checks do not depend on it.
    if (const char* out = std::getenv("VELKORA_TEST_DUMP"))
        img.save(QString::fromLocal8Bit(out));
}

TEST_F(BrushworkRender, ImageIsDrawnUprightAtPixelSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).filePath("two.png");
    QImage src(16, 16, QImage::Format_ARGB32);
    src.fill(QColor(255, 0, 0));
    // Halves of different colour show whether the image comes out upside down, which a single
    // colour could not.
    for (int y = 8; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            src.setPixelColor(x, y, QColor(0, 0, 255)); // bottom half blue
    ASSERT_TRUE(src.save(path));

    GLImage image;
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), 0);
    image.Draw(0, 0); // nothing without an image
    ASSERT_TRUE(image.LoadFile(path.toStdWString().c_str()));
    EXPECT_EQ(image.GetWidth(), 16);
    EXPECT_EQ(image.GetHeight(), 16);
    EXPECT_FALSE(image.LoadFile(L"/nonexistent/velkora.png"));
    EXPECT_TRUE(image.IsValid()) << "a missing file keeps the previous image";

    // Lower-left corner at (-0.5, -0.5) = pixel (16, 48): the image covers x 16..31, y 32..47.
    image.Draw(-0.5, -0.5);
    const QImage img = gl->Image();
    // One sample in the middle of each half, clear of the seam where linear filtering blends the
    // two colours. Lighting is on while the image is drawn, so brightness is checked against
    // limits, not exact values.
    const QColor top = img.pixelColor(24, 36);
    const QColor bottom = img.pixelColor(24, 44);
    EXPECT_GT(top.red(), 150) << "top half red";
    EXPECT_LT(top.blue(), 40);
    EXPECT_GT(bottom.blue(), 150) << "bottom half blue";
    EXPECT_LT(bottom.red(), 40);
    EXPECT_EQ(img.pixelColor(12, 40), QColor(0, 0, 0)) << "left of the image";
    EXPECT_EQ(img.pixelColor(36, 40), QColor(0, 0, 0)) << "right of the image";
    EXPECT_EQ(img.pixelColor(24, 28), QColor(0, 0, 0)) << "above the image";
    // Starts as true so that the check fails if the query writes nothing.
    GLboolean texturing = GL_TRUE;
    glGetBooleanv(GL_TEXTURE_2D, &texturing);
    EXPECT_FALSE(texturing);

    // Twice as wide keeps the aspect.
    clearTo(0, 0, 0);
    // The natural width is 16 / 32 = 0.5 units, so a width of 1.0 doubles both sides and the image
    // covers x 16..47 and y 16..47. Column 40, sampled below, lies outside the image at its
    // natural size.
    image.Draw(-0.5, -0.5, 1.0);
    const QImage wide = gl->Image();
    EXPECT_GT(wide.pixelColor(40, 20).red(), 150);
    EXPECT_GT(wide.pixelColor(40, 44).blue(), 150);
}

TEST(GLImage, UploadsBgraWithTheImageAlpha)
{
    ASSERT_NE(VelkoraTestGuiApp(), nullptr);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("one.png");
    QImage src(4, 2, QImage::Format_ARGB32);
    // A colour given without alpha is opaque, so the 128 found in the upload can come from
    // SetAlpha alone.
    src.fill(QColor(1, 2, 3));
    ASSERT_TRUE(src.save(path));
    GLImage image;
    ASSERT_TRUE(image.LoadFile(path.toStdWString().c_str()));
    image.SetAlpha(128);
    GLRecorder rec;
    // Gives Draw a viewport of known size: its half, 50 x 50, turns the image's 4 x 2 pixels into
    // 0.08 x 0.04 units.
    rec.SetViewport(0, 0, 100, 100);
    image.Draw(0, 0);
    const std::vector<double> tex = {GL_TEXTURE_2D, 0, GL_RGBA, 4, 2, 0, GL_BGRA, GL_UNSIGNED_BYTE};
    const GLRecordedCall* upload = nullptr;
    for (const auto& c : rec.Calls())
        if (c.name == "TexImage2D")
            upload = &c;
    ASSERT_NE(upload, nullptr) << rec.Trace();
    EXPECT_EQ(upload->args, tex);
    // Every pixel goes up as B, G, R with the image's alpha in place of the file's.
    ASSERT_EQ(upload->pixels.size(), 4u * 2u * 4u);
    for (std::size_t i = 0; i < upload->pixels.size(); i += 4) {
        const std::vector<unsigned char> px(upload->pixels.begin() + i, upload->pixels.begin() + i + 4);
        // The word 0x80010203 lies in memory as the bytes 3, 2, 1, 128 on a little-endian machine.
        EXPECT_EQ(px, (std::vector<unsigned char>{3, 2, 1, 128})) << "pixel " << i / 4;
    }
    EXPECT_EQ(rec.Count("DrawArrays"), 1u);
    // Unbalanced counts would leave a matrix on the stack, or an array switched on that points
    // into a finished call.
    EXPECT_EQ(rec.Count("PushMatrix"), rec.Count("PopMatrix"));
    EXPECT_EQ(rec.Count("EnableClientState"), rec.Count("DisableClientState"));
}
