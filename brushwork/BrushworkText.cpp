/*
 * Turns characters into OpenGL bitmaps and measures text with Qt fonts. MakeGlyphList paints a
 * glyph into a greyscale image, packs it to one bit per pixel and compiles it into a display list
 * whose bitmap also moves the raster position on, so lists called in a row set a line of text. The
 * device part holds the selected font and gives pixel extents.
 */
#include "BrushworkText.h"
#include "BrushworkDC.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>

std::vector<std::wstring> BrushworkText::SplitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        // Without a further line feed this is size + 1, which ends the loop.
        start = end + 1;
    }
    return lines;
}

bool BrushworkText::MakeGlyphList(const BrushworkGL& gl, const QFont& font, wchar_t ch, GLuint list)
{
    const char32_t code = static_cast<char32_t>(ch);
    const QString s = QString::fromUcs4(&code, 1);
    const QFontMetrics fm(font);
    const int advance = fm.horizontalAdvance(s);
    const QRect box = fm.boundingRect(s);
    // A glyph reaching left of its origin needs room: left -2, right 9 and advance 10 give xoff 2
    // and width 12.
    const int xoff = std::max(0, -box.left());
    const int width = std::max(advance, box.right() + 1) + xoff;
    const int height = fm.ascent() + fm.descent();

    std::vector<GLubyte> bits;
    if (width > 0 && height > 0) {
        QImage glyph(width, height, QImage::Format_Grayscale8);
        if (glyph.isNull())
            return false;
        glyph.fill(0);
        {
            // The painter must end before the pixels are read, hence the block.
            QPainter painter(&glyph);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(xoff, fm.ascent(), s);
        }
        // glBitmap rows go bottom up, most significant bit first, padded to 4 bytes.
        const int rowBytes = ((width + 7) / 8 + 3) & ~3;
        // A width of 33 needs 5 bytes and is padded to 8.
        bits.assign(static_cast<std::size_t>(rowBytes) * height, 0);
        for (int y = 0; y < height; ++y) {
            const uchar* src = glyph.constScanLine(height - 1 - y);
            GLubyte* dst = bits.data() + static_cast<std::size_t>(y) * rowBytes;
            for (int x = 0; x < width; ++x)
                if (src[x] >= 128)
                    dst[x >> 3] |= static_cast<GLubyte>(0x80u >> (x & 7));
        }
    }

    // The bitmap is unpacked while the list is compiled, so these settings matter here and not
    // when the list is called; the pop restores the caller's.
    gl.PushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    gl.PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    gl.PixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    gl.NewList(list, GL_COMPILE);
    // An empty glyph still gets a bitmap of size 0, which advances the raster position. The origin
    // lies descent rows up because rows start at the bottom.
    gl.Bitmap(bits.empty() ? 0 : width, bits.empty() ? 0 : height, static_cast<GLfloat>(xoff),
              static_cast<GLfloat>(fm.descent()), static_cast<GLfloat>(advance), 0.0f,
              bits.empty() ? nullptr : bits.data());
    gl.EndList();
    gl.PopClientAttrib();
    return true;
}

// BrushworkDC -------------------------------------------------------------------------------

BrushworkDC::BrushworkDC() : m_font(DefaultFont()) {}

BrushworkDC::BrushworkDC(const QFont& font) : m_font(font) {}

QFont BrushworkDC::SelectFont(const QFont& font)
{
    QFont previous = m_font;
    m_font = font;
    return previous;
}

QSize BrushworkDC::TextExtent(const std::wstring& text) const
{
    const QFontMetrics fm(m_font);
    // The height depends on the font alone, so empty text is still one line high.
    return QSize(fm.horizontalAdvance(QString::fromStdWString(text)), fm.height());
}

QFont BrushworkDC::DefaultFont()
{
    QFont font;
    if (QGuiApplication::instance()) {
        const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
        if (!families.isEmpty())
            font = QFont(families.front());
    }
    font.setPixelSize(16);
    return font;
}
