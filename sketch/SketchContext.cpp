/*
 * Draws shapes, text and images on a QPainter borrowed from the caller, whose state is saved at
 * construction and restored at destruction. Each drawing call that goes ahead sets the transform,
 * pen and brush it needs, so a changed matrix or attribute counts from the next call. Fill calls
 * use the fill colour without an outline through apply; Draw calls for shapes use the selected pen
 * and brush through applyShape. A path gathered with MoveTo and LineTo is used up by FillPolygon
 * or StrokePolygon. Arcs are turned into polylines, and only the anchor of a string is
 * transformed.
 */
#include "SketchContext.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

QColor ToQColor(const SketchColor& c) { return QColor(c.red, c.green, c.blue, c.alpha); }

QTransform ToQTransform(const GMatrix2d& t)
{
    // QTransform uses row vectors too: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
    return QTransform(t.m00, t.m01, t.m10, t.m11, t.m20, t.m21);
}

Qt::PenStyle ToQt(SketchLineStyle s)
{
    switch (s) {
    case SketchLineStyle::None:
        return Qt::NoPen;
    case SketchLineStyle::Solid:
        return Qt::SolidLine;
    case SketchLineStyle::Dash:
        return Qt::DashLine;
    case SketchLineStyle::Dot:
        return Qt::DotLine;
    case SketchLineStyle::DashDot:
        return Qt::DashDotLine;
    case SketchLineStyle::DashDotDot:
        return Qt::DashDotDotLine;
    }
    // Reached only by a number cast to the enum that names no style.
    return Qt::SolidLine;
}

Qt::BrushStyle ToQt(SketchBrushStyle s)
{
    switch (s) {
    case SketchBrushStyle::None:
        return Qt::NoBrush;
    case SketchBrushStyle::Solid:
        return Qt::SolidPattern;
    case SketchBrushStyle::Horizontal:
        return Qt::HorPattern;
    case SketchBrushStyle::Vertical:
        return Qt::VerPattern;
    case SketchBrushStyle::Cross:
        return Qt::CrossPattern;
    // Qt calls the "/" hatch backward and the "\" hatch forward, so this pair is not swapped.
    case SketchBrushStyle::DiagonalUp:
        return Qt::BDiagPattern;
    case SketchBrushStyle::DiagonalDown:
        return Qt::FDiagPattern;
    case SketchBrushStyle::DiagonalCross:
        return Qt::DiagCrossPattern;
    }
    return Qt::NoBrush;
}

QPolygonF ToPolygon(const std::vector<GPoint>& points)
{
    QPolygonF poly;
    poly.reserve(static_cast<int>(points.size()));
    for (const GPoint& p : points)
        poly << QPointF(p.x, p.y);
    return poly;
}

constexpr double kPi = 3.14159265358979323846;

} // namespace

// The painter must outlive this object. Its saved states form a stack, so of two sketches on one
// painter the later one must be destroyed first, or each restores the state of the other.
Sketch::Sketch(QPainter& painter) : m_painter(painter)
{
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.setPen(Qt::NoPen);
}

Sketch::Sketch(QPainter& painter, const GMatrix2d& base, const GMatrix2d& matrix) : Sketch(painter)
{
    m_base = base;
    m_matrix = matrix;
}

Sketch::~Sketch() { m_painter.restore(); }

void Sketch::SetBaseMatrix(const GMatrix2d& base) { m_base = base; }

void Sketch::SetMatrix(const GMatrix2d& matrix) { m_matrix = matrix; }

// With row vectors the left factor acts first: a point goes through m_matrix and then m_base.
GMatrix2d Sketch::GetTransform() const { return m_matrix * m_base; }

void Sketch::SetFillColor(int red, int green, int blue, int alpha)
{
    auto clamp = [](int v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    m_fill.red = clamp(red);
    m_fill.green = clamp(green);
    m_fill.blue = clamp(blue);
    m_fill.alpha = clamp(alpha);
}

// Setup for the Fill calls. setTransform replaces the painter's transform rather than adding to
// it, so one set by the caller has no effect unless it is part of the base matrix.
void Sketch::apply()
{
    m_painter.setTransform(ToQTransform(GetTransform()));
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(QBrush(QColor(m_fill.red, m_fill.green, m_fill.blue, m_fill.alpha)));
}

void Sketch::FillCircle(const GPoint& c, double r)
{
    // Written as a negation so that NaN is refused too, since a comparison with NaN is false.
    if (!(r > 0.0))
        return;
    apply();
    m_painter.drawEllipse(QPointF(c.x, c.y), r, r);
}

void Sketch::BeginPolygon(bool closed)
{
    m_polygon.clear();
    m_closed = closed;
}

// Drops the points gathered so far, so a path holds a single contour; the closed flag from
// BeginPolygon stays.
void Sketch::MoveTo(const GPoint& p)
{
    m_polygon.clear();
    m_polygon.push_back(p);
}

void Sketch::LineTo(const GPoint& p) { m_polygon.push_back(p); }

// Overlapping parts of the path become holes under the odd-even rule. The points are dropped even
// when there are too few to fill, so stroking the same outline afterwards means gathering it
// again.
void Sketch::FillPolygon()
{
    if (m_polygon.size() >= 3) {
        QPolygonF poly;
        poly.reserve(static_cast<int>(m_polygon.size()));
        for (const GPoint& p : m_polygon)
            poly << QPointF(p.x, p.y);
        apply();
        m_painter.drawPolygon(poly, Qt::OddEvenFill);
    }
    m_polygon.clear();
}

void Sketch::StrokePolygon()
{
    if (m_polygon.size() >= 2) {
        applyShape(false);
        const QPolygonF poly = ToPolygon(m_polygon);
        if (m_closed)
            m_painter.drawPolygon(poly);
        else
            m_painter.drawPolyline(poly);
    }
    m_polygon.clear();
}

// Copies the entry, so a later change in the table reaches the drawing only after selecting again.
// Without a table, or with a number outside it, the current pen stays.
bool Sketch::SelectPen(int index)
{
    const SketchPen* pen = m_penTable ? m_penTable->Get(index) : nullptr;
    if (!pen)
        return false;
    m_pen = *pen;
    return true;
}

bool Sketch::SelectBrush(int index)
{
    const SketchBrush* brush = m_brushTable ? m_brushTable->Get(index) : nullptr;
    if (!brush)
        return false;
    m_brush = *brush;
    return true;
}

// Setup for the Draw calls. Open shapes and strokes pass false, so the brush left by an earlier
// call cannot fill them.
void Sketch::applyShape(bool fill)
{
    m_painter.setTransform(ToQTransform(GetTransform()));
    if (m_pen.style == SketchLineStyle::None) {
        m_painter.setPen(Qt::NoPen);
    } else {
        QPen pen(ToQColor(m_pen.color), std::max(m_pen.width, 0.0), ToQt(m_pen.style),
                 m_pen.roundCaps ? Qt::RoundCap : Qt::FlatCap,
                 m_pen.roundCaps ? Qt::RoundJoin : Qt::MiterJoin);
        m_painter.setPen(pen);
    }
    if (fill && m_brush.style != SketchBrushStyle::None)
        m_painter.setBrush(QBrush(ToQColor(m_brush.color), ToQt(m_brush.style)));
    else
        m_painter.setBrush(Qt::NoBrush);
}

void Sketch::DrawLine(const GPoint& a, const GPoint& b)
{
    applyShape(false);
    m_painter.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
}

void Sketch::DrawPolyline(const std::vector<GPoint>& points)
{
    if (points.size() < 2)
        return;
    applyShape(false);
    m_painter.drawPolyline(ToPolygon(points));
}

void Sketch::DrawPolygon(const std::vector<GPoint>& points)
{
    if (points.size() < 3)
        return;
    applyShape(true);
    m_painter.drawPolygon(ToPolygon(points), Qt::OddEvenFill);
}

// The corners may come in any order, and as a polygon the rectangle also follows a rotating or
// shearing transform.
void Sketch::DrawRectangle(const GPoint& a, const GPoint& b)
{
    DrawPolygon({a, GPoint(b.x, a.y), b, GPoint(a.x, b.y)});
}

void Sketch::DrawCircle(const GPoint& c, double r) { DrawEllipse(c, r, r, 0.0); }

void Sketch::DrawEllipse(const GPoint& c, double rx, double ry, double angle)
{
    if (!(rx > 0.0) || !(ry > 0.0))
        return;
    applyShape(true);
    // The angle is in radians and rotate takes degrees. QTransform applies the step added last
    // first, so the ellipse around the origin is turned about its own centre, then moved to c, and
    // then goes through the drawing transform.
    QTransform local;
    local.translate(c.x, c.y);
    local.rotate(angle * 180.0 / kPi);
    m_painter.setTransform(local * ToQTransform(GetTransform()));
    m_painter.drawEllipse(QPointF(0, 0), rx, ry);
}

void Sketch::FillEllipse(const GPoint& c, double rx, double ry, double angle)
{
    if (!(rx > 0.0) || !(ry > 0.0))
        return;
    apply();
    QTransform local;
    local.translate(c.x, c.y);
    local.rotate(angle * 180.0 / kPi);
    m_painter.setTransform(local * ToQTransform(GetTransform()));
    m_painter.drawEllipse(QPointF(0, 0), rx, ry);
}

// Returns n + 1 points with both ends included, or none for a radius that is not positive, an
// angle that is not finite or a zero sweep. The angles are measured on the ellipse before it is
// turned, and the sign of the sweep gives the direction.
std::vector<GPoint> Sketch::arcPoints(const GPoint& c, double rx, double ry, double angle, double start,
                                      double sweep) const
{
    std::vector<GPoint> points;
    if (!(rx > 0.0) || !(ry > 0.0) || !std::isfinite(start) || !std::isfinite(sweep) || sweep == 0.0)
        return points;
    sweep = std::clamp(sweep, -2.0 * kPi, 2.0 * kPi);
    // Enough segments that a chord stays within a quarter pixel of the curve on the device.
    const GMatrix2d t = GetTransform();
    // The root of the determinant is the mean scale of the two axes: stretching by 2 and 8 counts
    // as 4.
    const double scale = std::sqrt(std::abs(t.m00 * t.m11 - t.m01 * t.m10));
    const double radius = std::max(rx, ry) * std::max(scale, 1e-9);
    // A chord over the angle s leaves the curve by r * (1 - cos(s / 2)); solving that for 0.25
    // gives the step. A radius of 100 pixels gives about 0.141, so a full circle takes 45
    // segments. For tiny radii the argument of acos could drop below -1, hence the fixed quarter
    // turn.
    const double step = radius > 0.25 ? 2.0 * std::acos(1.0 - 0.25 / radius) : kPi / 2.0;
    const int n = std::clamp(static_cast<int>(std::ceil(std::abs(sweep) / step)), 2, 4096);
    const double ca = std::cos(angle), sa = std::sin(angle);
    points.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double u = start + sweep * i / n;
        const double x = rx * std::cos(u), y = ry * std::sin(u);
        points.emplace_back(c.x + x * ca - y * sa, c.y + x * sa + y * ca);
    }
    return points;
}

void Sketch::DrawArc(const GPoint& c, double r, double start, double sweep)
{
    DrawPolyline(arcPoints(c, r, r, 0.0, start, sweep));
}

void Sketch::DrawEllipseArc(const GPoint& c, double rx, double ry, double angle, double start, double sweep)
{
    DrawPolyline(arcPoints(c, rx, ry, angle, start, sweep));
}

void Sketch::DrawPie(const GPoint& c, double r, double start, double sweep)
{
    std::vector<GPoint> points = arcPoints(c, r, r, 0.0, start, sweep);
    if (points.empty())
        return;
    // A partial pie closes through the centre. A full turn leaves the centre out, as the outline
    // would otherwise show a line from the rim to the middle.
    if (std::abs(sweep) < 2.0 * kPi)
        points.push_back(c);
    DrawPolygon(points);
}

void Sketch::SetFont(const std::wstring& family, double pixelSize, bool bold)
{
    m_fontFamily = family;
    m_fontSize = pixelSize > 0.0 ? pixelSize : 12.0;
    m_fontBold = bold;
}

namespace {

QFont MakeFont(const QFont& base, const std::wstring& family, double size, bool bold)
{
    QFont font = base;
    if (!family.empty())
        font.setFamily(QString::fromStdWString(family));
    // QFont needs a whole pixel size above zero: 12.6 becomes 13 and 0.3 becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setBold(bold);
    return font;
}

} // namespace

void Sketch::DrawString(const std::wstring& text, const GPoint& anchor, unsigned align)
{
    if (text.empty())
        return;
    // Only the anchor goes through the matrices; the letters are drawn under an identity
    // transform, so they keep their pixel size and stay upright at any zoom or rotation.
    const GPoint at = GetTransform().Transform(anchor);
    const QFont font = MakeFont(m_painter.font(), m_fontFamily, m_fontSize, m_fontBold);
    const QFontMetricsF fm(font, m_painter.device());
    const QString s = QString::fromStdWString(text);
    double x = at.x, y = at.y;
    if (align & SKETCH_TEXT_RIGHT)
        x -= fm.horizontalAdvance(s);
    else if (align & SKETCH_TEXT_CENTER)
        x -= fm.horizontalAdvance(s) / 2.0;
    // drawText expects the baseline, so the anchor is shifted to it; without a vertical flag it is
    // the top of the text. With ascent 10, descent 4 and an anchor at y = 100, the baseline is at
    // 110 for top, 103 for middle and 96 for bottom.
    if (align & SKETCH_TEXT_BOTTOM)
        y -= fm.descent();
    else if (align & SKETCH_TEXT_MIDDLE)
        y += (fm.ascent() - fm.descent()) / 2.0;
    else if (!(align & SKETCH_TEXT_BASELINE))
        y += fm.ascent();
    m_painter.setTransform(QTransform());
    m_painter.setFont(font);
    m_painter.setPen(ToQColor(m_textColor));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawText(QPointF(x, y), s);
}

// The result is in device pixels, not drawing units, because the matrices do not scale text.
GPoint Sketch::MeasureString(const std::wstring& text) const
{
    const QFont font = MakeFont(m_painter.font(), m_fontFamily, m_fontSize, m_fontBold);
    const QFontMetricsF fm(font, m_painter.device());
    return GPoint(fm.horizontalAdvance(QString::fromStdWString(text)), fm.height());
}

void Sketch::DrawImage(const QImage& image, const GPoint& topLeft, const GPoint& bottomRight, double opacity)
{
    if (image.isNull())
        return;
    // Image pixels onto the rectangle: (0, 0) to topLeft, (width, height) to bottomRight.
    const QTransform local((bottomRight.x - topLeft.x) / image.width(), 0, 0,
                           (bottomRight.y - topLeft.y) / image.height(), topLeft.x, topLeft.y);
    // Each axis has its own scale, so the image may be distorted, and a bottomRight left of or
    // above topLeft mirrors it.
    m_painter.setTransform(local * ToQTransform(GetTransform()));
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const double saved = m_painter.opacity();
    // Multiplies with the opacity already on the painter, so 0.5 on 0.5 gives 0.25. It is put back
    // below because the other drawing calls do not set it.
    m_painter.setOpacity(std::clamp(opacity, 0.0, 1.0) * saved);
    m_painter.drawImage(QPointF(0, 0), image);
    m_painter.setOpacity(saved);
}

// The caller's image is replaced only after a successful read, so on false it still holds what it
// had.
bool Sketch::LoadImage(const std::wstring& path, QImage& image)
{
    QImage read(QString::fromStdWString(path));
    if (read.isNull())
        return false;
    image = read.convertToFormat(QImage::Format_ARGB32);
    return true;
}
