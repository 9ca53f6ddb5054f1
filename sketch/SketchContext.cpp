#include "SketchContext.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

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

GMatrix2d Sketch::GetTransform() const { return m_matrix * m_base; }

void Sketch::SetFillColor(int red, int green, int blue, int alpha)
{
    auto clamp = [](int v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    m_fill.red = clamp(red);
    m_fill.green = clamp(green);
    m_fill.blue = clamp(blue);
    m_fill.alpha = clamp(alpha);
}

void Sketch::apply()
{
    const GMatrix2d t = GetTransform();
    // QTransform uses row vectors too: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
    m_painter.setTransform(QTransform(t.m00, t.m01, t.m10, t.m11, t.m20, t.m21));
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(QBrush(QColor(m_fill.red, m_fill.green, m_fill.blue, m_fill.alpha)));
}

void Sketch::FillCircle(const GPoint& c, double r)
{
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

void Sketch::MoveTo(const GPoint& p)
{
    m_polygon.clear();
    m_polygon.push_back(p);
}

void Sketch::LineTo(const GPoint& p) { m_polygon.push_back(p); }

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
