/*
 * Paints the view's mouse cursors at run time instead of loading them from image files. LoadCursor
 * looks an id up in a cache and on a miss has Draw compose a 32 by 32 pixmap from a few shape
 * helpers. Black shapes get a white edge, so the cursors stay visible over any scene.
 */
#include "LumenView.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>

namespace {

// Draws a path twice: a white halo, then black on top, so it shows on any background.
void Stroke(QPainter& p, const QPainterPath& path, qreal width = 1.0)
{
    p.setBrush(Qt::NoBrush);
    // The halo pen is two pixels wider than the black one, which leaves one white pixel on either
    // side: width 1 is drawn over 3.
    p.setPen(QPen(Qt::white, width + 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(path);
    p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(path);
}

// Four arms around the centre (15.5, 15.5), each ending gap short of it. With gap 3 the upper arm
// stops at 12.5 and the lower one starts at 18.5, exactly the edges of the 6 by 6 box the zoom
// cursors add. Half coordinates are pixel centres.
QPainterPath Crosshair(qreal gap)
{
    QPainterPath path;
    path.moveTo(15.5, 0.5);
    path.lineTo(15.5, 15.5 - gap);
    path.moveTo(15.5, 15.5 + gap);
    path.lineTo(15.5, 31.5);
    path.moveTo(0.5, 15.5);
    path.lineTo(15.5 - gap, 15.5);
    path.moveTo(15.5 + gap, 15.5);
    path.lineTo(31.5, 15.5);
    return path;
}

void Label(QPainter& p, const QRectF& box, const QString& text)
{
    QFont font;
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // Text has no halo pen, so eight white copies shifted by one pixel form the outline under the
    // black text.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy)
                p.drawText(box.translated(dx, dy), Qt::AlignCenter, text);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, text);
}

void Magnifier(QPainter& p, bool plus)
{
    QPainterPath lens;
    lens.addEllipse(QPointF(12.5, 12.5), 9.0, 9.0);
    QPainterPath handle;
    handle.moveTo(19.0, 19.0);
    handle.lineTo(29.0, 29.0);
    Stroke(p, lens, 2.0);
    Stroke(p, handle, 4.0);
    QPainterPath sign;
    sign.moveTo(8.0, 12.5);
    sign.lineTo(17.0, 12.5);
    // The horizontal bar alone reads as minus; the vertical one turns it into plus.
    if (plus) {
        sign.moveTo(12.5, 8.0);
        sign.lineTo(12.5, 17.0);
    }
    Stroke(p, sign, 2.0);
}

QCursor Draw(int id)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    int hx = 15, hy = 15;
    const QRectF topLeft(0, 0, 14, 14), topRight(18, 0, 14, 14);
    const QRectF bottomLeft(0, 18, 14, 14), bottomRight(18, 18, 14, 14);
    switch (id) {
    case Lumen::CursorMove: {
        QPainterPath path = Crosshair(0.0);
        // arrow heads at the four ends
        const QPointF tips[4] = {{15.5, 0.5}, {15.5, 31.5}, {0.5, 15.5}, {31.5, 15.5}};
        const QPointF side[4][2] = {{{11.5, 4.5}, {19.5, 4.5}},
                                    {{11.5, 27.5}, {19.5, 27.5}},
                                    {{4.5, 11.5}, {4.5, 19.5}},
                                    {{27.5, 11.5}, {27.5, 19.5}}};
        for (int i = 0; i < 4; ++i) {
            path.moveTo(side[i][0]);
            path.lineTo(tips[i]);
            path.lineTo(side[i][1]);
        }
        Stroke(p, path, 1.0);
        break;
    }
    case Lumen::CursorCross:
        Stroke(p, Crosshair(0.0));
        break;
    case Lumen::CursorZoomAll:
    case Lumen::CursorZoomFit:
    case Lumen::CursorZoomIn:
    case Lumen::CursorZoomOut:
    case Lumen::CursorZoomPrev: {
        QPainterPath path = Crosshair(3.0);
        path.addRect(QRectF(12.5, 12.5, 6.0, 6.0));
        Stroke(p, path);
        if (id == Lumen::CursorZoomAll) {
            Label(p, topLeft, QStringLiteral("縮"));
            Label(p, topRight, QStringLiteral("全"));
            Label(p, bottomLeft, QStringLiteral("前"));
            Label(p, bottomRight, QStringLiteral("拡"));
        } else if (id == Lumen::CursorZoomFit) {
            Label(p, topRight, QStringLiteral("全"));
        } else if (id == Lumen::CursorZoomIn) {
            Label(p, bottomRight, QStringLiteral("拡"));
        } else if (id == Lumen::CursorZoomOut) {
            Label(p, topLeft, QStringLiteral("縮"));
        } else {
            Label(p, bottomLeft, QStringLiteral("前"));
        }
        break;
    }
    case Lumen::CursorMagnifyIn:
    case Lumen::CursorMagnifyOut:
        Magnifier(p, id == Lumen::CursorMagnifyIn);
        // The hot spot moves to the middle of the lens, drawn about (12.5, 12.5).
        hx = hy = 12;
        break;
    default:
        // The painter must let go of the pixmap before either is destroyed; here the pixmap is
        // discarded and the system arrow returned.
        p.end();
        return QCursor(Qt::ArrowCursor);
    }
    p.end();
    return QCursor(pm, hx, hy);
}

} // namespace

QCursor Lumen::LoadCursor(int id)
{
    // The cache lasts until the program ends. An unknown id is cached too, as an arrow. QPixmap
    // work belongs on the GUI thread, and the map has no lock of its own.
    static std::map<int, QCursor> cache;
    auto it = cache.find(id);
    if (it == cache.end())
        it = cache.emplace(id, Draw(id)).first;
    return it->second;
}
