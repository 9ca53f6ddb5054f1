/*
 * Builds a tree of shapes in which blocks and groups own their children, and keeps group links,
 * table registration and ownership in step as it changes. AddShape asks canTake, links the shape
 * into m_list, and lets attach pass the group and table links down before the table registers it.
 * RemoveShape and RemoveAll go the other way: out of the table first, then deleted. A plain block
 * finds its table through m_group, a group through its own m_table. Drawing walks the lists from
 * top to tail and filters children by flags and layer.
 */
#include "GLShape.h"
#include "GLShapeTable.h"

namespace {

// The cast is unchecked, so a block's list may hold nothing but GLShape objects; AddShape keeps
// that by its parameter type.
const GLShape* asShape(const GLListItem* item) { return static_cast<const GLShape*>(item); }

const std::wstring& noText()
{
    // The text getters return references, so shapes without texts share this lasting string
    // instead of a temporary.
    static const std::wstring empty;
    return empty;
}

} // namespace

// GLShape -----------------------------------------------------------------------------------

GLShape::GLShape() = default;

// The base starts fresh because list links cannot be copied: the copy is in no list until someone
// adds it. Texts are duplicated, not shared, and m_number is not taken from src.
GLShape::GLShape(const GLShape& src)
    : GLListItem(), m_select(src.m_select), m_attr(src.m_attr), m_flag(src.m_flag),
      m_texts(src.m_texts ? std::make_unique<Texts>(*src.m_texts) : nullptr)
{}

GLShape::~GLShape() = default;

GLShape* GLShape::Clone() const { return new GLShape(*this); }

bool GLShape::CopyTo(GLShape& target) const
{
    if (target.GetID() != GetID())
        return false;
    copyto(target);
    return true;
}

void GLShape::copyto(GLShape& target) const
{
    if (&target == this)
        return;
    target.m_flag = m_flag;
    // When this shape has no texts the target's are dropped, so its old name, note and code do not
    // survive the copy.
    if (m_texts)
        target.texts() = *m_texts;
    else
        target.m_texts.reset();
    target.m_select = m_select;
    target.m_attr = m_attr;
}

unsigned short GLShape::GetID() const { return 0; }
GLShape::Texts& GLShape::texts()
{
    if (!m_texts)
        m_texts = std::make_unique<Texts>();
    return *m_texts;
}

const std::wstring& GLShape::GetName() const { return m_texts ? m_texts->name : noText(); }
unsigned GLShape::GetNo() const { return m_number; }
void GLShape::Draw(Brushwork&) {}
bool GLShape::Contains(GPoint3d&) const { return false; }

GLShapeGroup* GLShape::GetBelongingGroup() const
{
    GLShapeBlock* parent = GetParentBlock();
    if (!parent)
        return nullptr;
    // The group bit alone justifies the static_cast, so only GLShapeGroup objects may carry it. A
    // parent that is a plain block answers with its stored m_group.
    if (parent->GetFlag() & GLShapeFlagGroup)
        return static_cast<GLShapeGroup*>(parent);
    return parent->GetBelongingGroup();
}

GLShapeTable* GLShape::GetBelongingTable() const
{
    GLShapeBlock* parent = GetParentBlock();
    return parent ? parent->GetBelongingTable() : nullptr;
}

const std::wstring& GLShape::GetNote() const { return m_texts ? m_texts->note : noText(); }
const std::wstring& GLShape::GetAtrCode() const { return m_texts ? m_texts->atrcode : noText(); }

void GLShape::SetName(const std::wstring& name)
{
    // An empty name on a shape without texts allocates nothing, as the getter returns an empty
    // string anyway. Once texts exist, an empty name overwrites the old one.
    if (m_texts || !name.empty())
        texts().name = name;
}

void GLShape::SetNote(const std::wstring& note)
{
    if (m_texts || !note.empty())
        texts().note = note;
}

void GLShape::SetAtrCode(const std::wstring& code)
{
    if (m_texts || !code.empty())
        texts().atrcode = code;
}

// A shape's parent is the holder of its list; a plain shape holds no list and links nothing.
void GLShape::SetParent(GLShape*) {}

GLShape* GLShape::GetNextShape()
{
    return const_cast<GLShape*>(static_cast<const GLShape*>(this)->GetNextShape());
}

const GLShape* GLShape::GetNextShape() const { return OwnerList() ? asShape(NextItem()) : nullptr; }

GLShape* GLShape::GetPrevShape()
{
    return const_cast<GLShape*>(static_cast<const GLShape*>(this)->GetPrevShape());
}

const GLShape* GLShape::GetPrevShape() const { return OwnerList() ? asShape(PrevItem()) : nullptr; }

// GLShapeBlock ------------------------------------------------------------------------------

GLShapeBlock::GLShapeBlock() : m_list(new GLList(this)) { m_flag = GLShapeFlagBlock; }

GLShapeBlock::GLShapeBlock(const GLShapeBlock& src) : GLShape(src), m_list(new GLList(this))
{
    // Cloning runs from top to tail and appends, which keeps the order. A clone that AddShape
    // refuses has no owner, so it is deleted here.
    for (const GLListItem* item = src.m_list->Top(); item; item = item->NextItem())
        if (GLShape* clone = asShape(item)->Clone())
            if (!AddShape(clone, true))
                delete clone;
}

GLShapeBlock::~GLShapeBlock()
{
    // The numbers below a block are released when it leaves its table (RemoveShape or the
    // parent's RemoveAll), so the children are only destroyed here; asking for the belonging
    // table would reach through enclosing groups that may be half destroyed already.
    m_list->RemoveAll();
    delete m_list;
}

GLShape* GLShapeBlock::Clone() const { return new GLShapeBlock(*this); }

bool GLShapeBlock::CopyTo(GLShape& target) const
{
    if (target.GetID() != GetID())
        return false;
    // Equal IDs do not prove the type, so the cast is checked before any child of the target is
    // destroyed.
    auto* block = dynamic_cast<GLShapeBlock*>(&target);
    if (!block)
        return false;
    if (block == this)
        return true;
    GLShapeBlock& dst = *block;
    // Takes the old children out of the target's table and destroys them before the clones arrive.
    // The target's own attributes, flags and texts are left as they are.
    dst.RemoveAll();
    for (const GLListItem* item = m_list->Top(); item; item = item->NextItem())
        if (GLShape* clone = asShape(item)->Clone())
            if (!dst.AddShape(clone, true))
                delete clone;
    return true;
}

unsigned short GLShapeBlock::GetID() const { return 1; }

GLShapeGroup* GLShapeBlock::GetBelongingGroup() const { return m_group; }

GLShapeTable* GLShapeBlock::GetBelongingTable() const
{
    return m_group ? m_group->GetBelongingTable() : nullptr;
}

// A plain block is not a group, so a child block inherits this block's m_group. Other children
// need no link, since they look up group and table through their parent block.
void GLShapeBlock::SetParent(GLShape* child)
{
    if (!child)
        return;
    if (child->m_flag & GLShapeFlagBlock)
        static_cast<GLShapeBlock*>(child)->m_group = m_group;
}

int GLShapeBlock::GetCount() const { return m_list->Count(); }

GLShape* GLShapeBlock::TopShape() { return const_cast<GLShape*>(asShape(m_list->Top())); }
const GLShape* GLShapeBlock::TopShape() const { return asShape(m_list->Top()); }
GLShape* GLShapeBlock::TailShape() { return const_cast<GLShape*>(asShape(m_list->Tail())); }
const GLShape* GLShapeBlock::TailShape() const { return asShape(m_list->Tail()); }

GLShape* GLShapeBlock::CreateObject() { return new GLShapeBlock; }

// Decides before anything is linked, so a refused shape is unchanged and still the caller's. If B
// holds C, then C cannot take B: the walk goes from C to its parent B and finds the match. Without
// that, the tree would become a cycle.
bool GLShapeBlock::canTake(const GLShape* shape) const
{
    if (!shape || shape->OwnerList())
        return false;
    // A block cannot hold itself or a subtree that holds it.
    for (const GLShape* s = this; s; s = s->GetParentBlock())
        if (s == shape)
            return false;
    const GLShapeTable* table = GetBelongingTable();
    return !table || table->canNumber(shape);
}

// The group and table links of the blocks below a newly attached block, at every depth.
void GLShapeBlock::linkSubtree(GLShapeBlock* block)
{
    // attach sets this mark when a block gets a block as a child, so an unmarked block has no
    // links below it to update and the walk is skipped.
    if (!block->m_mayHoldBlocks)
        return;
    // Children of a group belong to that group; children of a plain block belong to whatever group
    // the block is in.
    GLShapeGroup* group =
        (block->m_flag & GLShapeFlagGroup) ? static_cast<GLShapeGroup*>(block) : block->m_group;
    for (GLListItem* item = block->m_list->Top(); item; item = item->NextItem()) {
        auto* child = static_cast<GLShape*>(item);
        if (!(child->m_flag & GLShapeFlagBlock))
            continue;
        auto* sub = static_cast<GLShapeBlock*>(child);
        // Set before the recursion, which reads m_group from sub when sub is a plain block.
        sub->m_group = group;
        if (sub->m_flag & GLShapeFlagGroup)
            static_cast<GLShapeGroup*>(sub)->m_table = group ? group->m_table : nullptr;
        linkSubtree(sub);
    }
}

void GLShapeBlock::attach(GLShape* shape, unsigned no)
{
    // The direct link comes first, because linkSubtree reads the shape's m_group and m_table to
    // fill in the levels below. The table gets the shape last, when all links are in place.
    SetParent(shape);
    if (shape->m_flag & GLShapeFlagBlock) {
        m_mayHoldBlocks = true;
        linkSubtree(static_cast<GLShapeBlock*>(shape));
    }
    if (GLShapeTable* table = GetBelongingTable())
        table->addShape(shape, no);
}

bool GLShapeBlock::AddShape(GLShape* shape, bool atTail, unsigned no)
{
    if (!canTake(shape))
        return false;
    if (atTail)
        m_list->AddTail(shape);
    else
        m_list->AddTop(shape);
    attach(shape, no);
    return true;
}

bool GLShapeBlock::AddShape(GLShape* shape, GLShape* after, unsigned no)
{
    if (!canTake(shape))
        return false;
    // An after from another list, such as a nested block's, is refused while the shape is still
    // unlinked.
    if (after && after->OwnerList() != m_list)
        return false;
    if (!m_list->Insert(after, shape))
        return false;
    attach(shape, no);
    return true;
}

bool GLShapeBlock::AddShape(GLShape* shape, bool atTail) { return AddShape(shape, atTail, 0u); }

bool GLShapeBlock::RemoveShape(GLShape* shape)
{
    if (!shape || shape->OwnerList() != m_list)
        return false;
    // The table must let go of the shape while it still exists, as Remove deletes it.
    if (GLShapeTable* table = GetBelongingTable())
        table->removeShape(shape);
    m_list->Remove(shape, true);
    return true;
}

// Withdraws the children from the table in one pass and destroys them in a second, so the table is
// never handed a deleted shape.
void GLShapeBlock::RemoveAll()
{
    if (GLShapeTable* table = GetBelongingTable())
        for (GLListItem* item = m_list->Top(); item; item = item->NextItem())
            table->removeShape(static_cast<GLShape*>(const_cast<GLListItem*>(item)));
    m_list->RemoveAll();
}

void GLShapeBlock::Draw(Brushwork& draw)
{
    for (GLListItem* item = m_list->Top(); item; item = item->NextItem())
        DrawChild(draw, static_cast<GLShape*>(item));
}

void GLShapeBlock::DrawChild(Brushwork& draw, GLShape* child)
{
    const unsigned flag = child->m_flag;
    if (flag & GLShapeFlagExcluded)
        return;
    if (flag & GLShapeFlagNoDraw)
        return;
    const short layer = child->m_attr.layer;
    // Without a table there is no layer table to hide a layered child.
    GLShapeTable* table = layer == -1 ? nullptr : GetBelongingTable();
    const GLLayerTable* layers = table ? &table->Property().LayerTable() : nullptr;
    // A child without a layer is drawn regardless of the layer table, and so is a child of a block
    // outside any table.
    if (layer == -1 || !layers) {
        child->Draw(draw);
        return;
    }
    const int n = layers->count();
    for (int i = 0; i < n; ++i) {
        const auto* info = dynamic_cast<const GLLayerInfo*>(layers->get(i));
        // Matches the layer stored in the entry's attribute, not its slot: a child on layer 3 is
        // drawn if slot 1 carries layer 3 and is shown. With several matches one shown entry is
        // enough; with none the child is not drawn. The flag is the entry's current one, not the
        // snapshot.
        if (info && info->Attribute().layer == layer && info->GetShowFlag()) {
            child->Draw(draw);
            return;
        }
    }
}

// GLShapeGroup ------------------------------------------------------------------------------

GLShapeGroup::GLShapeGroup() { m_flag = GLShapeFlagBlock | GLShapeFlagGroup; }

GLShapeGroup::GLShapeGroup(const GLShapeGroup& src) : GLShapeBlock(src)
{
    m_flag |= GLShapeFlagBlock | GLShapeFlagGroup;
    // The block constructor attached the clones as a block would; attach them to this group.
    for (GLListItem* item = GetList()->Top(); item; item = item->NextItem())
        SetParent(static_cast<GLShape*>(item));
}

GLShape* GLShapeGroup::Clone() const
{
    auto* g = new GLShapeGroup(*this);
    // Cleared before CopyTo adds children, so the clone's subtree is not registered with a table.
    // CopyTo then empties g and refills it with fresh clones.
    g->m_table = nullptr;
    g->m_flag |= GLShapeFlagGroup;
    CopyTo(*g);
    return g;
}

bool GLShapeGroup::CopyTo(GLShape& target) const { return GLShapeBlock::CopyTo(target); }

unsigned short GLShapeGroup::GetID() const { return 2; }

GLShapeTable* GLShapeGroup::GetBelongingTable() const { return m_table; }

GLShape* GLShapeGroup::CreateObject() { return new GLShapeGroup; }

void GLShapeGroup::SetParent(GLShape* child)
{
    if (!child)
        return;
    if (child->m_flag & GLShapeFlagBlock) {
        // Unlike a plain block, a group names itself as the child's group and hands its table to a
        // child group, which looks up its table in m_table alone.
        static_cast<GLShapeBlock*>(child)->m_group = this;
        if (child->m_flag & GLShapeFlagGroup)
            static_cast<GLShapeGroup*>(child)->m_table = m_table;
    }
}

// Brings a shape of this group into the group's own list, behind after or to the top for null. The
// shape may start in a plain block nested in the group, but after must be in the group's own list.
bool GLShapeGroup::MoveShape(GLShape* shape, GLShape* after)
{
    if (!shape || shape->GetBelongingGroup() != this)
        return false;
    GLShapeBlock* parent = shape->GetParentBlock();
    if (!parent)
        return false;
    if (after == shape)
        return true;
    if (after && after->OwnerList() != m_list)
        return false;
    // Remembered before Remove clears the links; it is the only record of the old place.
    GLListItem* prev = shape->PrevItem();
    // Unlinked without being destroyed, since canTake refuses a shape that still has an owner.
    parent->m_list->Remove(shape, false);
    if (!AddShape(shape, after, shape->m_number)) {
        // Puts the shape back where it was: if B in A, B, C cannot be moved, prev is A and the
        // order is A, B, C again. A null prev means it was at the top.
        parent->m_list->Insert(prev, shape);
        return false;
    }
    return true;
}

bool GLShapeGroup::MoveTop(GLShape* shape) { return MoveShape(shape, nullptr); }

// If the shape is already the tail, it equals after and MoveShape returns true without touching
// the list.
bool GLShapeGroup::MoveTail(GLShape* shape) { return MoveShape(shape, TailShape()); }
