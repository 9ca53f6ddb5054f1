#pragma once
// Element base class and the two blocks that group the elements of a load.

#include <cstddef>
#include <memory>
#include <string>

#include "VKVFigura.h"

// A map element: a figure built from one map object.
class ElmRDXBase : public VKVFigura
{
public:
    // Elements come from per-thread memory blocks: a load makes millions of them on every
    // core at once and frees them together. new and delete work as usual.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    ElmRDXBase();
    ElmRDXBase(const ElmRDXBase& src);
    ~ElmRDXBase() override;

    GLShape* Clone() const override;
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;

    // ID of the map object the element was built from
    int& RDXID() { return m_rdxId; }
    const int& RDXID() const { return m_rdxId; }

private:
    int m_rdxId = 0;
};

// What the element memory blocks of the calling thread have handed out and taken from the
// heap so far (for estimates of the elements' memory), and the blocks alive in the process.
struct VKVElementMemoryCounters
{
    std::size_t handed = 0; // bytes of elements carved out on this thread
    std::size_t taken = 0;  // bytes of blocks this thread took from the heap
};
VKVElementMemoryCounters VKVElementMemoryOfThread();
std::size_t VKVElementMemoryBlocks();

// The elements of one feature kind and type.
class ElementRDXDataBlock : public GLShapeBlock
{
public:
    ElementRDXDataBlock(const std::wstring& name, int blockDataId, bool listDraw, bool typed,
                        int blockDataType);
    ElementRDXDataBlock(const ElementRDXDataBlock& src);
    ~ElementRDXDataBlock() override;

    GLShape* Clone() const override;
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;
    void Draw(Brushwork& draw) override;

    int GetBlockDataId() const;
    int GetBlockDataType() const;
    bool IsTyped() const;

    void SetListDraw(bool listDraw);
    bool IsListDraw() const;

    VKVGLShapeAttr& VkvAttribute();
    const VKVGLShapeAttr& VkvAttribute() const;

    // true shows the block, false hides it
    void SetDraw(bool show);
    bool IsDrawFlag() const;

    // Gives every figure of the block the colour c; the block's own
    // attribute keeps its colour.
    void SetDataColor(const BrushworkColorData& c);

    void SetFileName(const std::wstring& fileName);
    const std::wstring& GetFileName() const;

    // A number unique in the process, new after every change to what the block's elements
    // draw; views keep what they captured of the block while it stays the same. SetDataColor
    // and SetDraw renew it; whoever changes elements otherwise calls Touch.
    unsigned long long Revision() const;
    void Touch();

private:
    struct Record;
    std::unique_ptr<Record> m_rec;
};

// The data blocks of one load.
class ElmRDXFolderBlock : public GLShapeBlock
{
public:
    ElmRDXFolderBlock();
    ElmRDXFolderBlock(const ElmRDXFolderBlock& src);
    ~ElmRDXFolderBlock() override;

    GLShape* Clone() const override;
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;
    void Draw(Brushwork& draw) override;

    GLProperty& Property();
    const GLProperty& Property() const;
    // index of a new shown layer called name in the folder's own layer table
    short AddLayer(const std::wstring& name);

    void SetListDraw(bool listDraw);
    bool IsListDraw() const;

    bool IsDrawFlag() const;
    // true shows the folder, false hides it
    void SetDraw(bool show);

private:
    struct Record;
    std::unique_ptr<Record> m_rec;
};
