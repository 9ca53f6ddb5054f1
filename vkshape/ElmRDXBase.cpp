/*
 * Implements the base class of the map elements and the two blocks that group them, a data block
 * and a folder block. Clone makes a new object through the copy constructor, while CopyTo writes
 * into an existing object and refuses one of another class. The blocks keep their own fields in a
 * private Record on the heap, and their flags decide whether Draw does anything. Data blocks take
 * their revision numbers from one process-wide counter, so Touch gives a block a number that no
 * other block has had.
 */
#include "ElmRDXBase.h"

#include <atomic>

namespace {

// Atomic, so that blocks made or touched on several threads at once still get different numbers.
// The first number handed out is 1.
std::atomic<unsigned long long> g_revision{0};

// Either flag alone is enough to hide a block.
bool hiddenByFlags(unsigned flags) { return (flags & (VKV_FLAG_EXCLUDED | VKV_FLAG_NODRAW)) != 0; }

} // namespace

// --------------------------------------------------------------- ElmRDXBase

ElmRDXBase::ElmRDXBase() = default;
ElmRDXBase::ElmRDXBase(const ElmRDXBase& src) : VKVFigura(src), m_rdxId(src.m_rdxId) {}
ElmRDXBase::~ElmRDXBase() = default;

GLShape* ElmRDXBase::Clone() const { return new ElmRDXBase(*this); }

bool ElmRDXBase::CopyTo(GLShape& target) const
{
    auto* t = dynamic_cast<ElmRDXBase*>(&target);
    // The dynamic_cast alone would also accept a class derived from this one, so the ids are
    // compared as well. GetID is virtual: when a derived class calls this as its base step, both
    // sides give the derived id and the test still passes.
    if (!t || target.GetID() != GetID() || !VKVFigura::CopyTo(target))
        return false;
    t->m_rdxId = m_rdxId;
    return true;
}

unsigned short ElmRDXBase::GetID() const { return VKV_ID_RDXBASE; }

// ------------------------------------------------------ ElementRDXDataBlock

struct ElementRDXDataBlock::Record
{
    int blockDataId = 0;
    bool listDraw = false;
    bool typed = false;
    int blockDataType = 0;
    VKVGLShapeAttr attr;
    std::wstring fileName;
    unsigned long long revision = ++g_revision;
};

ElementRDXDataBlock::ElementRDXDataBlock(const std::wstring& name, int blockDataId, bool listDraw, bool typed,
                                         int blockDataType)
    : m_rec(std::make_unique<Record>())
{
    SetName(name);
    m_rec->blockDataId = blockDataId;
    m_rec->listDraw = listDraw;
    m_rec->typed = typed;
    m_rec->blockDataType = blockDataType;
}

ElementRDXDataBlock::ElementRDXDataBlock(const ElementRDXDataBlock& src)
    : GLShapeBlock(src), m_rec(std::make_unique<Record>(*src.m_rec))
{
    // The copied Record carries the source's revision, as the member initializer does not run on a
    // copy. Without a fresh number the two blocks could not be told apart by revision.
    Touch();
}

// Defined here, where Record is complete, because unique_ptr needs the full type to delete it.
ElementRDXDataBlock::~ElementRDXDataBlock() = default;

GLShape* ElementRDXDataBlock::Clone() const { return new ElementRDXDataBlock(*this); }

bool ElementRDXDataBlock::CopyTo(GLShape& target) const
{
    auto* t = dynamic_cast<ElementRDXDataBlock*>(&target);
    if (!t || target.GetID() != GetID() || !GLShapeBlock::CopyTo(target))
        return false;
    *t->m_rec = *m_rec;
    // The assignment above also overwrote the target's revision with the source's, so the target
    // needs a new one.
    t->Touch();
    return true;
}

unsigned long long ElementRDXDataBlock::Revision() const { return m_rec->revision; }
void ElementRDXDataBlock::Touch() { m_rec->revision = ++g_revision; }

unsigned short ElementRDXDataBlock::GetID() const { return VKV_ID_DATABLOCK; }

void ElementRDXDataBlock::Draw(Brushwork& draw)
{
    if (hiddenByFlags(GetFlag()))
        return;
    GLShapeBlock::Draw(draw);
}

int ElementRDXDataBlock::GetBlockDataId() const { return m_rec->blockDataId; }
int ElementRDXDataBlock::GetBlockDataType() const { return m_rec->blockDataType; }
bool ElementRDXDataBlock::IsTyped() const { return m_rec->typed; }
void ElementRDXDataBlock::SetListDraw(bool listDraw) { m_rec->listDraw = listDraw; }
bool ElementRDXDataBlock::IsListDraw() const { return m_rec->listDraw; }
VKVGLShapeAttr& ElementRDXDataBlock::VkvAttribute() { return m_rec->attr; }
const VKVGLShapeAttr& ElementRDXDataBlock::VkvAttribute() const { return m_rec->attr; }

void ElementRDXDataBlock::SetDraw(bool show)
{
    // Only VKV_FLAG_NODRAW changes here. A block that also has VKV_FLAG_EXCLUDED stays hidden
    // after SetDraw(true), and IsDrawFlag still returns false.
    if (show)
        ClearFlag(VKV_FLAG_NODRAW);
    else
        SetFlag(VKV_FLAG_NODRAW);
}

bool ElementRDXDataBlock::IsDrawFlag() const { return !hiddenByFlags(GetFlag()); }

void ElementRDXDataBlock::SetDataColor(const BrushworkColorData& c)
{
    // Shapes in the chain that are not figures are skipped. One Touch after the loop covers the
    // whole change.
    for (GLShape* s = TopShape(); s; s = s->GetNextShape()) {
        if (auto* fig = dynamic_cast<VKVFigura*>(s))
            fig->VkvAttribute().color = c;
    }
    Touch();
}

void ElementRDXDataBlock::SetFileName(const std::wstring& fileName) { m_rec->fileName = fileName; }
const std::wstring& ElementRDXDataBlock::GetFileName() const { return m_rec->fileName; }

// -------------------------------------------------------- ElmRDXFolderBlock

struct ElmRDXFolderBlock::Record
{
    GLProperty property;
    bool listDraw = true;
};

ElmRDXFolderBlock::ElmRDXFolderBlock() : m_rec(std::make_unique<Record>()) {}

// A copy gets a property set of its own; only the list switch is taken over.
ElmRDXFolderBlock::ElmRDXFolderBlock(const ElmRDXFolderBlock& src)
    : GLShapeBlock(src), m_rec(std::make_unique<Record>())
{
    m_rec->listDraw = src.m_rec->listDraw;
}

ElmRDXFolderBlock::~ElmRDXFolderBlock() = default;

GLShape* ElmRDXFolderBlock::Clone() const { return new ElmRDXFolderBlock(*this); }

bool ElmRDXFolderBlock::CopyTo(GLShape& target) const
{
    if (!dynamic_cast<ElmRDXFolderBlock*>(&target) || target.GetID() != GetID())
        return false;
    return GLShapeBlock::CopyTo(target);
}

unsigned short ElmRDXFolderBlock::GetID() const { return VKV_ID_FOLDERBLOCK; }

void ElmRDXFolderBlock::Draw(Brushwork& draw)
{
    if (hiddenByFlags(GetFlag()))
        return;
    GLShapeBlock::Draw(draw);
}

GLProperty& ElmRDXFolderBlock::Property() { return m_rec->property; }
const GLProperty& ElmRDXFolderBlock::Property() const { return m_rec->property; }

short ElmRDXFolderBlock::AddLayer(const std::wstring& name)
{
    return m_rec->property.LayerTable().Add(name, true, nullptr);
}

void ElmRDXFolderBlock::SetListDraw(bool listDraw) { m_rec->listDraw = listDraw; }
bool ElmRDXFolderBlock::IsListDraw() const { return m_rec->listDraw; }
bool ElmRDXFolderBlock::IsDrawFlag() const { return !hiddenByFlags(GetFlag()); }

void ElmRDXFolderBlock::SetDraw(bool show)
{
    if (show)
        ClearFlag(VKV_FLAG_NODRAW);
    else
        SetFlag(VKV_FLAG_NODRAW);
}
