/*
 * Paints the whole button itself, without the widget style, from three colours. SetColorType picks
 * a preset and goes through SetColors, which stores the colours and schedules the repaint. Pressed
 * and released states differ only in the frame; gradient, cross and caption are common to both.
 */
#include "ColorButton.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

ColorButton::ColorButton(QWidget* parent) : ColorButton(QString(), parent) {}

ColorButton::ColorButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_back1(255, 245, 230), m_back2(255, 238, 230), m_border(255, 0, 0)
{}

ColorButton::~ColorButton() = default;

void ColorButton::SetColorType(int type)
{
    switch (type) {
    case 0:
        SetColors(QColor(204, 235, 190), QColor(187, 228, 169), QColor(0, 150, 0));
        break;
    case 1:
        SetColors(QColor(255, 247, 187), QColor(255, 238, 117), QColor(220, 150, 0));
        break;
    default:
        return;
    }
    // Must follow SetColors, which resets the type to -1 because it treats its colours as custom.
    m_colorType = type;
}

void ColorButton::SetColors(const QColor& back1, const QColor& back2, const QColor& border)
{
    m_back1 = back1;
    m_back2 = back2;
    m_border = border;
    m_colorType = -1;
    update();
}

void ColorButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRect r = rect();
    const QColor shade(0, 0, 0, 100);

    QLinearGradient grad(r.topLeft(), r.bottomRight());
    grad.setColorAt(0.0, m_back1);
    grad.setColorAt(1.0, m_back2);
    p.fillRect(r, grad);

    if (isDown()) {
        QPen pen(shade, 5);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so insetting by half its width of 5 keeps the whole stroke
        // inside the button.
        p.drawRect(QRectF(r).adjusted(2.5, 2.5, -2.5, -2.5));
    } else {
        QPen pen(m_border, 2);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(r).adjusted(1, 1, -1, -1));
        // The side strips end five pixels above the bottom, where this strip begins; the
        // translucent shade would look darker where they overlapped.
        p.fillRect(QRect(r.left(), r.bottom() - 4, r.width(), 5), shade);
        p.fillRect(QRect(r.right() - 3, r.top(), 4, r.height() - 5), shade);
        p.fillRect(QRect(r.left(), r.top(), 2, r.height() - 5), shade);
    }

    // Cross centred half a height in from the left, each stroke a third of the height.
    const double h = r.height();
    const double cx = r.left() + h / 2.0;
    const double cy = r.top() + h / 2.0;
    // For a height of 30 the centre is (15, 15) and d is 5, so the strokes run from 10 to 20 both
    // ways.
    const double d = h / 6.0;
    QPen crossPen(m_border, 2.5);
    crossPen.setCapStyle(Qt::FlatCap);
    p.setPen(crossPen);
    p.drawLine(QPointF(cx - d, cy - d), QPointF(cx + d, cy + d));
    p.drawLine(QPointF(cx - d, cy + d), QPointF(cx + d, cy - d));

    // The cross owns the square at the left, so the caption is centred in the remaining width.
    const QRect textRect(r.left() + r.height(), r.top(), r.width() - r.height(), r.height());
    p.setPen(isEnabled() ? palette().color(QPalette::Active, QPalette::WindowText) : QColor(131, 131, 131));
    p.setFont(font());
    p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text());
}
