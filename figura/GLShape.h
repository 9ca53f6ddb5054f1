#pragma once

#include "GLList.h"
#include "GLProperty.h"

#include <memory>
#include <string>

// Shapes and the blocks that own them in drawing order.

class Brushwork;
class GPoint3d;
class GLShapeBlock;
class GLShapeGroup;
class GLShapeTable;

// Bits 0-11 of the flags word belong to the tree; SetFlag/ClearFlag touch only the others.
constexpr unsigned GLShapeFlagBlock = 0x1;
constexpr unsigned GLShapeFlagGroup = 0x2;
constexpr unsigned GLShapeFlagTreeBits = 0xFFF;
constexpr unsigned GLShapeFlagNoDraw = 0x80000;
constexpr unsigned GLShapeFlagExcluded = 0x80000000u;

class GLShape : public GLListItem
{
public:
    ~GLShape() override;

    virtual GLShape* Clone() const;
    // Copies flags, name, note, attribute code, selection and attribute; false when the
    // target's class identifier differs.
    virtual bool CopyTo(GLShape& target) const;
    virtual unsigned short GetID() const;
    virtual const std::wstring& GetName() const;
    virtual unsigned GetNo() const;
    virtual void Draw(Brushwork& draw);
    virtual bool Contains(GPoint3d& p) const;
    virtual GLShapeGroup* GetBelongingGroup() const;
    virtual GLShapeTable* GetBelongingTable() const;
    virtual const std::wstring& GetNote() const;
    virtual const std::wstring& GetAtrCode() const;
    virtual void SetName(const std::wstring& name);
    virtual void SetNote(const std::wstring& note);
    virtual void SetAtrCode(const std::wstring& code);

    short Layer() const { return m_attr.layer; }
    short& Layer() { return m_attr.layer; }
    GLShapeAttr& Attribute() { return m_attr; }
    const GLShapeAttr& Attribute() const { return m_attr; }

    const unsigned& GetFlag() const { return m_flag; }
    void SetFlag(unsigned v) { m_flag |= v & ~GLShapeFlagTreeBits; }
    void ClearFlag(unsigned v) { m_flag &= ~(v & ~GLShapeFlagTreeBits); }

    bool GetSelect() const { return m_select; }
    void SetSelect(bool s) { m_select = s; }

    // The block whose list holds the shape, or null.
    GLShapeBlock* GetParentBlock() const;
    GLShape* GetNextShape();
    const GLShape* GetNextShape() const;
    GLShape* GetPrevShape();
    const GLShape* GetPrevShape() const;

protected:
    GLShape();
    // Copies flags, strings, selection and attribute; the copy is unlinked and unnumbered.
    GLShape(const GLShape& src);
    GLShape& operator=(const GLShape&) = delete;

    // Sets child's parent to this shape's parent.
    virtual void SetParent(GLShape* child);
    // CopyTo without the identifier check.
    void copyto(GLShape& target) const;

private:
    friend class GLShapeBlock;
    friend class GLShapeGroup;
    friend class GLShapeTable;

    // Name, note and attribute code; most shapes (the map's elements) have none, so the
    // three are kept apart and made on the first non-empty one.
    struct Texts
    {
        std::wstring name;
        std::wstring note;
        std::wstring atrcode;
    };
    Texts& texts();

    // The parent block is the holder of the list the shape is in (GLList::Holder), not kept here.
    bool m_select = false;
    GLShapeAttr m_attr;
    unsigned m_flag = 0;
    unsigned m_number = 0;
    std::unique_ptr<Texts> m_texts;
};

class GLShapeBlock : public GLShape
{
public:
    GLShapeBlock();
    // Copies the shape part and appends a clone of every child of src.
    GLShapeBlock(const GLShapeBlock& src);
    ~GLShapeBlock() override;

    GLShape* Clone() const override;
    // Replaces target's children by clones of this block's; the block's own fields stay.
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;
    // Draw pass over the children (flag and layer rules).
    void Draw(Brushwork& draw) override;
    // One child of the block by the same rules.
    void DrawChild(Brushwork& draw, GLShape* child);
    GLShapeGroup* GetBelongingGroup() const override;
    GLShapeTable* GetBelongingTable() const override;

    // Inserts behind after (at the top for null after), numbering with no (0: issue one).
    virtual bool AddShape(GLShape* shape, GLShape* after, unsigned no);
    virtual bool AddShape(GLShape* shape, bool atTail);
    // Removes and destroys one child.
    virtual bool RemoveShape(GLShape* shape);
    virtual void RemoveAll();

    int GetCount() const;
    GLShape* TopShape();
    const GLShape* TopShape() const;
    GLShape* TailShape();
    const GLShape* TailShape() const;
    GLList* GetList() const { return m_list; }

    static GLShape* CreateObject();

protected:
    void SetParent(GLShape* child) override;
    bool AddShape(GLShape* shape, bool atTail, unsigned no);

private:
    bool canTake(const GLShape* shape) const;
    static void linkSubtree(GLShapeBlock* block);
    void attach(GLShape* shape, unsigned no);

    friend class GLShapeGroup;
    friend class GLShapeTable;

    GLList* m_list;
    GLShapeGroup* m_group = nullptr;
    // Set once a block joins the list (and kept): a block without it holds shapes only, so the
    // walks over a subtree need not visit its children.
    bool m_mayHoldBlocks = false;
};

inline GLShapeBlock* GLShape::GetParentBlock() const
{
    // Only blocks give their lists a holder.
    const GLList* list = OwnerList();
    return list ? static_cast<GLShapeBlock*>(list->Holder()) : nullptr;
}

class GLShapeGroup : public GLShapeBlock
{
public:
    GLShapeGroup();
    // The copy holds clones of src's children and belongs to no table.
    GLShapeGroup(const GLShapeGroup& src);

    GLShape* Clone() const override;
    bool CopyTo(GLShape& target) const override;
    unsigned short GetID() const override;
    GLShapeTable* GetBelongingTable() const override;

    // Moves a shape of this group's tree into this group's own list behind after, keeping
    // its number.
    bool MoveShape(GLShape* shape, GLShape* after);
    bool MoveTop(GLShape* shape);
    bool MoveTail(GLShape* shape);

    static GLShape* CreateObject();

protected:
    void SetParent(GLShape* child) override;

private:
    friend class GLShapeBlock;
    friend class GLShapeTable;
    GLShapeTable* m_table = nullptr;
};
