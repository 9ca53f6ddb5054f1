#pragma once
// Display attribute record and the base classes every map element and
// element block derives from.

#include "Brushwork.h"
#include "Figura.h"
#include "Ortho.h"

// Flag bits of the shape flags word read by the map elements.  Bits 0-11
// belong to the shape tree and are never changed by SetFlagEx/ClearFlagEx.
constexpr unsigned VKV_FLAG_ARROW = 0x1000u;        // draw arrow heads
constexpr unsigned VKV_FLAG_NODRAW = 0x80000u;      // block not drawn
constexpr unsigned VKV_FLAG_PECULIAR = 0x100000u;   // feature-specific rendering
constexpr unsigned VKV_FLAG_EXCLUDED = 0x80000000u; // block excluded
constexpr unsigned VKV_FLAG_TREE_BITS = 0xFFFu;     // bits owned by the shape tree

// Class ids of the element classes; they double as the data ids of the
// data blocks holding them.
enum VKVShapeId : unsigned short
{
    VKV_ID_FIGURA = 1002,
    VKV_ID_BLOCKBASE = 1003,
    VKV_ID_RDXBASE = 1101,
    VKV_ID_FOLDERBLOCK = 1102,
    VKV_ID_DATABLOCK = 1103,
    VKV_ID_POINT = 1104,
    VKV_ID_LINE = 1105,
    VKV_ID_AREA = 1106,
    VKV_ID_VECTOR = 1107,
    VKV_ID_POLE = 1108,
    VKV_ID_BOX = 1109,
    VKV_ID_DTLANE = 1110,
    VKV_ID_DTLANEARRAY = 1111,
    VKV_ID_NODE = 1112,
    VKV_ID_LANE = 1113,
    VKV_ID_INSTBASE = 1114,
    VKV_ID_INSTBASEPOINT = 1115,
    VKV_ID_INSTBASELINE = 1116,
    VKV_ID_INSTBASEAREA = 1117,
    VKV_ID_INSTBASEVECTOR = 1118,
    VKV_ID_INSTBASEPOLE = 1119,
    VKV_ID_INSTBASEBOX = 1120,
    VKV_ID_ROADEDGE = 1121,
    VKV_ID_CURBSTONE = 1122,
    VKV_ID_WHITELINE = 1123,
    VKV_ID_STOPLINE = 1124,
    VKV_ID_GUTTER = 1125,
    VKV_ID_PEDESTRIANCROSSING = 1126,
    VKV_ID_ZEBRAZONE = 1127,
    VKV_ID_ROADMARK = 1128,
    VKV_ID_WALKERAREA = 1129,
    VKV_ID_GUARDRAIL = 1130,
    VKV_ID_SIGN = 1131,
    VKV_ID_POLEFEATURE = 1132,
    VKV_ID_SIGNALLAMP = 1133,
    VKV_ID_TELEGRAPHPOLE = 1134,
    VKV_ID_STREETLAMP = 1135,
    VKV_ID_CROSSINGAREA = 1136,
    VKV_ID_SHOULDERCONCRETE = 1137,
    VKV_ID_VEHICLEENTRY = 1138,
    VKV_ID_ROADMIRROR = 1139,
    VKV_ID_WALLSURFACE = 1140,
    VKV_ID_FENCE = 1141,
    VKV_ID_RAILROADCROSSINGZONE = 1142,
};

// Colour, width and arrow size of an element or a data block. The arrow head itself is not
// kept: lines and lanes make it from their two ends when they draw it (VKVComputeArrow).
class VKVGLShapeAttr
{
public:
    BrushworkColorData color; // default opaque red
    int colorIndex;           // index into the element table's colours, -1 none
    unsigned char reserved;
    float lineWidth;    // default 4.0
    double arrowLength; // arrow length in drawing units, default 0

    VKVGLShapeAttr();
    VKVGLShapeAttr(const VKVGLShapeAttr& src) = default;
    VKVGLShapeAttr& operator=(const VKVGLShapeAttr& src) = default;

    // 0x00BBGGRR; the alpha is dropped.
    unsigned int GetColor() const;
};

// Arrow head from p to q of length s (drawing units), shortened to half the distance on short
// segments: out = tip q, left corner, right corner (left seen from p towards q, about +z).
void VKVComputeArrow(const GPoint3d& p, const GPoint3d& q, double s, GPoint3d out[3]);

// A shape carrying a display attribute.
class VKVFigura : public GLShape
{
public:
    VKVFigura();
    VKVFigura(const VKVFigura& src);
    ~VKVFigura() override;

    GLShape* Clone() const override;
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;

    virtual void SetFlagEx(unsigned flag);
    virtual void ClearFlagEx(unsigned flag);

    VKVGLShapeAttr& VkvAttribute() { return m_attr; }
    const VKVGLShapeAttr& VkvAttribute() const { return m_attr; }

    // false while bit 31 or the not-drawn bit is set
    bool IsDrawFlag() const;
    // true shows (clears the not-drawn bit), false hides
    void SetDraw(bool show);

    bool IsArrowFlag() const;
    bool IsPeculiarFlag() const;

private:
    VKVGLShapeAttr m_attr;
};

// The shape as a figure, or null: every element class is one, blocks are not. Cheaper than a
// dynamic_cast for the element classes, which are told apart by their class id.
VKVFigura* VKVAsFigura(GLShape* shape);
const VKVFigura* VKVAsFigura(const GLShape* shape);

// A shape block carrying a display attribute.
class VKVGLShapeBlockBase : public GLShapeBlock
{
public:
    VKVGLShapeBlockBase();
    VKVGLShapeBlockBase(const VKVGLShapeBlockBase& src);
    ~VKVGLShapeBlockBase() override;

    GLShape* Clone() const override;
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;

    virtual void SetFlagEx(unsigned flag);
    virtual void ClearFlagEx(unsigned flag);

    VKVGLShapeAttr& VkvAttribute() { return m_attr; }
    const VKVGLShapeAttr& VkvAttribute() const { return m_attr; }

    bool IsDrawFlag() const { return true; }
    void SetDraw(bool show);

private:
    VKVGLShapeAttr m_attr;
};
