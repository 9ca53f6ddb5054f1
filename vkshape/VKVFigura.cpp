#include "VKVFigura.h"

VKVGLShapeAttr::VKVGLShapeAttr() : colorIndex(-1), reserved(0), lineWidth(4.0f)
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

// ---------------------------------------------------------------- VKVFigura

VKVFigura::VKVFigura() = default;
VKVFigura::VKVFigura(const VKVFigura& src) : GLShape(src), m_attr(src.m_attr) {}
VKVFigura::~VKVFigura() = default;

GLShape* VKVFigura::Clone() const { return new VKVFigura(*this); }

bool VKVFigura::CopyTo(GLShape& target) const
{
    auto* t = dynamic_cast<VKVFigura*>(&target);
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
