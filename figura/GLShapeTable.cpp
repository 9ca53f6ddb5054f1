/*
 * Numbers the shapes of a tree, finds them again by number, and keeps creators by class identifier
 * for the whole process. A table's Body holds the root group and a GLShapeHandle, a radix tree
 * from number to shape address, which is either the Body's own store or one passed in. RemoveAll
 * and DetachAll clear an own store in one go but must treat a shared one number by number. A
 * second handle maps foreign numbers to numbers here. Room has to be checked with canNumber before
 * addShape numbers a subtree.
 */
#include "GLShapeTable.h"

#include <cstring>
#include <memory>

// GLShapeHandle -----------------------------------------------------------------------------

struct GLShapeHandle::Node
{
    explicit Node(int s) : shift(s)
    {
        // A leaf (shift 0) uses the values of the union and any other node the child pointers, so
        // shift must not change afterwards.
        if (shift == 0)
            std::memset(value, 0, sizeof value);
        else
            std::memset(child, 0, sizeof child);
    }

    // Bits to the right of this node's byte of the number: 24 at the root, then 16, 8 and 0.
    int shift;
    int used = 0;                    // non-empty slots
    std::size_t values = 0;          // values stored below
    unsigned char occupied[32] = {}; // leaf: which slots hold a value
    union
    {
        Node* child[256];
        std::uint64_t value[256];
    };

    // The bitmap is needed because 0 can itself be a stored value. Slot 10 is bit 2 of byte 1.
    bool isSet(unsigned i) const { return occupied[i >> 3] & (1u << (i & 7)); }

    // Deletes everything below this node, depth first, lowering nodes once per deletion; the node
    // itself is left to the caller.
    void freeChildren(std::size_t& nodes)
    {
        if (shift == 0)
            return;
        for (auto*& c : child) {
            if (c) {
                c->freeChildren(nodes);
                delete c;
                --nodes;
                c = nullptr;
            }
        }
        used = 0;
        values = 0;
    }
};

namespace {

// For no 0x01020304 the shifts 24, 16, 8 and 0 give slots 1, 2, 3 and 4.
unsigned slotOf(unsigned no, int shift) { return (no >> shift) & 0xFFu; }

constexpr std::uint64_t kNumbers = 0xFFFFFFFFull; // 1 ... 0xFFFFFFFF

} // namespace

GLShapeHandle::GLShapeHandle() : m_root(new Node(24)) {}

GLShapeHandle::~GLShapeHandle()
{
    Clear();
    delete m_root;
}

unsigned GLShapeHandle::Issue(std::uint64_t value)
{
    // Released numbers are tried newest first. One that was stored again meanwhile, or is no
    // longer below max, is dropped, since numbers above max are handed out by the step after this
    // loop.
    while (!m_released.empty()) {
        const unsigned no = m_released.back();
        m_released.pop_back();
        if (no != 0 && no < m_max && !Has(no)) {
            Store(no, value);
            return no;
        }
    }
    if (m_max != 0xFFFFFFFFu) {
        Store(m_max + 1, value);
        return m_max;
    }
    const unsigned no = FindFree(m_root, 0);
    if (no != 0)
        Store(no, value);
    return no;
}

// The lowest number below node (whose slots extend prefix) that holds no value, 0 when none.
unsigned GLShapeHandle::FindFree(const Node* node, unsigned prefix)
{
    for (unsigned s = 0; s < 256; ++s) {
        const unsigned no = prefix | (s << node->shift);
        if (node->shift == 0) {
            if (no != 0 && !node->isSet(s))
                return no;
            continue;
        }
        const Node* c = node->child[s];
        // A missing child means its whole range is free, so the first number of the range is the
        // answer, or 1 in the range that starts at 0.
        if (!c)
            return no != 0 ? no : 1;
        // Numbers the child can hold: 256 for a leaf, but 255 for the leaf that starts at 0. Full
        // children are skipped without descending.
        const std::uint64_t room = (std::uint64_t(1) << node->shift) - (no == 0 ? 1 : 0);
        if (c->values < room)
            if (const unsigned found = FindFree(c, no))
                return found;
    }
    return 0;
}

bool GLShapeHandle::Store(unsigned no, std::uint64_t value)
{
    if (no == 0)
        return false;
    Node* path[4];
    Node* node = m_root;
    for (int depth = 0; depth < 3; ++depth) {
        path[depth] = node;
        const unsigned s = slotOf(no, node->shift);
        if (!node->child[s]) {
            node->child[s] = new Node(node->shift - 8);
            ++node->used;
            ++m_nodes;
        }
        node = node->child[s];
    }
    path[3] = node;
    const unsigned s = slotOf(no, 0);
    // Only a newly filled slot changes the counts; storing over an existing value leaves them as
    // they are.
    if (!node->isSet(s)) {
        node->occupied[s >> 3] |= static_cast<unsigned char>(1u << (s & 7));
        ++node->used;
        for (Node* n : path)
            ++n->values;
    }
    node->value[s] = value;
    if (no > m_max)
        m_max = no;
    return true;
}

void GLShapeHandle::Release(unsigned no)
{
    if (no == 0)
        return;
    Node* path[4];
    Node* node = m_root;
    for (int depth = 0; depth < 3; ++depth) {
        path[depth] = node;
        node = node->child[slotOf(no, node->shift)];
        if (!node)
            return;
    }
    path[3] = node;
    const unsigned s = slotOf(no, 0);
    if (node->isSet(s)) {
        node->occupied[s >> 3] &= static_cast<unsigned char>(~(1u << (s & 7)));
        node->value[s] = 0;
        --node->used;
        for (Node* n : path)
            --n->values;
        // Free the interior nodes that became empty, bottom up; the root stays.
        for (int depth = 3; depth > 0 && path[depth]->used == 0; --depth) {
            // The parent's slot is cleared before the node goes, and the parent's lowered used
            // count decides whether the loop climbs further.
            Node* parent = path[depth - 1];
            parent->child[slotOf(no, parent->shift)] = nullptr;
            --parent->used;
            delete path[depth];
            --m_nodes;
        }
    }
    // Max drops by one only, so it is an upper bound and not always a stored number: with 1 and 3
    // stored, releasing 3 leaves max at 2.
    if (no == m_max)
        --m_max;
    else
        m_released.push_back(no);
}

bool GLShapeHandle::Has(unsigned no) const
{
    if (no == 0)
        return false;
    const Node* node = m_root;
    for (int depth = 0; depth < 3; ++depth) {
        node = node->child[slotOf(no, node->shift)];
        if (!node)
            return false;
    }
    return node->isSet(slotOf(no, 0));
}

std::uint64_t GLShapeHandle::Get(unsigned no) const
{
    if (!Has(no))
        return 0;
    const Node* node = m_root;
    for (int depth = 0; depth < 3; ++depth)
        node = node->child[slotOf(no, node->shift)];
    return node->value[slotOf(no, 0)];
}

void GLShapeHandle::Clear()
{
    m_root->freeChildren(m_nodes);
    m_max = 0;
    m_released.clear();
}

unsigned GLShapeHandle::Max() const { return m_max; }
std::size_t GLShapeHandle::Count() const { return m_root->values; }
const std::vector<unsigned>& GLShapeHandle::Released() const { return m_released; }
std::size_t GLShapeHandle::NodeCount() const { return m_nodes; }

// GLShapeTable ------------------------------------------------------------------------------

struct GLShapeTable::Body
{
    // The order of the members matters: store is built before handles takes its address, and it is
    // destroyed after root.
    explicit Body(GLShapeTable* owner, GLShapeHandle* shared)
        : table(owner), handles(shared ? shared : &store)
    {
        root.m_table = owner;
    }

    GLShapeHandle store;
    GLShapeTable* table;
    GLShapeHandle* handles;
    GLShapeGroup root;
    GLShapeHandle noRefs;
    GLProperty property;
};

GLShapeTable::GLShapeTable(GLShapeHandle* handleTable) : m_body(new Body(this, handleTable)) {}

GLShapeTable::GLShapeTable(const GLShapeTable& src) : m_body(new Body(this, nullptr)) { src.CopyTo(*this); }

GLShapeTable::~GLShapeTable()
{
    RemoveAll();
    delete m_body;
}

void GLShapeTable::CopyTo(GLShapeTable& dst) const
{
    if (&dst == this)
        return;
    dst.m_body->root.RemoveAll();
    // Numbering restarts at 1 when dst uses its own store; a shared handle table is not cleared
    // here.
    dst.m_body->store.Clear();
    for (const GLShape* s = m_body->root.TopShape(); s; s = s->GetNextShape())
        if (GLShape* clone = s->Clone())
            if (!dst.m_body->root.AddShape(clone, true))
                delete clone;
}

bool GLShapeTable::AddShape(GLShape* shape) { return m_body->root.AddShape(shape, true); }

bool GLShapeTable::AddShape(GLShape* shape, GLShape* after, unsigned no)
{
    return m_body->root.AddShape(shape, after, no);
}

bool GLShapeTable::AddShape(const GLShape* source, unsigned no)
{
    if (!source || no == 0)
        return false;
    // Holds the clone until the root has accepted it, so a refused clone is destroyed on return;
    // afterwards release() leaves it to the tree.
    std::unique_ptr<GLShape> clone(source->Clone());
    if (!clone || !m_body->root.AddShape(clone.get(), true))
        return false;
    GLShape* added = clone.release();
    // For a source number 42 and a clone numbered 7, GetShapeNoRef(42) then returns 7.
    m_body->noRefs.Store(no, added->GetNo());
    return true;
}

unsigned GLShapeTable::GetShapeNoRef(unsigned no) const
{
    return static_cast<unsigned>(m_body->noRefs.Get(no));
}

void GLShapeTable::ResetNoHandleTable() { m_body->noRefs.Clear(); }

bool GLShapeTable::RemoveShape(GLShape* shape) { return m_body->root.RemoveShape(shape); }

void GLShapeTable::RemoveAll()
{
    if (m_body->handles == &m_body->store) {
        // Every number is the table's own: drop them at once instead of one by one.
        m_body->store.Clear();
        m_body->root.m_list->RemoveAll();
        return;
    }
    // A shared handle table may hold numbers of other trees, so it cannot be cleared as a whole.
    m_body->root.RemoveAll();
    m_body->store.Clear();
}

std::vector<GLShape*> GLShapeTable::DetachAll()
{
    GLList& top = *m_body->root.m_list;
    std::vector<GLShape*> out;
    out.reserve(static_cast<std::size_t>(top.Count())); // the one allocation, before any change
    const bool own = m_body->handles == &m_body->store;
    // The first pass only collects the shapes and releases shared numbers. Unlinking waits for the
    // second loop, because NextItem needs the links intact.
    for (GLListItem* item = top.Top(); item; item = item->NextItem()) {
        GLShape* shape = static_cast<GLShape*>(item);
        if (!own)
            removeShape(shape);
        out.push_back(shape);
    }
    if (own)
        m_body->store.Clear();
    for (GLShape* shape : out) {
        top.Remove(shape, false);
        // addShape passes over a shape that has a number, so this must be 0 before the shape can
        // be numbered again.
        shape->m_number = 0;
    }
    return out;
}

bool GLShapeTable::DetachShape(GLShape* shape)
{
    GLList& top = *m_body->root.m_list;
    if (!shape || shape->OwnerList() != &top)
        return false;
    removeShape(shape);
    top.Remove(shape, false);
    shape->m_number = 0;
    return true;
}

GLShape* GLShapeTable::GetShape(unsigned no)
{
    // The stored value is the shape's address; the 0 that Get returns for an unused number becomes
    // a null pointer.
    return reinterpret_cast<GLShape*>(static_cast<std::uintptr_t>(m_body->handles->Get(no)));
}

const GLShape* GLShapeTable::GetShape(unsigned no) const
{
    return reinterpret_cast<const GLShape*>(static_cast<std::uintptr_t>(m_body->handles->Get(no)));
}

GLShape* GLShapeTable::TopShape() { return m_body->root.TopShape(); }
GLShapeGroup* GLShapeTable::GetGroup() { return &m_body->root; }
const GLShapeGroup* GLShapeTable::GetGroup() const { return &m_body->root; }
bool GLShapeTable::MoveTop(GLShape* shape) { return m_body->root.MoveTop(shape); }
bool GLShapeTable::MoveTail(GLShape* shape) { return m_body->root.MoveTail(shape); }
GLProperty& GLShapeTable::Property() { return m_body->property; }
const GLProperty& GLShapeTable::Property() const { return m_body->property; }
GLShapeHandle* GLShapeTable::GetHandleTable() const { return m_body->handles; }
const GLShapeHandle& GLShapeTable::GetNoHandleTable() const { return m_body->noRefs; }
void GLShapeTable::Draw(Brushwork& draw) { m_body->root.Draw(draw); }

namespace {

// Counts the shapes of the subtree that still need a number: 4 for an unnumbered block with three
// unnumbered plain children.
std::uint64_t unnumbered(const GLShape* shape)
{
    std::uint64_t n = shape->GetNo() == 0 ? 1 : 0;
    if (shape->GetFlag() & GLShapeFlagBlock)
        for (const GLShape* c = static_cast<const GLShapeBlock*>(shape)->TopShape(); c; c = c->GetNextShape())
            n += unnumbered(c);
    return n;
}

} // namespace

bool GLShapeTable::canNumber(const GLShape* shape) const
{
    const std::uint64_t room = kNumbers - m_body->handles->Count();
    // A block of shapes only has at most one more unnumbered shape than children.
    if (shape->GetFlag() & GLShapeFlagBlock) {
        const auto* block = static_cast<const GLShapeBlock*>(shape);
        // Count + 1 is an upper bound that saves visiting the children. When it exceeds room, some
        // children may already have numbers, so the exact count decides.
        if (!block->m_mayHoldBlocks && static_cast<std::uint64_t>(block->GetCount()) + 1 <= room)
            return true;
    }
    return unnumbered(shape) <= room;
}

void GLShapeTable::addShape(GLShape* shape, unsigned no)
{
    // A numbered shape ends the descent, so its children are not visited either.
    if (shape->m_number != 0)
        return;
    const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(shape));
    if (no != 0) {
        // Store overwrites, so a number chosen by the caller must be free. Only the topmost shape
        // can have one; children are passed 0 and get issued numbers.
        m_body->handles->Store(no, value);
        shape->m_number = no;
    } else {
        shape->m_number = m_body->handles->Issue(value);
    }
    if (shape->m_flag & GLShapeFlagBlock) {
        auto* block = static_cast<GLShapeBlock*>(shape);
        if (shape->m_flag & GLShapeFlagGroup)
            static_cast<GLShapeGroup*>(shape)->m_table = this;
        for (GLListItem* item = block->m_list->Top(); item; item = item->NextItem())
            addShape(static_cast<GLShape*>(item), 0);
    }
}

void GLShapeTable::removeShape(GLShape* shape)
{
    if (shape->m_number == 0)
        return;
    m_body->handles->Release(shape->m_number);
    if (shape->m_flag & GLShapeFlagBlock) {
        auto* block = static_cast<GLShapeBlock*>(shape);
        if (shape->m_flag & GLShapeFlagGroup)
            static_cast<GLShapeGroup*>(shape)->m_table = this;
        for (GLListItem* item = block->m_list->Top(); item; item = item->NextItem())
            removeShape(static_cast<GLShape*>(item));
    }
}

// GLShapeDrawing ----------------------------------------------------------------------------

GLShapeDrawing::GLShapeDrawing() : GLShapeTable(nullptr) {}
GLShapeDrawing::~GLShapeDrawing() = default;

// GLShapeFactoryAdder -----------------------------------------------------------------------

namespace {

// The pointer and the counter have constant initial values, so they are ready before any adder's
// constructor runs, whatever the order in which source files are initialised.
std::vector<GLShapeCreator>* g_registry = nullptr;
int g_adders = 0;

} // namespace

GLShapeFactoryAdder::GLShapeFactoryAdder(unsigned short id, GLShapeCreator creator)
{
    if (!g_registry)
        g_registry = new std::vector<GLShapeCreator>;
    ++g_adders;
    // The vector is indexed by id and gaps hold null: registering 5 first gives six slots. A later
    // creator under the same id replaces the earlier one.
    if (g_registry->size() <= id)
        g_registry->resize(static_cast<std::size_t>(id) + 1, nullptr);
    (*g_registry)[id] = creator;
}

GLShapeFactoryAdder::~GLShapeFactoryAdder()
{
    // An adder's entry stays until the last adder goes and frees the registry; an adder made after
    // that starts a new one.
    if (--g_adders == 0) {
        delete g_registry;
        g_registry = nullptr;
    }
}

GLShapeCreator GLShapeFactoryAdder::Find(unsigned short id)
{
    return g_registry && id < g_registry->size() ? (*g_registry)[id] : nullptr;
}

// The highest registered id plus one, not the number of creators.
std::size_t GLShapeFactoryAdder::RegistrySize() { return g_registry ? g_registry->size() : 0; }

namespace {

const GLShapeFactoryAdder g_blockAdder(1, &GLShapeBlock::CreateObject);
const GLShapeFactoryAdder g_groupAdder(2, &GLShapeGroup::CreateObject);

} // namespace
