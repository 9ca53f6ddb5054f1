/*
 * Tests for a tree of shapes whose members are numbered by a table. Adding a shape hands it to a
 * list inside a block or group; once that tree hangs under a table, each shape gets a number from
 * a handle store, which maps the number back to the shape. Removing destroys the shape and frees
 * its numbers, detaching or moving does not destroy it, and a refused call leaves ownership with
 * the caller. The tests build small trees, then check sibling order, numbers, parents, the store's
 * counters and how often shapes are destroyed. Number 0 stands for "no number" throughout.
 */
#include "Figura.h"

#include "Brushwork.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A leaf that logs its tag when drawn.
class Mark : public GLShape
{
public:
    // Without a log the mark just carries its tag, which is enough for tests on order and
    // numbering. The log is borrowed, so it must outlive any drawing of the mark.
    explicit Mark(int tag, std::vector<int>* log = nullptr) : m_tag(tag), m_log(log) {}
    // The copy keeps the same log pointer, so drawing a clone appends to the original's vector.
    GLShape* Clone() const override { return new Mark(*this); }
    void Draw(Brushwork&) override
    {
        if (m_log)
            m_log->push_back(m_tag);
    }
    int Tag() const { return m_tag; }

private:
    int m_tag;
    std::vector<int>* m_log;
};

// A leaf that counts its destructions.
class Counted : public GLShape
{
public:
    explicit Counted(int* deaths) : m_deaths(deaths) {}
    // Writes through a borrowed pointer, so the counter must still exist when the shape's owner
    // destroys it.
    ~Counted() override { ++*m_deaths; }

private:
    int* m_deaths;
};

// Walks one level only: the children of a nested block or group do not appear, so a gap in the
// result can be a number used further down.
std::vector<unsigned> numbers(const GLShapeBlock& block)
{
    std::vector<unsigned> out;
    for (const GLShape* s = block.TopShape(); s; s = s->GetNextShape())
        out.push_back(s->GetNo());
    return out;
}

// The cast is unchecked, so each direct child of the block must be a Mark; a nested block in the
// list would make this undefined behaviour.
std::vector<int> tags(const GLShapeBlock& block)
{
    std::vector<int> out;
    for (const GLShape* s = block.TopShape(); s; s = s->GetNextShape())
        out.push_back(static_cast<const Mark*>(s)->Tag());
    return out;
}

} // namespace

TEST(GLShapeTable, IssuesReleasesAndReusesNumbers)
{
    GLShapeDrawing table;
    auto* a = new Mark(1);
    auto* b = new Mark(2);
    ASSERT_TRUE(table.AddShape(a));
    ASSERT_TRUE(table.AddShape(b));
    EXPECT_EQ(a->GetNo(), 1u);
    EXPECT_EQ(b->GetNo(), 2u);
    EXPECT_EQ(table.GetShape(1), a);
    EXPECT_EQ(table.GetShape(2), b);

    // Removing the highest number lowers max: the next shape gets 2 again.
    ASSERT_TRUE(table.RemoveShape(b));
    // From here b points at a destroyed shape, so the later checks go by numbers and by the
    // pointers of shapes still in the table.
    EXPECT_EQ(table.GetShape(2), nullptr);
    EXPECT_EQ(table.GetHandleTable()->Max(), 1u);
    auto* c = new Mark(3);
    ASSERT_TRUE(table.AddShape(c));
    EXPECT_EQ(c->GetNo(), 2u);

    // Removing 1 while 2 exists puts 1 on the released stack: the next shape gets 1.
    ASSERT_TRUE(table.RemoveShape(a));
    EXPECT_EQ(table.GetHandleTable()->Released(), std::vector<unsigned>{1});
    auto* d = new Mark(4);
    ASSERT_TRUE(table.AddShape(d));
    EXPECT_EQ(d->GetNo(), 1u);
    EXPECT_EQ(table.GetShape(1), d);
    // Both ends of the range give null: 0 is no valid number, and 99 was never issued.
    EXPECT_EQ(table.GetShape(0), nullptr);
    EXPECT_EQ(table.GetShape(99), nullptr);

    // RemoveAll starts numbering over.
    table.RemoveAll();
    auto* e = new Mark(5);
    ASSERT_TRUE(table.AddShape(e));
    EXPECT_EQ(e->GetNo(), 1u);
}

TEST(GLShapeHandle, DeepNodesAreCreatedAndFreed)
{
    GLShapeHandle h;
    struct Case
    {
        unsigned no;
        // Node total of the whole store after this number, not the nodes added by it.
        std::size_t nodesAfterStore;
    };
    // Number 1 needs the three levels under the root; 300 a second leaf; 70000 a new
    // second-level child and leaf; 16777300 a new branch from the root.
    const Case cases[] = {{1, 3}, {300, 4}, {70000, 6}, {16777300, 9}, {0xFFFFFFFFu, 12}};
    for (const Case& c : cases) {
        // The value is computed in 64 bits, because ten times the last number does not fit in 32.
        ASSERT_TRUE(h.Store(c.no, c.no * 10ull)) << c.no;
        EXPECT_EQ(h.NodeCount(), c.nodesAfterStore) << c.no;
        // Holds because the cases are in ascending order, so the number just stored is the largest
        // so far.
        EXPECT_EQ(h.Max(), c.no) << c.no;
    }
    EXPECT_EQ(h.Count(), 5u);
    EXPECT_EQ(h.Get(70000), 700000u);
    // 70001 lies right beside a stored number, so its path exists and the empty slot itself must
    // be recognised.
    EXPECT_FALSE(h.Has(70001));
    // A free slot reads as 0.
    EXPECT_EQ(h.Get(16777299), 0u);
    EXPECT_FALSE(h.Store(0, 5));
    EXPECT_FALSE(h.Has(0));

    // Releasing in reverse frees each node as soon as nothing is left under it.
    for (int i = 4; i >= 0; --i) {
        h.Release(cases[i].no);
        EXPECT_FALSE(h.Has(cases[i].no)) << cases[i].no;
        // After releasing case i the store must be back at the size it had after case i - 1, and
        // at no nodes once the first case is gone.
        EXPECT_EQ(h.NodeCount(), i == 0 ? 0u : cases[i - 1].nodesAfterStore) << cases[i].no;
    }
    EXPECT_EQ(h.Count(), 0u);

    // Releasing a number whose path does not exist does nothing, not even remember it.
    const std::size_t released = h.Released().size();
    h.Release(123456);
    EXPECT_EQ(h.Released().size(), released);
}

TEST(GLShapeHandle, IssueSkipsStaleReleasedNumbers)
{
    GLShapeHandle h;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(h.Issue(100 + i), unsigned(i + 1));
    h.Release(2);               // released: 2
    h.Release(3);               // released: 2, 3
    ASSERT_TRUE(h.Store(3, 7)); // 3 in use again
    h.Release(0);               // never stored, never reused
    // The stack is popped from the back: 3 comes first, is found in use through Store and is
    // dropped, then 2 is free and is issued.
    EXPECT_EQ(h.Issue(1), 2u) << "3 is popped first but its slot is taken";
    EXPECT_TRUE(h.Released().empty());
    // With nothing left to reuse, the next number is Max + 1, here 4 + 1.
    EXPECT_EQ(h.Issue(1), 5u);
    h.Release(5);
    EXPECT_EQ(h.Max(), 4u);
    h.Clear();
    EXPECT_EQ(h.Max(), 0u);
    EXPECT_EQ(h.NodeCount(), 0u);
    EXPECT_EQ(h.Issue(9), 1u);
}

// Numbers are given parent first, then child by child in list order, going down into a child
// before its next sibling. Here the block gets 2, its first mark 3, the inner group 4, the mark
// inside that 5 and the last mark 6.
TEST(GLShapeTable, AddingABlockNumbersItFirstThenItsChildren)
{
    GLShapeDrawing table;
    ASSERT_TRUE(table.AddShape(new Mark(0))); // number 1
    auto* block = new GLShapeBlock;
    auto* inner = new GLShapeGroup;
    ASSERT_TRUE(block->AddShape(new Mark(1), true));
    ASSERT_TRUE(block->AddShape(inner, true));
    ASSERT_TRUE(inner->AddShape(new Mark(2), true));
    ASSERT_TRUE(block->AddShape(new Mark(3), true));
    EXPECT_EQ(numbers(*block), (std::vector<unsigned>{0, 0, 0})) << "no table yet";

    ASSERT_TRUE(table.AddShape(block));
    EXPECT_EQ(block->GetNo(), 2u);
    EXPECT_EQ(numbers(*block), (std::vector<unsigned>{3, 4, 6}));
    // This is the 5 that the list above skips, since the helper does not go down into the group.
    EXPECT_EQ(inner->TopShape()->GetNo(), 5u);
    EXPECT_EQ(inner->GetBelongingTable(), &table);
    EXPECT_EQ(block->GetBelongingGroup(), table.GetGroup());
    EXPECT_EQ(block->TopShape()->GetBelongingTable(), &table);
    EXPECT_EQ(table.GetShape(5), inner->TopShape());

    // Removing the block releases every number below it.
    ASSERT_TRUE(table.RemoveShape(block));
    for (unsigned no = 2; no <= 6; ++no)
        EXPECT_EQ(table.GetShape(no), nullptr) << no;
    // What remains is the first mark with number 1.
    EXPECT_EQ(table.GetHandleTable()->Count(), 1u);
    // Each number is released once: 6 was the highest and lowers max, the others wait for reuse.
    EXPECT_EQ(table.GetHandleTable()->Released(), (std::vector<unsigned>{2, 3, 4, 5}));
    // Max drops by one step, from 6 to 5, and not down to 1, the highest number still in use.
    EXPECT_EQ(table.GetHandleTable()->Max(), 5u);
}

// The list grows as 1, then 2 1, then 2 1 3, then 2 4 1 3. With a null sibling the shape goes to
// the top; a last argument of 0 asks for an automatic number, any other value is the number to
// use.
TEST(GLShapeBlock, InsertsAtTopTailAndBehindASibling)
{
    GLShapeDrawing table;
    GLShapeGroup& root = *table.GetGroup();
    auto* a = new Mark(1);
    auto* b = new Mark(2);
    auto* c = new Mark(3);
    auto* d = new Mark(4);
    ASSERT_TRUE(root.AddShape(a, true));
    ASSERT_TRUE(root.AddShape(b, nullptr, 0)); // top
    ASSERT_TRUE(root.AddShape(c, a, 0));       // behind a, at the tail
    ASSERT_TRUE(root.AddShape(d, b, 40));      // behind b, given number
    EXPECT_EQ(tags(root), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(d->GetNo(), 40u);
    EXPECT_EQ(table.GetShape(40), d);
    // A number given by the caller raises Max just as an issued one does.
    EXPECT_EQ(table.GetHandleTable()->Max(), 40u);
    EXPECT_EQ(root.GetCount(), 4);
    EXPECT_EQ(root.TopShape(), b);
    EXPECT_EQ(root.TailShape(), c);
    EXPECT_EQ(a->GetPrevShape(), d);
    EXPECT_EQ(c->GetNextShape(), nullptr);
    EXPECT_EQ(b->GetPrevShape(), nullptr);
}

// A refused call must change neither the list, the numbers nor the parent links, so the state is
// checked once after all the bad calls have run.
TEST(GLShapeBlock, FailedInsertionsAndRemovalsLeaveTheTreeUnchanged)
{
    GLShapeDrawing table;
    GLShapeBlock other;
    auto* a = new Mark(1);
    auto* foreign = new Mark(9);
    ASSERT_TRUE(table.AddShape(a));
    ASSERT_TRUE(other.AddShape(foreign, true));
    // Stays outside any list throughout the test, so the test has to delete it itself at the end.
    auto* loose = new Mark(2);

    struct Case
    {
        const char* name;
        bool ok;
    };
    // The calls run while the array is being initialised, in the order written and on the same
    // table. The cast in the last entry picks the overload that adds a clone, which here must
    // refuse the source number 0.
    const Case cases[] = {
        {"null shape", table.AddShape(nullptr)},
        {"shape already in this list", table.AddShape(a)},
        {"shape already in another list", table.AddShape(foreign, nullptr, 0)},
        {"after not in this list", table.AddShape(loose, foreign, 0)},
        {"remove foreign shape", table.RemoveShape(foreign)},
        {"remove null", table.RemoveShape(nullptr)},
        {"remove loose shape", table.RemoveShape(loose)},
        {"move foreign shape", table.MoveTop(foreign)},
        {"clone no 0", table.AddShape(static_cast<const GLShape*>(a), 0u)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(c.ok) << c.name;
    EXPECT_EQ(tags(*table.GetGroup()), std::vector<int>{1});
    EXPECT_EQ(a->GetNo(), 1u);
    EXPECT_EQ(loose->GetNo(), 0u);
    EXPECT_EQ(loose->GetParentBlock(), nullptr);
    EXPECT_EQ(foreign->GetParentBlock(), &other);
    EXPECT_EQ(other.GetCount(), 1);
    EXPECT_EQ(table.GetHandleTable()->Count(), 1u);
    delete loose;
}

// On entering the table the block gets number 1, x gets 2 and its sibling 3; the shape added
// afterwards gets 4.
TEST(GLShapeBlock, RemoveAndRemoveAllDestroyChildren)
{
    int deaths = 0;
    GLShapeDrawing table;
    auto* block = new GLShapeBlock;
    auto* x = new Counted(&deaths);
    ASSERT_TRUE(block->AddShape(x, true));
    ASSERT_TRUE(block->AddShape(new Counted(&deaths), true));
    ASSERT_TRUE(table.AddShape(block));
    ASSERT_TRUE(table.AddShape(new Counted(&deaths)));
    // Called on the block and not on the table, yet the number 2 must leave the table's store as
    // well.
    ASSERT_TRUE(block->RemoveShape(x));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(table.GetShape(2), nullptr);
    table.RemoveAll();
    // One destruction from the single removal plus the two shapes that were left, one inside the
    // block and one beside it.
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(table.GetGroup()->GetCount(), 0);
    EXPECT_EQ(table.GetHandleTable()->Count(), 0u);
}

TEST(GLShapeTable, CloneWithNumberReference)
{
    GLShapeDrawing source;
    auto* original = new Mark(7);
    original->SetName(L"白線");
    ASSERT_TRUE(source.AddShape(original));

    GLShapeDrawing table;
    ASSERT_TRUE(table.AddShape(new Mark(0)));
    // An unknown source number gives 0, which cannot be mistaken for a real shape number.
    EXPECT_EQ(table.GetShapeNoRef(7), 0u);
    // The cast to a pointer to const picks the overload that adds a clone and notes which number
    // it got for source number 7. Without it the call would not express that the source shape
    // stays with its own table.
    ASSERT_TRUE(table.AddShape(static_cast<const GLShape*>(original), 7u));
    const unsigned no = table.GetShapeNoRef(7);
    // The clone takes the next free number of this table, 2, since the first mark holds 1; the 7
    // serves as a lookup key only.
    EXPECT_EQ(no, 2u);
    ASSERT_NE(table.GetShape(no), nullptr);
    EXPECT_NE(table.GetShape(no), original);
    EXPECT_EQ(table.GetShape(no)->GetName(), L"白線");
    // This second store is keyed by source number, so its Max is 7 although the clone itself has
    // number 2.
    EXPECT_EQ(table.GetNoHandleTable().Max(), 7u);
    EXPECT_EQ(table.GetShapeNoRef(0), 0u);
    table.ResetNoHandleTable();
    EXPECT_EQ(table.GetShapeNoRef(7), 0u);
    EXPECT_EQ(table.GetNoHandleTable().Max(), 0u);
    EXPECT_EQ(source.GetGroup()->GetCount(), 1) << "the source stays where it was";
}

// Copying does not carry numbers over: the source starts at 10, but the copies get 1 for the mark,
// 2 for the block and 3 for the mark inside it.
TEST(GLShapeTable, CopiesAreNumberedAfresh)
{
    GLShapeDrawing src;
    ASSERT_TRUE(src.AddShape(new Mark(1), nullptr, 10));
    auto* block = new GLShapeBlock;
    ASSERT_TRUE(block->AddShape(new Mark(2), true));
    ASSERT_TRUE(src.AddShape(block));
    src.Property().ColorTable().SetDefault();

    GLShapeDrawing dst;
    ASSERT_TRUE(dst.AddShape(new Mark(9), nullptr, 50));
    // The copy replaces what the target held, so its shape 50 is gone and numbering starts again
    // at 1.
    src.CopyTo(dst);
    EXPECT_EQ(static_cast<const Mark*>(dst.GetGroup()->TopShape())->Tag(), 1);
    EXPECT_EQ(numbers(*dst.GetGroup()), (std::vector<unsigned>{1, 2}));
    EXPECT_EQ(dst.GetHandleTable()->Max(), 3u);
    EXPECT_EQ(dst.GetShape(50), nullptr);
    EXPECT_EQ(dst.GetShape(3)->GetBelongingTable(), &dst);

    const GLShapeTable copy(src);
    EXPECT_EQ(copy.GetGroup()->GetCount(), 2);
    // Identifier 1 is the block class, so number 2 has gone to the copied block.
    EXPECT_EQ(copy.GetShape(2)->GetID(), 1);
    EXPECT_EQ(copy.Property().ColorTable().Count(), 0) << "the property set is not copied";
}

TEST(GLShapeTable, SharedHandleTableNumbersAcrossTables)
{
    // Declared before the tables that point to it, so it is destroyed after them.
    GLShapeHandle shared;
    GLShapeTable one(&shared);
    GLShapeTable two(&shared);
    auto* a = new Mark(1);
    auto* b = new Mark(2);
    ASSERT_TRUE(one.AddShape(a));
    ASSERT_TRUE(two.AddShape(b));
    EXPECT_EQ(a->GetNo(), 1u);
    EXPECT_EQ(b->GetNo(), 2u);
    // Lookup goes through the shared store, so a table also finds shapes that sit in another
    // table. A hit therefore does not prove that the shape belongs to the table asked.
    EXPECT_EQ(one.GetShape(2), b);
    EXPECT_EQ(one.GetHandleTable(), &shared);
}

// The lowest two bits describe the kind of node: a block has 0x1, a group 0x3. Callers can neither
// set nor clear them, so SetFlag(0x3) leaves a block at 0x1, and clearing all 32 bits still leaves
// 0x1.
TEST(GLShape, FlagsWordKeepsTheTreeBits)
{
    GLShapeBlock block;
    block.SetFlag(0x3);
    EXPECT_EQ(block.GetFlag(), 0x1u);
    block.SetFlag(0xFFFFF000u);
    EXPECT_EQ(block.GetFlag(), 0xFFFFF001u);
    block.ClearFlag(0xFFFFFFFFu);
    EXPECT_EQ(block.GetFlag(), 0x1u);
    EXPECT_EQ(GLShapeGroup().GetFlag(), 0x3u);
}

TEST(GLShape, CopyToChecksTheClassIdentifier)
{
    GLShapeBlock block;
    block.SetName(L"block");
    Mark plain(1);
    plain.SetName(L"plain");
    EXPECT_FALSE(block.CopyTo(plain));
    EXPECT_EQ(plain.GetName(), L"plain");
    // The block's own bit 0x1 must not leak into a leaf through a refused copy.
    EXPECT_EQ(plain.GetFlag(), 0u);

    Mark target(2);
    plain.SetNote(L"note");
    plain.SetAtrCode(L"R001");
    plain.SetSelect(true);
    // Lies outside the two tree bits, so it is kept by SetFlag and copied with the rest.
    plain.SetFlag(0x1000);
    plain.Attribute() = GLShapeAttr(3, 4, 5);
    ASSERT_TRUE(plain.CopyTo(target));
    EXPECT_EQ(target.GetName(), L"plain");
    EXPECT_EQ(target.GetNote(), L"note");
    EXPECT_EQ(target.GetAtrCode(), L"R001");
    EXPECT_TRUE(target.GetSelect());
    EXPECT_EQ(target.GetFlag(), 0x1000u);
    EXPECT_EQ(target.Attribute(), GLShapeAttr(3, 4, 5));
    // The first attribute value is the layer.
    EXPECT_EQ(target.Layer(), 3);
}

TEST(GLShapeGroup, CloneHoldsOneCloneOfEachChild)
{
    GLShapeDrawing table;
    auto* group = new GLShapeGroup;
    auto* sub = new GLShapeBlock;
    ASSERT_TRUE(group->AddShape(new Mark(1), true));
    ASSERT_TRUE(group->AddShape(sub, true));
    ASSERT_TRUE(sub->AddShape(new Mark(2), true));
    ASSERT_TRUE(table.AddShape(group));

    // The clone belongs to no list, so the test owns it, while the original group stays with the
    // table.
    std::unique_ptr<GLShape> clone(group->Clone());
    // Checked with ASSERT because the cast below relies on the object really being a group.
    ASSERT_EQ(clone->GetID(), 2);
    auto& g = static_cast<GLShapeGroup&>(*clone);
    EXPECT_EQ(g.GetCount(), 2);
    EXPECT_EQ(g.GetBelongingTable(), nullptr);
    EXPECT_EQ(g.GetNo(), 0u);
    EXPECT_EQ(g.TopShape()->GetNo(), 0u);
    auto* subClone = static_cast<GLShapeBlock*>(g.TailShape());
    // Links inside the clone must point to the clone and not to the original group. A plain block
    // does not count as a group, so the mark inside it also reports the outer group.
    EXPECT_EQ(subClone->GetBelongingGroup(), &g);
    EXPECT_EQ(subClone->GetCount(), 1);
    EXPECT_EQ(subClone->TopShape()->GetBelongingGroup(), &g);
}

TEST(GLShapeGroup, MoveKeepsTheNumber)
{
    GLShapeDrawing table;
    GLShapeGroup& root = *table.GetGroup();
    auto* a = new Mark(1);
    auto* block = new GLShapeBlock;
    auto* inner = new Mark(2);
    ASSERT_TRUE(table.AddShape(a));
    ASSERT_TRUE(block->AddShape(inner, true));
    ASSERT_TRUE(table.AddShape(block));
    // The numbers are 1 for a, 2 for the block and 3 for the inner mark; the move has to keep the
    // 3.
    const unsigned no = inner->GetNo();

    // From a block of the group into the group's own list, behind a.
    ASSERT_TRUE(root.MoveShape(inner, a));
    EXPECT_EQ(inner->GetParentBlock(), &root);
    EXPECT_EQ(inner->GetNo(), no);
    EXPECT_EQ(table.GetShape(no), inner);
    EXPECT_EQ(block->GetCount(), 0);
    EXPECT_EQ(root.GetCount(), 3);
    EXPECT_EQ(inner->GetPrevShape(), a);

    ASSERT_TRUE(table.MoveTop(block));
    EXPECT_EQ(root.TopShape(), block);
    ASSERT_TRUE(table.MoveTail(block));
    EXPECT_EQ(root.TailShape(), block);
    EXPECT_TRUE(table.MoveTail(block)) << "moving behind itself is a no-op";
    EXPECT_EQ(root.TailShape(), block);

    // An after outside the group's own list fails and moves nothing.
    auto* deep = new Mark(3);
    ASSERT_TRUE(block->AddShape(deep, true));
    // The sibling is inside the block, one level too deep. The refusal has to come before the
    // shape is unlinked, or a would be lost from the list.
    EXPECT_FALSE(root.MoveShape(a, deep));
    EXPECT_EQ(a->GetParentBlock(), &root);
    EXPECT_EQ(root.TopShape(), a);
    EXPECT_EQ(root.GetCount(), 3);
}

// A layer of -1 means no layer, and such a shape is drawn whatever the layer table holds. A shape
// with a layer needs at least one shown entry for it, and either of the two flags used here
// suppresses drawing on its own.
TEST(GLShapeBlock, DrawPassFollowsFlagsAndLayers)
{
    GLShapeDrawing table;
    std::vector<int> log;
    GLLayerTable& layers = table.Property().LayerTable();
    // The lambda returns nothing because ASSERT_TRUE needs a void function; a failure inside it
    // leaves the lambda but not the test.
    auto add = [&](int tag, short layer, unsigned flag) {
        auto* m = new Mark(tag, &log);
        m->Layer() = layer;
        m->SetFlag(flag);
        ASSERT_TRUE(table.AddShape(m)) << tag;
    };
    add(1, -1, 0);
    add(2, -1, GLShapeFlagNoDraw);
    add(3, -1, GLShapeFlagExcluded);
    add(4, 5, 0);
    add(5, 6, 0);
    add(6, 7, 0);
    auto* block = new GLShapeBlock;
    ASSERT_TRUE(block->AddShape(new Mark(7, &log), true));
    ASSERT_TRUE(table.AddShape(block));

    const GLShapeAttr five(5, -1, -1), six(6, -1, -1), seven(7, -1, -1);
    layers.Add(L"five", true, &five); // index 0 carries layer 5
    layers.Add(L"six hidden", false, &six);
    layers.Add(L"seven hidden", false, &seven);
    layers.Add(L"seven shown", true, &seven);

    Brushwork draw(nullptr, QRect(0, 0, 10, 10));
    table.Draw(draw);
    // Tags 2 and 3 are stopped by their flags and 5 by its hidden layer. Layer 7 has one hidden
    // and one shown entry, and the shown one is enough for tag 6. Tag 7 has no layer and is
    // reached through its block.
    EXPECT_EQ(log, (std::vector<int>{1, 4, 6, 7}));

    // Hiding the only entry of layer 5 hides its shape; with no entry at all it stays hidden.
    log.clear();
    layers.Get(0)->SetShowFlag(false);
    table.Draw(draw);
    EXPECT_EQ(log, (std::vector<int>{1, 6, 7}));
    log.clear();
    layers.Clear();
    table.Draw(draw);
    // Without any entries just the two marks that have no layer are left.
    EXPECT_EQ(log, (std::vector<int>{1, 7}));

    // Outside a table nothing can hide a layered child.
    log.clear();
    GLShapeBlock loose;
    auto* layered = new Mark(8, &log);
    layered->Layer() = 5;
    ASSERT_TRUE(loose.AddShape(layered, true));
    loose.Draw(draw);
    EXPECT_EQ(log, std::vector<int>{8});
}

TEST(GLShapeFactoryAdder, RegistersTheBlockClasses)
{
    struct Case
    {
        unsigned short id;
        int expectedId; // -1: no creator
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{0, -1}, Case{500, -1}}) {
        GLShapeCreator create = GLShapeFactoryAdder::Find(c.id);
        if (c.expectedId < 0) {
            // Leaves the loop pass here, since there is no creator to call.
            EXPECT_EQ(create, nullptr) << c.id;
            continue;
        }
        ASSERT_NE(create, nullptr) << c.id;
        std::unique_ptr<GLShape> s(create());
        EXPECT_EQ(s->GetID(), c.expectedId) << c.id;
    }
    {
        GLShapeFactoryAdder adder(9, [] { return GLShapeBlock::CreateObject(); });
        // Identifier 9 needs slots 0 to 9. The test is for at least ten because other adders may
        // have made the registry larger.
        EXPECT_GE(GLShapeFactoryAdder::RegistrySize(), 10u);
        EXPECT_NE(GLShapeFactoryAdder::Find(9), nullptr);
        // An identifier inside the registry's size but without an adder also gives null.
        EXPECT_EQ(GLShapeFactoryAdder::Find(5), nullptr);
    }
    EXPECT_NE(GLShapeFactoryAdder::Find(1), nullptr) << "registry lives while adders exist";
}

TEST(GLList, OwnsAndUnlinksItems)
{
    int deaths = 0;
    GLList list;
    // Mixed top and tail insertion gives a, then b a, then b c a.
    auto* a = new Counted(&deaths);
    auto* b = new Counted(&deaths);
    auto* c = new Counted(&deaths);
    list.AddTail(a);
    list.AddTop(b);
    list.AddTail(a); // already in the list: ignored
    list.AddTop(nullptr);
    EXPECT_TRUE(list.Insert(b, c)); // b c a
    EXPECT_FALSE(list.Insert(b, nullptr));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Top(), b);
    EXPECT_EQ(list.Next(b), c);
    EXPECT_EQ(list.Prev(a), c);
    EXPECT_EQ(list.Tail(), a);

    GLList other;
    EXPECT_FALSE(other.Remove(a, true)) << "empty list";
    auto* d = new Counted(&deaths);
    EXPECT_FALSE(other.Insert(a, d)) << "after of another list";
    EXPECT_EQ(d->OwnerList(), nullptr);
    // The refused insertion did not take ownership, so the item is deleted here, and the counter
    // is then reset to keep this destruction out of the totals.
    delete d;
    deaths = 0;
    // With false the item is only unlinked and the caller must delete it; with true the list
    // destroys it.
    EXPECT_TRUE(list.Remove(c, false));
    EXPECT_EQ(c->OwnerList(), nullptr);
    EXPECT_EQ(list.Next(b), a);
    EXPECT_FALSE(list.Remove(c, false));
    delete c;
    EXPECT_TRUE(list.Remove(b, true));
    // One is c, deleted by hand, the other is b, destroyed by the list; a follows with RemoveAll.
    EXPECT_EQ(deaths, 2);
    list.RemoveAll();
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Top(), nullptr);
}

// Detached shapes leave the table with their numbers (in its own store or a shared one) and
// are not destroyed: the caller owns them.
TEST(GLShapeTable, DetachTakesShapesOutWithoutDestroyingThem)
{
    struct Case
    {
        const char* name;
        bool shared;
    };
    for (const Case& c : {Case{"own store", false}, Case{"shared store", true}}) {
        GLShapeHandle shared;
        // A null pointer makes the table use its own store, so both cases run through the same
        // steps.
        GLShapeTable table(c.shared ? &shared : nullptr);
        int deaths = 0;
        auto* block = new GLShapeBlock;
        ASSERT_TRUE(table.AddShape(block)) << c.name;
        ASSERT_TRUE(block->AddShape(new Counted(&deaths), true)) << c.name;
        auto* other = new Counted(&deaths);
        ASSERT_TRUE(table.AddShape(other)) << c.name;
        // Both numbers are read while the shapes are still in the table, so the lookups after
        // detaching ask for the numbers that were really in use.
        const unsigned blockNo = block->GetNo();
        const unsigned childNo = block->TopShape()->GetNo();

        EXPECT_FALSE(table.DetachShape(block->TopShape())) << c.name << ": not a top shape";
        ASSERT_TRUE(table.DetachShape(block)) << c.name;
        EXPECT_EQ(table.GetShape(blockNo), nullptr) << c.name;
        EXPECT_EQ(table.GetShape(childNo), nullptr) << c.name;
        EXPECT_EQ(block->GetParentBlock(), nullptr) << c.name;
        // The block leaves as a whole: its child stays inside it, although the child's number is
        // released too.
        EXPECT_EQ(block->GetCount(), 1) << c.name;
        EXPECT_EQ(table.TopShape(), other) << c.name;

        std::vector<GLShape*> rest = table.DetachAll();
        ASSERT_EQ(rest.size(), 1u) << c.name;
        EXPECT_EQ(rest[0], other) << c.name;
        EXPECT_EQ(table.TopShape(), nullptr) << c.name;
        EXPECT_EQ(table.GetShape(other->GetNo()), nullptr) << c.name;
        EXPECT_EQ(deaths, 0) << c.name;
        delete block;
        delete other;
        // Deleting the block also destroys its child, so two deletes account for both counted
        // shapes.
        EXPECT_EQ(deaths, 2) << c.name;
        if (c.shared) {
            EXPECT_EQ(shared.Count(), 0u) << c.name;
        }
    }
}

TEST(GLShapeBlock, RefusesItsOwnAncestorAtAnyDepth)
{
    // outer > middle > inner, none of them in a list.
    auto* outer = new GLShapeBlock;
    auto* middle = new GLShapeGroup;
    auto* inner = new GLShapeBlock;
    ASSERT_TRUE(middle->AddShape(inner, true));
    ASSERT_TRUE(outer->AddShape(middle, true));
    // Accepting this would close the ring outer > middle > inner > outer, with each block owned by
    // its own descendant. Checking the direct parent alone would miss it, because middle stands
    // between the two.
    EXPECT_FALSE(inner->AddShape(outer, true)) << "grandparent at the tail";
    EXPECT_FALSE(inner->AddShape(outer, nullptr, 0)) << "grandparent at the top";
    EXPECT_FALSE(inner->AddShape(inner, true)) << "itself";
    EXPECT_EQ(inner->GetCount(), 0);
    EXPECT_EQ(outer->GetParentBlock(), nullptr);
    // The refusal comes before any linking, so outer is not left half attached.
    EXPECT_EQ(outer->OwnerList(), nullptr);
    EXPECT_EQ(outer->GetCount(), 1);
    EXPECT_EQ(middle->GetParentBlock(), outer);
    // A block that is not an ancestor is still taken.
    EXPECT_TRUE(inner->AddShape(new GLShapeBlock, true));
    // Ownership runs down the tree, so this one delete also frees middle, inner and the block just
    // added.
    delete outer;
}

TEST(GLShapeTable, AttachingANestedSubtreeRegistersEveryDepth)
{
    // block > middle block > deep block > layered mark, nested before they enter the table;
    // a group below them keeps its own children.
    std::vector<int> log;
    auto* block = new GLShapeBlock;
    auto* middle = new GLShapeBlock;
    auto* group = new GLShapeGroup;
    auto* grouped = new Mark(3);
    ASSERT_TRUE(group->AddShape(grouped, true));
    auto* deep = new GLShapeBlock;
    auto* mark = new Mark(1, &log);
    mark->Layer() = 3;
    ASSERT_TRUE(deep->AddShape(mark, true));
    ASSERT_TRUE(deep->AddShape(group, true));
    ASSERT_TRUE(middle->AddShape(deep, true));
    ASSERT_TRUE(block->AddShape(middle, true));

    GLShapeDrawing table;
    ASSERT_TRUE(table.AddShape(block));
    // The casts give the list one element type, which the loop needs to deduce it.
    for (const GLShape* s : {static_cast<const GLShape*>(block), static_cast<const GLShape*>(middle),
                             static_cast<const GLShape*>(deep), static_cast<const GLShape*>(mark),
                             static_cast<const GLShape*>(group), static_cast<const GLShape*>(grouped)}) {
        EXPECT_NE(s->GetNo(), 0u);
        EXPECT_EQ(table.GetShape(s->GetNo()), s);
        EXPECT_EQ(s->GetBelongingTable(), &table);
    }
    // Plain blocks are passed over when looking for the owning group, so a block two levels down
    // still reports the table's root group, while the grouped mark reports the nearer group.
    EXPECT_EQ(deep->GetBelongingGroup(), table.GetGroup());
    EXPECT_EQ(grouped->GetBelongingGroup(), group);
    EXPECT_EQ(table.GetHandleTable()->Count(), 6u);

    // The table's layer rules reach the deepest child.
    Brushwork draw(nullptr, QRect(0, 0, 10, 10));
    table.Draw(draw);
    EXPECT_TRUE(log.empty()) << "layer 3 has no shown entry";
    const GLShapeAttr three(3, -1, -1);
    table.Property().LayerTable().Add(L"three", true, &three);
    table.Draw(draw);
    EXPECT_EQ(log, std::vector<int>{1});

    // A subtree attached below a block already in the table is registered too.
    auto* later = new GLShapeBlock;
    auto* leaf = new Mark(2);
    ASSERT_TRUE(later->AddShape(leaf, true));
    ASSERT_TRUE(deep->AddShape(later, true));
    EXPECT_EQ(table.GetShape(leaf->GetNo()), leaf);
    EXPECT_EQ(leaf->GetBelongingTable(), &table);

    // Removing a nested shape releases its numbers: none is left pointing at a destroyed shape.
    const unsigned markNo = mark->GetNo(), laterNo = later->GetNo(), leafNo = leaf->GetNo();
    ASSERT_TRUE(deep->RemoveShape(mark));
    EXPECT_EQ(table.GetShape(markNo), nullptr);
    ASSERT_TRUE(deep->RemoveShape(later));
    EXPECT_EQ(table.GetShape(laterNo), nullptr);
    EXPECT_EQ(table.GetShape(leafNo), nullptr);
    // Eight shapes were registered, six at first and two later; the mark, the later block and its
    // leaf are gone.
    EXPECT_EQ(table.GetHandleTable()->Count(), 5u);
}

TEST(GLShapeHandle, IssuesOnlyFreeNumbersPastTheLargest)
{
    GLShapeHandle h;
    ASSERT_TRUE(h.Store(1, 11));
    ASSERT_TRUE(h.Store(2, 12));
    // With Max at the largest 32-bit value, Max + 1 would wrap to 0, so issuing has to look for
    // free numbers instead.
    ASSERT_TRUE(h.Store(0xFFFFFFFFu, 99));
    ASSERT_EQ(h.Max(), 0xFFFFFFFFu);
    std::vector<unsigned> issued;
    // 300 rounds carry the search past 255, beyond the numbers that share a leaf with 1 and 2.
    for (int i = 0; i < 300; ++i) {
        const unsigned no = h.Issue(1000 + i);
        ASSERT_NE(no, 0u);
        ASSERT_EQ(h.Get(no), std::uint64_t(1000 + i)) << "number " << no;
        issued.push_back(no);
    }
    EXPECT_EQ(issued.front(), 3u);
    // Starting at 3, the 300th number is 3 + 299; with the three stored at the start, the count
    // comes to 303.
    EXPECT_EQ(issued.back(), 302u);
    EXPECT_EQ(h.Get(1), 11u);
    EXPECT_EQ(h.Get(2), 12u);
    EXPECT_EQ(h.Get(0xFFFFFFFFu), 99u);
    EXPECT_EQ(h.Count(), 303u);

    // A table past the largest number numbers new shapes with free numbers.
    GLShapeDrawing table;
    auto* top = new Mark(1);
    ASSERT_TRUE(table.AddShape(top, nullptr, 0xFFFFFFFFu));
    auto* next = new Mark(2);
    ASSERT_TRUE(table.AddShape(next));
    // Just the largest number is taken in this table, so the search finds 1 free.
    EXPECT_EQ(next->GetNo(), 1u);
    EXPECT_EQ(table.GetShape(0xFFFFFFFFu), top);
    EXPECT_EQ(table.GetShape(1), next);
}
