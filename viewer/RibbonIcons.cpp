/*
 * Paints an icon by name onto a transparent square pixmap and hands it back as a QIcon. Make
 * places its shapes by fractions of the side length, with the origin at the top left and y growing
 * downward, so one set of numbers serves different sizes and the pen widths scale along. The name
 * picks one branch of a chain, and within a branch later shapes cover earlier ones, so the drawing
 * order matters. The four compass directions share one helper that turns a single arrow; a name
 * without a branch leaves the picture transparent.
 */
#include "RibbonIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace {

// Draws an arrow that points up at 0 degrees and turns clockwise with the angle, as QPainter does
// for positive values, so 90 points right.
void arrow(QPainter& p, double s, double angleDeg)
{
    // The move to the centre, the turn, the pen and the brush all end at restore(), so the
    // caller's painter state stays as it was.
    p.save();
    // The centre becomes the origin before the turn; rotating first would swing the arrow round
    // the top left corner instead.
    p.translate(s / 2, s / 2);
    p.rotate(angleDeg);
    QPolygonF tri;
    // With s = 32 the tip lies 12.16 above the centre and the base 1.6 above it.
    tri << QPointF(0, -s * 0.38) << QPointF(-s * 0.22, -s * 0.05) << QPointF(s * 0.22, -s * 0.05);
    p.setBrush(QColor(30, 90, 190));
    p.setPen(QPen(QColor(20, 50, 120), s / 24.0));
    p.drawPolygon(tri);
    // The shaft starts at -0.06 s, just inside the head's base at -0.05 s, so no gap shows between
    // them.
    p.drawRect(QRectF(-s * 0.08, -s * 0.06, s * 0.16, s * 0.36));
    p.restore();
}

} // namespace

// Names match exactly, case included. QPixmap needs a QGuiApplication, so icons can't be made
// before one exists.
QIcon RibbonIcons::Make(const QString& name, int size)
{
    QPixmap pm(size, size);
    // A new QPixmap has undefined content, so it is cleared before painting; unpainted parts then
    // let the background through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    // The outline width follows the size: 2 pixels at 32, 1 at 16.
    const QPen dark(QColor(40, 40, 40), s / 16.0);
    if (name == QLatin1String("north"))
        arrow(p, s, 0);
    else if (name == QLatin1String("east"))
        arrow(p, s, 90);
    else if (name == QLatin1String("south"))
        arrow(p, s, 180);
    else if (name == QLatin1String("west"))
        arrow(p, s, 270);
    else if (name == QLatin1String("model")) {
        p.setPen(dark);
        p.setBrush(QColor(210, 40, 40));
        p.drawRect(QRectF(s * 0.28, s * 0.28, s * 0.44, s * 0.44));
    } else if (name == QLatin1String("above")) {
        // A map sheet seen from above with an eye over it.
        p.setPen(dark);
        p.setBrush(QColor(120, 190, 120));
        QPolygonF sheet;
        sheet << QPointF(s * 0.1, s * 0.7) << QPointF(s * 0.5, s * 0.55) << QPointF(s * 0.9, s * 0.7)
              << QPointF(s * 0.5, s * 0.9);
        p.drawPolygon(sheet);
        p.setPen(QPen(QColor(90, 90, 90), s / 20.0));
        p.drawLine(QPointF(s * 0.3, s * 0.72), QPointF(s * 0.7, s * 0.72));
        p.setBrush(QColor(255, 255, 255));
        p.setPen(dark);
        p.drawEllipse(QRectF(s * 0.25, s * 0.08, s * 0.5, s * 0.3));
        p.setBrush(QColor(30, 90, 190));
        // Eye and iris share the centre (0.5, 0.23); the iris comes second, or the white would
        // hide it.
        p.drawEllipse(QRectF(s * 0.41, s * 0.13, s * 0.18, s * 0.2));
        p.drawLine(QPointF(s * 0.5, s * 0.4), QPointF(s * 0.5, s * 0.55));
    } else if (name == QLatin1String("list")) {
        p.setPen(dark);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
        for (int i = 0; i < 3; ++i) {
            // Rows are centred at 0.3, 0.5 and 0.7 of the height; box and line both hang on y, and
            // only the middle box is red.
            const double y = s * (0.3 + 0.2 * i);
            p.setBrush(i == 1 ? QColor(230, 60, 60) : QColor(60, 160, 60));
            p.drawRect(QRectF(s * 0.22, y - s * 0.06, s * 0.12, s * 0.12));
            p.drawLine(QPointF(s * 0.42, y), QPointF(s * 0.78, y));
        }
    } else if (name == QLatin1String("compass")) {
        p.setPen(dark);
        p.setBrush(QColor(235, 235, 235));
        p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
        // Both needle halves share the base at half height, so the tips at 0.16 and 0.84 lie
        // equally far from the centre.
        QPolygonF n, so;
        n << QPointF(s * 0.5, s * 0.16) << QPointF(s * 0.38, s * 0.5) << QPointF(s * 0.62, s * 0.5);
        so << QPointF(s * 0.5, s * 0.84) << QPointF(s * 0.38, s * 0.5) << QPointF(s * 0.62, s * 0.5);
        p.setBrush(QColor(220, 30, 30));
        p.drawPolygon(n);
        p.setBrush(Qt::white);
        p.drawPolygon(so);
    } else if (name == QLatin1String("peculiar")) {
        // Crosswalk stripes.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 70, 70));
        p.drawRect(QRectF(s * 0.08, s * 0.2, s * 0.84, s * 0.6));
        p.setBrush(Qt::white);
        // Stripes start at 0.15, 0.34, 0.53 and 0.72; the last ends at 0.82, inside the dark field
        // that ends at 0.92.
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(s * (0.15 + 0.19 * i), s * 0.26, s * 0.1, s * 0.48));
    } else if (name == QLatin1String("bottom")) {
        p.setPen(dark);
        p.setBrush(QColor(0, 78, 229));
        QPolygonF plane;
        plane << QPointF(s * 0.05, s * 0.75) << QPointF(s * 0.3, s * 0.5) << QPointF(s * 0.95, s * 0.5)
              << QPointF(s * 0.7, s * 0.75);
        p.drawPolygon(plane);
        p.setBrush(QColor(250, 200, 40));
        // Drawn after the plane, whose far edge at 0.5 it covers, so the block seems to stand on
        // it with its foot at 0.6.
        p.drawRect(QRectF(s * 0.45, s * 0.18, s * 0.14, s * 0.42));
    } else if (name == QLatin1String("about")) {
        p.setPen(dark);
        p.setBrush(QColor(40, 110, 210));
        p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
        // The round cap turns the single point into a dot of diameter s / 8, 4 pixels at 32.
        p.setPen(QPen(Qt::white, s / 8.0, Qt::SolidLine, Qt::RoundCap));
        p.drawPoint(QPointF(s * 0.5, s * 0.3));
        p.drawLine(QPointF(s * 0.5, s * 0.45), QPointF(s * 0.5, s * 0.72));
    } else if (name == QLatin1String("load")) {
        p.setPen(dark);
        p.setBrush(QColor(240, 200, 90));
        QPainterPath folder;
        folder.moveTo(s * 0.08, s * 0.25);
        folder.lineTo(s * 0.38, s * 0.25);
        folder.lineTo(s * 0.45, s * 0.33);
        folder.lineTo(s * 0.92, s * 0.33);
        folder.lineTo(s * 0.92, s * 0.82);
        folder.lineTo(s * 0.08, s * 0.82);
        folder.closeSubpath();
        p.drawPath(folder);
    } else if (name == QLatin1String("arrow")) {
        // A lane with its direction arrow.
        p.setPen(QPen(QColor(60, 60, 60), s / 10.0));
        p.drawLine(QPointF(s * 0.15, s * 0.85), QPointF(s * 0.75, s * 0.25));
        p.setPen(dark);
        p.setBrush(QColor(230, 150, 30));
        QPolygonF head;
        // The line ends at (0.75, 0.25), inside this triangle, so the head has to come second to
        // lie on top.
        head << QPointF(s * 0.88, s * 0.12) << QPointF(s * 0.58, s * 0.26) << QPointF(s * 0.74, s * 0.42);
        p.drawPolygon(head);
    } else if (name == QLatin1String("plan")) {
        // A flat sheet with a north mark.
        p.setPen(dark);
        p.setBrush(QColor(235, 240, 230));
        p.drawRect(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
        p.setPen(QPen(QColor(90, 90, 90), s / 20.0));
        p.drawLine(QPointF(s * 0.2, s * 0.62), QPointF(s * 0.8, s * 0.62));
        p.drawLine(QPointF(s * 0.4, s * 0.2), QPointF(s * 0.4, s * 0.8));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 30, 30));
        QPolygonF n;
        n << QPointF(s * 0.68, s * 0.18) << QPointF(s * 0.6, s * 0.42) << QPointF(s * 0.76, s * 0.42);
        p.drawPolygon(n);
    } else if (name == QLatin1String("reload")) {
        p.setPen(QPen(QColor(30, 120, 60), s / 9.0, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock: from 60
        // over 280 to 340 degrees, which leaves an 80 degree gap at the right.
        p.drawArc(QRectF(s * 0.18, s * 0.18, s * 0.64, s * 0.64), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 120, 60));
        QPolygonF head;
        // Sits over the arc's start at 60 degrees, about (0.66, 0.22).
        head << QPointF(s * 0.62, s * 0.06) << QPointF(s * 0.86, s * 0.24) << QPointF(s * 0.58, s * 0.34);
        p.drawPolygon(head);
    } else if (name == QLatin1String("save")) {
        p.setPen(dark);
        p.setBrush(QColor(60, 100, 170));
        p.drawRect(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.26, s * 0.12, s * 0.48, s * 0.3));
        p.setBrush(QColor(120, 190, 120));
        p.drawRect(QRectF(s * 0.26, s * 0.55, s * 0.48, s * 0.26));
    } else if (name == QLatin1String("help")) {
        p.setPen(dark);
        p.setBrush(QColor(60, 150, 90));
        p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
        QFont f = p.font();
        // A pixel size ties the glyph to the picture and not to the screen's DPI; 32 gives 17.6,
        // cut to 17.
        f.setPixelSize(static_cast<int>(s * 0.55));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("?"));
    } else if (name == QLatin1String("exit")) {
        p.setPen(QPen(QColor(200, 30, 30), s / 8.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        p.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
    } else if (name == QLatin1String("find")) {
        // a magnifier
        p.setPen(QPen(QColor(40, 40, 40), s / 10.0));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.5, s * 0.5));
        p.setPen(QPen(QColor(90, 60, 30), s / 7.0, Qt::SolidLine, Qt::RoundCap));
        // Starts within the rim's stroke, which crosses the diagonal near 0.55, so handle and lens
        // join.
        p.drawLine(QPointF(s * 0.57, s * 0.57), QPointF(s * 0.88, s * 0.88));
    } else if (name == QLatin1String("measure")) {
        // a ruler between two marks
        p.setPen(dark);
        p.setBrush(QColor(250, 210, 80));
        p.drawRect(QRectF(s * 0.08, s * 0.4, s * 0.84, s * 0.22));
        // Seven ticks in steps of 0.105 split the 0.84 long ruler into eight; i = 0 and 8 would
        // fall on its ends. Odd ticks stop at 0.48, even ones at 0.53.
        for (int i = 1; i < 8; ++i)
            p.drawLine(QPointF(s * (0.08 + 0.105 * i), s * 0.4),
                       QPointF(s * (0.08 + 0.105 * i), s * (i % 2 ? 0.48 : 0.53)));
        p.setPen(QPen(QColor(200, 30, 30), s / 10.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.12, s * 0.22), QPointF(s * 0.88, s * 0.22));
    }
    // Painting has to end before the pixmap is copied into the icon, as the painter holds it until
    // then.
    p.end();
    return QIcon(pm);
}
