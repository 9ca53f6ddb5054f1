/*
 * Draws flat overlays (filled rectangles, text labels, images) in normalised viewport coordinates,
 * -1 to 1 with y up while the modelview matrix is the identity, and converts between these and
 * pixels with y down. The drawing methods save the projection matrix, load the identity, draw and
 * pop, so the matrix mode must still be GL_PROJECTION at the pop. Rectangles and labels go through
 * the drawing context and leave their last colour, line width and fill mode in it; images go
 * straight to the GL table.
 */
#include "Brushwork.h"

#include "Ortho.h"

#include <QImage>

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

struct ClipBox
{
    int cx, cy, hw, hh;
};

// Gives centre and half sizes in whole pixels: edges 0, 0, 200, 100 become 100, 50, 100, 50.
ClipBox clipBox(int left, int top, int right, int bottom)
{
    return {(left + right) / 2, (top + bottom) / 2, (right - left) / 2, (bottom - top) / 2};
}

// The current OpenGL viewport as left, top, right, bottom.
ClipBox viewportBox()
{
    GLint vp[4] = {0, 0, 0, 0};
    BrushworkGL::Current().GetIntegerv(GL_VIEWPORT, vp);
    return clipBox(vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3]);
}

void pushIdentityProjection(const BrushworkGL& gl)
{
    gl.MatrixMode(GL_PROJECTION);
    gl.PushMatrix();
    gl.LoadIdentity();
}

// Fills p1-p2 at z with the face colour and frames it at z - 0.01.
void fillAndFrame(Brushwork& draw, const GPoint& p1, const GPoint& p2, double z,
                  const BrushworkColorData& face, const BrushworkColorData& grid, float lineWidth)
{
    const GPoint3d q0(p1.x, p1.y, z), q1(p1.x, p2.y, z), q2(p2.x, p2.y, z), q3(p2.x, p1.y, z);
    draw.SetPolygonMode(Brushwork::FaceBoth, Brushwork::ModeFill);
    draw.SetColor(face);
    draw.DrawTriangle(q0, q1, q2);
    draw.DrawTriangle(q2, q3, q0);
    draw.SetLineWidth(lineWidth);
    draw.SetColor(grid);
    // With the identity projection and OpenGL's default depth range a smaller z is nearer, so the
    // frame wins over the face under a less-than depth test.
    const double fz = z - 0.01;
    const GPoint3d frame[4] = {{p1.x, p1.y, fz}, {p1.x, p2.y, fz}, {p2.x, p2.y, fz}, {p2.x, p1.y, fz}};
    draw.DrawPolyLine(frame, 4, true);
}

} // namespace

// GLPointExchange ---------------------------------------------------------------------------

GLPointExchange::GLPointExchange()
{
    const ClipBox b = viewportBox();
    m_cx = b.cx;
    m_cy = b.cy;
    m_hw = b.hw;
    m_hh = b.hh;
}

GLPointExchange::GLPointExchange(const QRect& rect)
{
    // QRect::right() is left + width - 1, so the edges are summed here; a width of 200 then keeps
    // its half of 100.
    const ClipBox b =
        clipBox(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
    m_cx = b.cx;
    m_cy = b.cy;
    m_hw = b.hw;
    m_hh = b.hh;
}

void GLPointExchange::FormToNormal(const QPoint& p, GPoint* out) const
{
    if (!out)
        return;
    // In a 200 x 100 rectangle at the origin, pixel (150, 75) becomes (0.5, -0.5): y changes sign
    // because pixel rows grow downwards.
    out->x = static_cast<double>(p.x() - m_cx) / m_hw;
    out->y = static_cast<double>(m_cy - p.y()) / m_hh;
}

void GLPointExchange::NormalToForm(const GPoint& n, QPoint* out) const
{
    if (!out)
        return;
    out->setX(m_cx + Ortho::RoundInt(m_hw * n.x));
    out->setY(m_cy - Ortho::RoundInt(m_hh * n.y));
}

// GLRect ------------------------------------------------------------------------------------

void GLRect::Draw(Brushwork& draw, const GPoint& p1, const GPoint& p2, double z)
{
    const BrushworkGL& gl = BrushworkGL::Current();
    pushIdentityProjection(gl);
    fillAndFrame(draw, p1, p2, z, m_face, m_grid, m_lineWidth);
    gl.PopMatrix();
}

// GLRectString ------------------------------------------------------------------------------

void GLRectString::Draw(Brushwork& draw, const GPoint3d& pos, const std::wstring& text)
{
    const BrushworkGL& gl = BrushworkGL::Current();
    pushIdentityProjection(gl);
    const QSize extent = draw.TextExtent(text);
    const QRect& view = draw.GetRect();
    // The view spans 2 units, so 20 pixels of text in a view 200 wide take 0.2, plus 0.025 for the
    // margin.
    const double w = extent.width() * 2.0 / view.width() + 0.025;
    const double h = extent.height() * 2.0 / view.height() + 0.025;
    fillAndFrame(draw, GPoint(pos.x, pos.y), GPoint(pos.x + w, pos.y + h), pos.z, m_face, m_grid,
                 m_lineWidth);
    draw.SetColor(m_text);
    // Starts half the margin in from the left, at the depth of the frame, so that the face does
    // not cover the text.
    draw.DrawString(GPoint3d(pos.x + 0.0125, pos.y + 0.02, pos.z - 0.01), text);
    gl.PopMatrix();
}

// GLImage -----------------------------------------------------------------------------------

struct GLImage::Record
{
    QImage image; // ARGB32
    unsigned char alpha = 255;
};

GLImage::GLImage() : m_rec(new Record) {}

GLImage::~GLImage() { delete m_rec; }

bool GLImage::LoadFile(const wchar_t* path)
{
    if (!path)
        return false;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(path), ec))
        return false;
    // From here the old image is gone: a file that exists but cannot be decoded leaves none, while
    // a missing one keeps it.
    m_rec->image = QImage();
    QImage decoded(QString::fromWCharArray(path));
    if (decoded.isNull())
        return false;
    m_rec->image = decoded.convertToFormat(QImage::Format_ARGB32);
    return !m_rec->image.isNull();
}

bool GLImage::IsValid() const { return !m_rec->image.isNull(); }
int GLImage::GetWidth() const { return m_rec->image.isNull() ? 0 : m_rec->image.width(); }
int GLImage::GetHeight() const { return m_rec->image.isNull() ? 0 : m_rec->image.height(); }
void GLImage::SetAlpha(unsigned char alpha) { m_rec->alpha = alpha; }

// A negative width asks for the image's size in pixels.
void GLImage::Draw(double x, double y) { Draw(x, y, -1.0); }

void GLImage::Draw(double x, double y, double width)
{
    const QImage& image = m_rec->image;
    if (image.isNull())
        return;
    const BrushworkGL& gl = BrushworkGL::Current();
    pushIdentityProjection(gl);
    gl.Enable(GL_LIGHTING);
    gl.Enable(GL_LIGHT0);
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

    const int iw = image.width();
    const int ih = image.height();
    // Rows are packed without gaps at 4 bytes a pixel, and the image's alpha replaces the file's:
    // 0xFF010203 with alpha 128 becomes 0x80010203.
    std::vector<quint32> pixels(static_cast<std::size_t>(iw) * ih);
    const quint32 alpha = static_cast<quint32>(m_rec->alpha) << 24;
    for (int row = 0; row < ih; ++row) {
        const auto* src = reinterpret_cast<const quint32*>(image.constScanLine(row));
        quint32* dst = pixels.data() + static_cast<std::size_t>(row) * iw;
        for (int col = 0; col < iw; ++col)
            dst[col] = (src[col] & 0x00FFFFFFu) | alpha;
    }
    // ARGB32 words are B, G, R, A bytes in memory on little-endian machines.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, iw, ih, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());

    const ClipBox b = viewportBox();
    // Steps the image's pixel size away from the anchor and converts back to units: in a 64 x 64
    // viewport a 16 x 16 image at (-0.5, -0.5) gives px 32 and py 64, so w0 and h0 are both 0.5.
    const int px = b.cx + Ortho::RoundInt(b.hw * x) + iw;
    const int py = b.cy + ih - Ortho::RoundInt(b.hh * y);
    const double w0 = std::fabs(static_cast<double>(px - b.cx) / b.hw - x);
    const double h0 = std::fabs(static_cast<double>(b.cy - py) / b.hh - y);
    double w = w0;
    double h = h0;
    if (width >= 0.0) {
        w = width;
        h = h0 * width / w0;
    }
    // Strip order is lower left, lower right, upper left, upper right. Texture row 0 is the
    // image's top, so the lower corners take t = 1.
    const GLdouble vertices[8] = {x, y, x + w, y, x, y + h, x + w, y + h};
    const GLdouble texCoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    gl.Enable(GL_TEXTURE_2D);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.VertexPointer(2, GL_DOUBLE, 0, vertices);
    gl.TexCoordPointer(2, GL_DOUBLE, 0, texCoords);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The arrays point into this frame: switch them off before leaving.
    gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.DisableClientState(GL_VERTEX_ARRAY);
    gl.Disable(GL_TEXTURE_2D);

    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.DeleteTextures(1, &texture);
    gl.Disable(GL_LIGHT0);
    gl.Disable(GL_LIGHTING);
    gl.PopMatrix();
}
