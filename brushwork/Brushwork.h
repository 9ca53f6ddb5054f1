#pragma once

#include "BrushworkDC.h"
#include "BrushworkGL.h"

#include <QPoint>
#include <QRect>

#include <string>

class GPoint;
class GPoint3d;
class GArea3d;

// Alpha, red, green, blue bytes; read as one little-endian 32-bit value alpha is bits 0-7.
struct BrushworkColorData
{
    unsigned char alpha = 0;
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
};

// Pixels per drawing unit by position: how fine a shape drawn there needs to be.
class BrushworkDetail
{
public:
    virtual ~BrushworkDetail() = default;
    virtual double PixelsPerUnit(const GPoint3d& p) const = 0;
};

// The drawing context of one repaint: current colour, point size, line width, polygon fill
// mode per face and font. Primitives go out at once as immediate-mode OpenGL through
// BrushworkGL::Current(). The view rectangle is taken as left, top, left + width, top + height.
class Brushwork
{
public:
    enum Face : int
    {
        FaceFront = 0,
        FaceBack = 1,
        FaceBoth = 2
    };
    enum Mode : int
    {
        ModeLine = 0,
        ModeFill = 1
    }; // any non-zero mode fills

    // dc may be null: strings are then not drawn.
    Brushwork(BrushworkDC* dc, const QRect& rect);
    Brushwork(const Brushwork&) = delete;
    Brushwork& operator=(const Brushwork&) = delete;
    // Puts back the font that SetFont replaced.
    ~Brushwork();

    BrushworkDC* GetDC() const;
    const QRect& GetRect() const;

    void SetColor(const BrushworkColorData& color);
    const BrushworkColorData& GetColor() const;
    void SetPointSize(float size);
    float GetPointSize() const;
    void SetLineWidth(float width);
    float GetLineWidth() const;
    // Other face values are ignored.
    void SetPolygonMode(Face face, Mode mode);
    Mode GetFrontPolygonMode() const;
    Mode GetBackPolygonMode() const;
    // Selects a fixed-pitch font of pixel height |height| (0: the default size) named face
    // into the device, restoring first the font an earlier call replaced.
    void SetFont(const wchar_t* face, int height);

    void DrawPoint(const GPoint3d& p);
    void DrawLine(const GPoint3d& a, const GPoint3d& b);
    // Face modes applied.
    void DrawTriangle(const GPoint3d& a, const GPoint3d& b, const GPoint3d& c);
    // Each point with the normal after it; face modes applied.
    void DrawTriangle(const GPoint3d& a, const GPoint3d& na, const GPoint3d& b, const GPoint3d& nb,
                      const GPoint3d& c, const GPoint3d& nc);
    // Triangle strips; the polygon mode in OpenGL is left as it is.
    void DrawTriangle(const GPoint3d* points, int count);
    void DrawTriangle(const GPoint3d* points, const GPoint3d* normals, int count);
    // Three points with 0x00BBGGRR colours and the context's alpha; flag 0 gives a reddish
    // highlight (each channel halved, red + 0.5).
    void DrawTriangleColor(const GPoint3d* points, const unsigned long* colors, int flag);
    void DrawPolyLine(const GPoint3d* points, int count, bool closed);
    // The polygon mode in OpenGL is left as it is.
    void DrawPolygon(const GPoint3d* points, int count);
    void DrawArea3dTriangles(const GArea3d& box);
    // Bitmap text at pos (normalised device coordinates with an identity modelview); lines
    // split at line feeds stack upwards from the last one. Leaves GL_PROJECTION as the
    // matrix mode.
    void DrawString(const GPoint3d& pos, const std::wstring& text);

    // Level of detail: null (the default) draws every shape in full.
    void SetDetail(const BrushworkDetail* detail);
    const BrushworkDetail* GetDetail() const;
    // Pixels per drawing unit at p; 0 without a level of detail (draw in full).
    double PixelsPerUnit(const GPoint3d& p) const;

    // State a drawing depends on: which parts of the context it read (by a getter or a
    // primitive) before setting them, and which it set. Bits of StateBit.
    enum StateBit : unsigned
    {
        StateColor = 0x1,
        StatePointSize = 0x2,
        StateLineWidth = 0x4,
        StateFaceModes = 0x8, // the context's front and back modes
        StateGLPolygon = 0x10 // the polygon mode last applied to OpenGL
    };
    // Starts noting reads and sets afresh.
    void ResetStateUse();
    unsigned StateRead() const;
    unsigned StateSet() const;

    // Pixel width and height of a text in the device's font (lines at line feeds, empty ones
    // dropped): widest line and sum of line heights. (0, 0) without device.
    QSize TextExtent(const std::wstring& text) const;

private:
    struct Record;
    Record* m_rec;
};

// Window pixels <-> normalised device coordinates over a rectangle.
class GLPointExchange
{
public:
    // The current OpenGL viewport.
    GLPointExchange();
    explicit GLPointExchange(const QRect& rect);

    void FormToNormal(const QPoint& p, GPoint* out) const;
    void NormalToForm(const GPoint& n, QPoint* out) const;

private:
    int m_cx, m_cy, m_hw, m_hh;
};

// A filled, framed rectangle in normalised device coordinates.
class GLRect
{
public:
    void SetFaceColor(const BrushworkColorData& c) { m_face = c; }
    void SetGridColor(const BrushworkColorData& c) { m_grid = c; }
    void SetLineWidth(float w) { m_lineWidth = w; }
    void Draw(Brushwork& draw, const GPoint& p1, const GPoint& p2, double z);

private:
    BrushworkColorData m_face;
    BrushworkColorData m_grid;
    float m_lineWidth = 1.0f;
};

// A framed text label in normalised device coordinates.
class GLRectString
{
public:
    void SetLineWidth(float w) { m_lineWidth = w; }
    void SetFaceColor(const BrushworkColorData& c) { m_face = c; }
    void SetGridColor(const BrushworkColorData& c) { m_grid = c; }
    void SetStringColor(const BrushworkColorData& c) { m_text = c; }
    void Draw(Brushwork& draw, const GPoint3d& pos, const std::wstring& text);

private:
    float m_lineWidth = 1.0f;
    BrushworkColorData m_face;
    BrushworkColorData m_grid;
    BrushworkColorData m_text;
};

// A decoded image drawn as a texture in normalised device coordinates.
class GLImage
{
public:
    GLImage();
    GLImage(const GLImage&) = delete;
    GLImage& operator=(const GLImage&) = delete;
    ~GLImage();

    // False when the file does not exist (the previous image stays); else true when it decodes.
    bool LoadFile(const wchar_t* path);
    bool IsValid() const;
    int GetWidth() const;
    int GetHeight() const;
    void SetAlpha(unsigned char alpha);
    // Lower-left corner at (x, y): at pixel size, or width wide with the aspect kept.
    void Draw(double x, double y);
    void Draw(double x, double y, double width);

private:
    struct Record;
    Record* m_rec;
};
