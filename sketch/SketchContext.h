#pragma once

#include <GMatrix2d.h>
#include <GPoint.h>

#include <vector>

class QPainter;

// Colour of a fill: red, green, blue and alpha bytes.
struct SketchColor
{
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    unsigned char alpha = 255;
};

// Draws on a painter in a coordinate system given by two transforms: a point p is drawn at
// p × matrix × base (row vectors, as GMatrix2d). The painter's own state is saved by the
// constructor and restored by the destructor.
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

private:
    void apply();

    QPainter& m_painter;
    GMatrix2d m_base;
    GMatrix2d m_matrix;
    SketchColor m_fill;
    std::vector<GPoint> m_polygon;
    bool m_closed = false;
};
