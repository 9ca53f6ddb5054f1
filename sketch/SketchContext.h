#pragma once

#include <GMatrix2d.h>
#include <GPoint.h>

#include <string>
#include <vector>

#include "SketchAttr.h"

class QImage;
class QPainter;

// Horizontal and vertical placement of a string about its anchor point (one of each).
enum SketchTextAlign : unsigned
{
    SKETCH_TEXT_LEFT = 0x0,
    SKETCH_TEXT_CENTER = 0x1,
    SKETCH_TEXT_RIGHT = 0x2,
    SKETCH_TEXT_TOP = 0x0,
    SKETCH_TEXT_MIDDLE = 0x10,
    SKETCH_TEXT_BASELINE = 0x20,
    SKETCH_TEXT_BOTTOM = 0x40,
};

// Draws on a painter in a coordinate system given by two transforms: a point p is drawn at
// p × matrix × base (row vectors, as GMatrix2d). The painter's own state is saved by the
// constructor and restored by the destructor.
//
// Two kinds of drawing:
// - fills in one colour without an outline (SetFillColor; FillCircle, FillPolygon), as the
//   compass uses them;
// - shapes outlined with the current pen and filled with the current brush (SetPen, SetBrush,
//   or entries of pen and brush tables by number): lines, polylines, polygons, circles,
//   ellipses, arcs. Angles are radians counter-clockwise from +X in drawing coordinates.
// Strings and images are placed through the transform as well; strings stay upright.
// Everything is antialiased.
class Sketch
{
public:
    explicit Sketch(QPainter& painter);
    Sketch(QPainter& painter, const GMatrix2d& base, const GMatrix2d& matrix);
    ~Sketch();
    Sketch(const Sketch&) = delete;
    Sketch& operator=(const Sketch&) = delete;

    QPainter& Painter() { return m_painter; }

    void SetBaseMatrix(const GMatrix2d& base);
    void SetMatrix(const GMatrix2d& matrix);
    const GMatrix2d& GetBaseMatrix() const { return m_base; }
    const GMatrix2d& GetMatrix() const { return m_matrix; }
    // The transform from drawing coordinates to painter coordinates.
    GMatrix2d GetTransform() const;

    void SetFillColor(const SketchColor& color) { m_fill = color; }
    void SetFillColor(int red, int green, int blue, int alpha);
    const SketchColor& GetFillColor() const { return m_fill; }

    // A filled circle of radius r about c, in drawing coordinates.
    void FillCircle(const GPoint& c, double r);

    // A polygon built by MoveTo/LineTo; FillPolygon fills it (always closed) and forgets it.
    // `closed` only records whether the outline is meant to be closed; a fill closes it anyway.
    void BeginPolygon(bool closed);
    void MoveTo(const GPoint& p);
    void LineTo(const GPoint& p);
    void FillPolygon();
    int GetPolygonCount() const { return static_cast<int>(m_polygon.size()); }
    // Outlines the MoveTo/LineTo polygon with the current pen (closed when BeginPolygon(true))
    // and forgets it.
    void StrokePolygon();

    // Pen and brush of the outlined shapes (default: a black one-unit solid pen, no brush).
    void SetPen(const SketchPen& pen) { m_pen = pen; }
    const SketchPen& GetPen() const { return m_pen; }
    void SetBrush(const SketchBrush& brush) { m_brush = brush; }
    const SketchBrush& GetBrush() const { return m_brush; }
    // Tables to select from by number (not owned; null drops the table).
    void SetPenTable(const SketchPenTable* table) { m_penTable = table; }
    void SetBrushTable(const SketchBrushTable* table) { m_brushTable = table; }
    // Makes the table's entry current; false (and nothing changes) without a table or entry.
    bool SelectPen(int index);
    bool SelectBrush(int index);

    void DrawLine(const GPoint& a, const GPoint& b);
    void DrawPolyline(const std::vector<GPoint>& points);
    // Closed outline and fill; fewer than three points draw nothing.
    void DrawPolygon(const std::vector<GPoint>& points);
    void DrawRectangle(const GPoint& a, const GPoint& b);
    void DrawCircle(const GPoint& c, double r);
    // An ellipse of half axes rx (along the direction `angle`) and ry.
    void DrawEllipse(const GPoint& c, double rx, double ry, double angle = 0.0);
    void FillEllipse(const GPoint& c, double rx, double ry, double angle = 0.0);
    // Arc of a circle from angle `start` over `sweep` (negative: clockwise); outline only.
    void DrawArc(const GPoint& c, double r, double start, double sweep);
    // Arc of an ellipse (half axes rx, ry, turned by `angle`), parameter from start over sweep.
    void DrawEllipseArc(const GPoint& c, double rx, double ry, double angle, double start, double sweep);
    // Pie: the arc closed through the centre, outlined and filled.
    void DrawPie(const GPoint& c, double r, double start, double sweep);

    // Font of strings: family (empty: the application font), size in device pixels.
    void SetFont(const std::wstring& family, double pixelSize, bool bold = false);
    void SetTextColor(const SketchColor& color) { m_textColor = color; }
    // A string at the transformed anchor point, upright, placed by `align`.
    void DrawString(const std::wstring& text, const GPoint& anchor, unsigned align = SKETCH_TEXT_LEFT);
    // The size of a string in device pixels with the current font.
    GPoint MeasureString(const std::wstring& text) const;

    // The image stretched over the rectangle with corners `topLeft` and `bottomRight` in drawing
    // coordinates (so it turns and mirrors with the transform); `opacity` 0 … 1.
    void DrawImage(const QImage& image, const GPoint& topLeft, const GPoint& bottomRight,
                   double opacity = 1.0);
    // Decodes an image file into 32-bit ARGB pixels; false (and image untouched) when it cannot.
    static bool LoadImage(const std::wstring& path, QImage& image);

private:
    void apply();
    void applyShape(bool fill);
    std::vector<GPoint> arcPoints(const GPoint& c, double rx, double ry, double angle, double start,
                                  double sweep) const;

    QPainter& m_painter;
    GMatrix2d m_base;
    GMatrix2d m_matrix;
    SketchColor m_fill;
    std::vector<GPoint> m_polygon;
    bool m_closed = false;
    SketchPen m_pen;
    SketchBrush m_brush{SketchColor{}, SketchBrushStyle::None};
    const SketchPenTable* m_penTable = nullptr;
    const SketchBrushTable* m_brushTable = nullptr;
    std::wstring m_fontFamily;
    double m_fontSize = 12.0;
    bool m_fontBold = false;
    SketchColor m_textColor;
};
