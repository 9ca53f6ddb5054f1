/*
 * Stores the colour, line width and arrow size that shapes and shape blocks carry, and guards the
 * flag word they share with the shape tree. Figures and blocks follow the same pattern side by
 * side: a copy goes through the tree class first and the attribute second, and SetFlagEx and
 * ClearFlagEx mask out bits 0-11. A plain GLShape is turned back into a figure by its class id.
 * Arrow heads are worked out on demand from two end points.
 */
#include "VKVFigura.h"

#include <cmath>

VKVGLShapeAttr::VKVGLShapeAttr() : colorIndex(-1), reserved(0), lineWidth(4.0f), arrowLength(0.0)
{
    color.alpha = 255;
    color.red = 255;
    color.green = 0;
    color.blue = 0;
}

unsigned int VKVGLShapeAttr::GetColor() const
{
    return static_cast<unsigned int>(color.red) | (static_cast<unsigned int>(color.green) << 8) |
           (static_cast<unsigned int>(color.blue) << 16);
}

void VKVComputeArrow(const GPoint3d& p, const GPoint3d& q, double s, GPoint3d out[3])
{
    const double d = Ortho::GetDistance(p, q);
    GVector3d u(q.x - p.x, q.y - p.y, q.z - p.z);
    u.ToUnit();
    // The cap keeps the head within half of a short segment. With p = (0,0,0), q = (10,0,0) and s
    // = 2 the base is (8,0,0) and the corners are (8,1,0) and (8,-1,0); s = 8 is cut to 5.
    const double len = s <= d / 2.0 ? s : d / 2.0;
    u *= len;
    const GPoint3d base(q.x - u.x, q.y - u.y, q.z - u.z);
    GVector3d v = u / 2.0;
    v.RotateAxis(M_PI / 2.0, 2);
    out[0] = q;
    out[1] = GPoint3d(base.x + v.x, base.y + v.y, base.z + v.z);
    out[2] = GPoint3d(base.x - v.x, base.y - v.y, base.z - v.z);
}

// ---------------------------------------------------------------- VKVFigura

VKVFigura::VKVFigura() = default;
VKVFigura::VKVFigura(const VKVFigura& src) : GLShape(src), m_attr(src.m_attr) {}
VKVFigura::~VKVFigura() = default;

GLShape* VKVFigura::Clone() const { return new VKVFigura(*this); }

bool VKVFigura::CopyTo(GLShape& target) const
{
    auto* t = dynamic_cast<VKVFigura*>(&target);
    // The cast also accepts derived classes, so the id check is what refuses a copy between
    // related classes. The attribute is written last, so a refused copy leaves it alone.
    if (!t || target.GetID() != GetID() || !GLShape::CopyTo(target))
        return false;
    t->m_attr = m_attr;
    return true;
}

unsigned short VKVFigura::GetID() const { return VKV_ID_FIGURA; }

void VKVFigura::SetFlagEx(unsigned flag) { SetFlag(flag & ~VKV_FLAG_TREE_BITS); }
void VKVFigura::ClearFlagEx(unsigned flag) { ClearFlag(flag & ~VKV_FLAG_TREE_BITS); }

bool VKVFigura::IsDrawFlag() const { return (GetFlag() & (VKV_FLAG_EXCLUDED | VKV_FLAG_NODRAW)) == 0; }

void VKVFigura::SetDraw(bool show)
{
    if (show)
        ClearFlag(VKV_FLAG_NODRAW);
    else
        SetFlag(VKV_FLAG_NODRAW);
}

namespace {

bool isElementId(unsigned short id)
{
    // The two block ids lie inside the range but are not figures. A class given any other id in
    // the range must derive from VKVFigura, because VKVAsFigura casts on the id alone.
    return id == VKV_ID_FIGURA || (id >= VKV_ID_RDXBASE && id <= VKV_ID_RAILROADCROSSINGZONE &&
                                   id != VKV_ID_FOLDERBLOCK && id != VKV_ID_DATABLOCK);
}

} // namespace

VKVFigura* VKVAsFigura(GLShape* shape)
{
    if (!shape)
        return nullptr;
    if (isElementId(shape->GetID()))
        return static_cast<VKVFigura*>(shape);
    return dynamic_cast<VKVFigura*>(shape);
}

const VKVFigura* VKVAsFigura(const GLShape* shape) { return VKVAsFigura(const_cast<GLShape*>(shape)); }

bool VKVFigura::IsArrowFlag() const { return (GetFlag() & VKV_FLAG_ARROW) != 0; }
bool VKVFigura::IsPeculiarFlag() const { return (GetFlag() & VKV_FLAG_PECULIAR) != 0; }

// ------------------------------------------------------ VKVGLShapeBlockBase

VKVGLShapeBlockBase::VKVGLShapeBlockBase() = default;
VKVGLShapeBlockBase::VKVGLShapeBlockBase(const VKVGLShapeBlockBase& src)
    : GLShapeBlock(src), m_attr(src.m_attr)
{}
VKVGLShapeBlockBase::~VKVGLShapeBlockBase() = default;

GLShape* VKVGLShapeBlockBase::Clone() const { return new VKVGLShapeBlockBase(*this); }

bool VKVGLShapeBlockBase::CopyTo(GLShape& target) const
{
    auto* t = dynamic_cast<VKVGLShapeBlockBase*>(&target);
    if (!t || target.GetID() != GetID() || !GLShapeBlock::CopyTo(target))
        return false;
    t->m_attr = m_attr;
    return true;
}

unsigned short VKVGLShapeBlockBase::GetID() const { return VKV_ID_BLOCKBASE; }

void VKVGLShapeBlockBase::SetFlagEx(unsigned flag) { SetFlag(flag & ~VKV_FLAG_TREE_BITS); }
void VKVGLShapeBlockBase::ClearFlagEx(unsigned flag) { ClearFlag(flag & ~VKV_FLAG_TREE_BITS); }

void VKVGLShapeBlockBase::SetDraw(bool show)
{
    if (show)
        ClearFlag(VKV_FLAG_NODRAW);
    else
        SetFlag(VKV_FLAG_NODRAW);
}
