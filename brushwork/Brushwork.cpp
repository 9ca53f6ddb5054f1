/*
 * Turns drawing requests into immediate-mode GL calls, with colour, sizes, face modes, font and
 * detail kept in a Record that each Brushwork owns. The calls go through the table from
 * BrushworkGL::Current(), so an installed table can receive them in place of GL. Setting a colour,
 * size or face mode only stores it; the draw methods send it, so it must be set before the drawing
 * it is meant for. The Record also notes which settings were used before being set, and StateRead
 * and StateSet report this since the last ResetStateUse. Text and its font go through a
 * BrushworkDC that is borrowed, not owned.
 */
#include "Brushwork.h"
#include "BrushworkText.h"

#include "Ortho.h"

#include <QGuiApplication>

#include <algorithm>
#include <vector>

// Holds the current settings and two sets of State bits: set for what has been given since the
// last reset, read for what was used before it was given. A bit in read therefore means that the
// drawing depends on a value from before the reset.
struct Brushwork::Record
{
    Record(BrushworkDC* d, const QRect& r) : dc(d), rect(r) {}

    BrushworkDC* dc;
    QRect rect;
    Mode front = ModeLine;
    Mode back = ModeLine;
    float pointSize = 1.0f;
    float lineWidth = 1.0f;
    BrushworkColorData color{255, 0, 0, 0};
    bool fontSelected = false;
    QFont previousFont;
    const BrushworkDetail* detail = nullptr;
    unsigned read = 0;
    unsigned set = 0;

    // Bits already in set are masked out. DrawLine before SetColor records StateColor as read;
    // after SetColor it does not.
    void Use(unsigned bits) { read |= bits & ~set; }
};

namespace {

void sendColor(const BrushworkGL& gl, const BrushworkColorData& c)
{
    gl.Color4d(c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

void sendVertex(const BrushworkGL& gl, const GPoint3d& p) { gl.Vertex3d(p.x, p.y, p.z); }

// Only ModeLine gives outlines; every other mode is filled.
GLenum glMode(Brushwork::Mode m) { return m != Brushwork::ModeLine ? GL_FILL : GL_LINE; }

} // namespace

Brushwork::Brushwork(BrushworkDC* dc, const QRect& rect) : m_rec(new Record(dc, rect)) {}

// Gives the DC back the font it had before SetFont, so the DC must still exist at this point.
Brushwork::~Brushwork()
{
    if (m_rec->fontSelected && m_rec->dc)
        m_rec->dc->SelectFont(m_rec->previousFont);
    delete m_rec;
}

BrushworkDC* Brushwork::GetDC() const { return m_rec->dc; }
const QRect& Brushwork::GetRect() const { return m_rec->rect; }
void Brushwork::SetColor(const BrushworkColorData& color)
{
    m_rec->color = color;
    m_rec->set |= StateColor;
}
// Asking for a value counts as using it, since the caller may draw by it. The other getters for
// tracked state do the same.
const BrushworkColorData& Brushwork::GetColor() const
{
    m_rec->Use(StateColor);
    return m_rec->color;
}
void Brushwork::SetPointSize(float size)
{
    m_rec->pointSize = size;
    m_rec->set |= StatePointSize;
}
float Brushwork::GetPointSize() const
{
    m_rec->Use(StatePointSize);
    return m_rec->pointSize;
}
void Brushwork::SetLineWidth(float width)
{
    m_rec->lineWidth = width;
    m_rec->set |= StateLineWidth;
}
float Brushwork::GetLineWidth() const
{
    m_rec->Use(StateLineWidth);
    return m_rec->lineWidth;
}
Brushwork::Mode Brushwork::GetFrontPolygonMode() const
{
    m_rec->Use(StateFaceModes);
    return m_rec->front;
}

Brushwork::Mode Brushwork::GetBackPolygonMode() const
{
    m_rec->Use(StateFaceModes);
    return m_rec->back;
}

void Brushwork::SetPolygonMode(Face face, Mode mode)
{
    // This must come before the bit is set below; the other way round, Use would find it set and
    // record nothing.
    if (face == FaceFront || face == FaceBack) // one face set: the other is still read later
        m_rec->Use(StateFaceModes);
    if (face >= FaceFront && face <= FaceBoth)
        m_rec->set |= StateFaceModes;
    switch (face) {
    case FaceFront:
        m_rec->front = mode;
        break;
    case FaceBack:
        m_rec->back = mode;
        break;
    case FaceBoth:
        m_rec->front = m_rec->back = mode;
        break;
    default:
        break;
    }
}

void Brushwork::SetDetail(const BrushworkDetail* detail) { m_rec->detail = detail; }
const BrushworkDetail* Brushwork::GetDetail() const { return m_rec->detail; }

// Returns 0 when no detail is set, so callers must expect 0 and not divide by it unchecked. The
// detail object is borrowed and must live as long as it is set.
double Brushwork::PixelsPerUnit(const GPoint3d& p) const
{
    return m_rec->detail ? m_rec->detail->PixelsPerUnit(p) : 0.0;
}

// Clears only the notes; the colour, sizes and modes themselves stay.
void Brushwork::ResetStateUse() { m_rec->read = m_rec->set = 0; }
unsigned Brushwork::StateRead() const { return m_rec->read; }
unsigned Brushwork::StateSet() const { return m_rec->set; }

void Brushwork::SetFont(const wchar_t* face, int height)
{
    BrushworkDC* dc = m_rec->dc;
    if (!dc)
        return;
    // The earlier font goes back first, so previousFont always holds the DC's own font. After
    // setting A and then B, the destructor still restores the original and not A.
    if (m_rec->fontSelected) {
        dc->SelectFont(m_rec->previousFont);
        m_rec->fontSelected = false;
    }
    // A null face thus means only a return to the DC's own font.
    if (!face)
        return;
    QFont font(QString::fromWCharArray(face));
    // The sign is dropped, so -12 and 12 both give 12 pixels; 0 takes the size of the default
    // font.
    font.setPixelSize(height != 0 ? std::abs(height) : BrushworkDC::DefaultFont().pixelSize());
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter, QFont::PreferAntialias);
    m_rec->previousFont = dc->SelectFont(font);
    m_rec->fontSelected = true;
}

void Brushwork::DrawPoint(const GPoint3d& p)
{
    m_rec->Use(StateColor | StatePointSize);
    const BrushworkGL& gl = BrushworkGL::Current();
    // GL does not accept a size or width change between Begin and End, so the draw methods send it
    // first; a colour may follow inside.
    gl.PointSize(m_rec->pointSize);
    gl.Begin(GL_POINTS);
    sendColor(gl, m_rec->color);
    sendVertex(gl, p);
    gl.End();
}

void Brushwork::DrawLine(const GPoint3d& a, const GPoint3d& b)
{
    m_rec->Use(StateColor | StateLineWidth);
    const BrushworkGL& gl = BrushworkGL::Current();
    gl.LineWidth(m_rec->lineWidth);
    gl.Begin(GL_LINES);
    sendColor(gl, m_rec->color);
    sendVertex(gl, a);
    sendVertex(gl, b);
    gl.End();
}

static void applyFaceModes(const BrushworkGL& gl, Brushwork::Mode front, Brushwork::Mode back)
{
    gl.PolygonMode(GL_FRONT, glMode(front));
    gl.PolygonMode(GL_BACK, glMode(back));
}

void Brushwork::DrawTriangle(const GPoint3d& a, const GPoint3d& b, const GPoint3d& c)
{
    // The line width counts as used too, because a face in ModeLine is drawn as lines.
    m_rec->Use(StateColor | StateLineWidth | StateFaceModes);
    const BrushworkGL& gl = BrushworkGL::Current();
    applyFaceModes(gl, m_rec->front, m_rec->back);
    // Records that the polygon mode GL now holds was sent here. The strip and polygon methods send
    // no mode of their own and draw with whatever GL has.
    m_rec->set |= StateGLPolygon;
    gl.LineWidth(m_rec->lineWidth);
    gl.Begin(GL_TRIANGLES);
    sendColor(gl, m_rec->color);
    sendVertex(gl, a);
    sendVertex(gl, b);
    sendVertex(gl, c);
    gl.End();
}

void Brushwork::DrawTriangle(const GPoint3d& a, const GPoint3d& na, const GPoint3d& b, const GPoint3d& nb,
                             const GPoint3d& c, const GPoint3d& nc)
{
    m_rec->Use(StateColor | StateLineWidth | StateFaceModes);
    const BrushworkGL& gl = BrushworkGL::Current();
    applyFaceModes(gl, m_rec->front, m_rec->back);
    m_rec->set |= StateGLPolygon;
    gl.LineWidth(m_rec->lineWidth);
    gl.Begin(GL_TRIANGLES);
    sendColor(gl, m_rec->color);
    // GL attaches the current normal to a vertex when the vertex arrives, so each normal has to go
    // before its point.
    gl.Normal3d(na.x, na.y, na.z);
    sendVertex(gl, a);
    gl.Normal3d(nb.x, nb.y, nb.z);
    sendVertex(gl, b);
    gl.Normal3d(nc.x, nc.y, nc.z);
    sendVertex(gl, c);
    gl.End();
}

// Draws a strip: each point after the second adds a triangle, so five points give three. The
// stored face modes are not applied, hence StateGLPolygon in place of StateFaceModes. Null points
// give an empty Begin and End.
void Brushwork::DrawTriangle(const GPoint3d* points, int count)
{
    m_rec->Use(StateColor | StateLineWidth | StateGLPolygon);
    const BrushworkGL& gl = BrushworkGL::Current();
    gl.LineWidth(m_rec->lineWidth);
    gl.Begin(GL_TRIANGLE_STRIP);
    sendColor(gl, m_rec->color);
    if (points)
        for (int i = 0; i < count; ++i)
            sendVertex(gl, points[i]);
    gl.End();
}

void Brushwork::DrawTriangle(const GPoint3d* points, const GPoint3d* normals, int count)
{
    m_rec->Use(StateColor | StateLineWidth | StateGLPolygon);
    const BrushworkGL& gl = BrushworkGL::Current();
    gl.LineWidth(m_rec->lineWidth);
    gl.Begin(GL_TRIANGLE_STRIP);
    sendColor(gl, m_rec->color);
    // Both arrays need count entries; if either is null, nothing is drawn.
    if (points && normals)
        for (int i = 0; i < count; ++i) {
            gl.Normal3d(normals[i].x, normals[i].y, normals[i].z);
            sendVertex(gl, points[i]);
        }
    gl.End();
}

// Draws one triangle with a colour for each corner, so both arrays need three entries. The lowest
// byte is red, then green, then blue; alpha comes from the current colour for all three corners.
void Brushwork::DrawTriangleColor(const GPoint3d* points, const unsigned long* colors, int flag)
{
    m_rec->Use(StateColor | StateLineWidth | StateFaceModes);
    const BrushworkGL& gl = BrushworkGL::Current();
    applyFaceModes(gl, m_rec->front, m_rec->back);
    m_rec->set |= StateGLPolygon;
    gl.LineWidth(m_rec->lineWidth);
    gl.Begin(GL_TRIANGLES);
    if (points && colors) {
        const double alpha = m_rec->color.alpha / 255.0;
        for (int i = 0; i < 3; ++i) {
            double r = (colors[i] & 0xFF) / 255.0;
            double g = ((colors[i] >> 8) & 0xFF) / 255.0;
            double b = ((colors[i] >> 16) & 0xFF) / 255.0;
            // Mixes the colour half and half with pure red: green (0, 1, 0) becomes (0.5, 0.5, 0).
            if (flag == 0) {
                r = r / 2.0 + 0.5;
                g /= 2.0;
                b /= 2.0;
            }
            gl.Color4d(r, g, b, alpha);
            sendVertex(gl, points[i]);
        }
    }
    gl.End();
}

void Brushwork::DrawPolyLine(const GPoint3d* points, int count, bool closed)
{
    m_rec->Use(StateColor | StateLineWidth);
    const BrushworkGL& gl = BrushworkGL::Current();
    gl.LineWidth(m_rec->lineWidth);
    gl.Begin(closed ? GL_LINE_LOOP : GL_LINE_STRIP);
    sendColor(gl, m_rec->color);
    if (points)
        for (int i = 0; i < count; ++i)
            sendVertex(gl, points[i]);
    gl.End();
}

// GL fills GL_POLYGON correctly only for convex outlines. Like the strips, it uses the polygon
// mode GL already has.
void Brushwork::DrawPolygon(const GPoint3d* points, int count)
{
    m_rec->Use(StateColor | StateLineWidth | StateGLPolygon);
    const BrushworkGL& gl = BrushworkGL::Current();
    gl.LineWidth(m_rec->lineWidth);
    gl.Begin(GL_POLYGON);
    sendColor(gl, m_rec->color);
    if (points)
        for (int i = 0; i < count; ++i)
            sendVertex(gl, points[i]);
    gl.End();
}

void Brushwork::DrawArea3dTriangles(const GArea3d& box)
{
    m_rec->Use(StateColor | StateLineWidth | StateFaceModes);
    const GPoint3d& lo = box.P0();
    const GPoint3d& hi = box.P1();
    // Ground rectangle corners (x0, y0), (x1, y0), (x1, y1), (x0, y1) at z0, then at z1.
    const GPoint3d v[8] = {
        {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
        {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z},
    };
    // Indices into v: four sides, the top, then the bottom. Seen from outside, each face runs
    // counter-clockwise as long as P0 is the low corner, so GL's default takes the outside as the
    // front and both face modes fall on the right side.
    static const int faces[6][4] = {
        {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}, {0, 3, 2, 1},
    };
    const BrushworkGL& gl = BrushworkGL::Current();
    const BrushworkColorData& c = m_rec->color;
    applyFaceModes(gl, m_rec->front, m_rec->back);
    m_rec->set |= StateGLPolygon;
    gl.LineWidth(m_rec->lineWidth);
    gl.Begin(GL_QUADS);
    for (const auto& f : faces) {
        gl.Color4ub(c.red, c.green, c.blue, c.alpha);
        for (int i : f)
            sendVertex(gl, v[i]);
    }
    gl.End();
}

// The widest line sets the width and the heights add up: lines of 40 × 12 and 60 × 12 give 60 ×
// 24. Without a DC the size is 0 × 0.
QSize Brushwork::TextExtent(const std::wstring& text) const
{
    if (!m_rec->dc)
        return QSize(0, 0);
    int width = 0;
    int height = 0;
    for (const std::wstring& line : BrushworkText::SplitLines(text)) {
        const QSize e = m_rec->dc->TextExtent(line);
        width = std::max(width, e.width());
        height += e.height();
    }
    return QSize(width, height);
}

void Brushwork::DrawString(const GPoint3d& pos, const std::wstring& text)
{
    BrushworkDC* dc = m_rec->dc;
    if (text.empty() || !dc || !QGuiApplication::instance())
        return;
    const BrushworkGL& gl = BrushworkGL::Current();
    // With an identity projection the visible height runs from -1 to 1, which the line step below
    // relies on. The PopMatrix at the end brings the old projection back.
    gl.MatrixMode(GL_PROJECTION);
    gl.PushMatrix();
    gl.LoadIdentity();

    const std::vector<std::wstring> lines = BrushworkText::SplitLines(text);
    GPoint3d at = pos;
    const int viewHeight = m_rec->rect.height();
    // Goes from the last line to the first while y rises, so the last line stands at pos and the
    // earlier ones above it.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const QSize extent = dc->TextExtent(*line);
        // A line is sent in pieces of at most 255 characters, each with its own lists; the
        // raster position moves on by itself from one piece to the next.
        for (std::size_t start = 0; start < line->size(); start += BrushworkText::MaxListChars) {
            const std::size_t n = std::min(line->size() - start, BrushworkText::MaxListChars);
            const GLuint base = gl.GenLists(static_cast<GLsizei>(n));
            // GenLists returns 0 when it has no lists to give; the rest of this line is then left
            // out and the next line is still tried.
            if (base == 0)
                break;
            for (std::size_t i = 0; i < n; ++i) {
                const wchar_t ch = (*line)[start + i];
                const GLuint list = base + static_cast<GLuint>(i);
                if (!BrushworkText::MakeGlyphList(gl, dc->Font(), ch, list))
                    BrushworkText::MakeGlyphList(gl, dc->Font(), ch, list);
            }
            // The colour must precede RasterPos3d, because GL fixes the colour of bitmaps when the
            // raster position is set.
            sendColor(gl, m_rec->color);
            if (start == 0)
                gl.RasterPos3d(at.x, at.y, at.z);
            for (std::size_t i = 0; i < n; ++i)
                gl.CallList(base + static_cast<GLuint>(i));
            gl.DeleteLists(base, static_cast<GLsizei>(n));
        }
        // Pixels become units of the 2-high view: a 16-pixel line in an 800-pixel rectangle moves
        // y by 16 × 2 / 800 = 0.04.
        at.y += extent.height() * 2.0 / viewHeight;
    }

    gl.PopMatrix();
}
