/*
 * Checks the container of map objects and the object classes through their public calls: adding,
 * finding by position or id, clearing, cloning, copying, and the lists of kinds and columns. The
 * container takes ownership through unique_ptr, so raw pointers kept by the tests serve to compare
 * identity while the container still holds the objects. Two tests cross threads: one makes objects
 * on workers and frees them on the main thread, the other starts look-ups from several threads
 * once adding has finished.
 */
#include <atomic>
#include <climits>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "VelkoraRoad.h"

TEST(VelkoraFileData, NewContainerIsEmpty)
{
    VelkoraFileData d;
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(d.GetMaxId(), 0);
    EXPECT_EQ(d.ID(), -1);
    EXPECT_EQ(d.Get(0), nullptr);
    EXPECT_EQ(d.GetData(1), nullptr);
    EXPECT_EQ(d.GetData(0), nullptr);
}

TEST(VelkoraFileData, FindsByPositionAndId)
{
    VelkoraFileData d;
    // Ownership passes to the container in Add below; a and b stay valid as long as it keeps the
    // objects.
    auto* a = new VKNodeObj(3, 30);
    auto* b = new VKNodeObj(7, 70);
    d.Add(std::unique_ptr<VKBaseObj>(a));
    d.Add(std::unique_ptr<VKBaseObj>(b));
    // A null object is ignored: the count stays 2 and position 2 remains out of range.
    d.Add(nullptr);
    EXPECT_EQ(d.Count(), 2);
    // GetMaxId is one past the highest id, here 7 + 1, and 0 for an empty container.
    EXPECT_EQ(d.GetMaxId(), 8);
    EXPECT_EQ(d.GetData(7), b);
    EXPECT_EQ(d.GetData(3), a);
    EXPECT_EQ(d.GetData(5), nullptr);
    EXPECT_EQ(d.GetData(8), nullptr);
    EXPECT_EQ(d.GetData(-3), nullptr);
    EXPECT_EQ(d.Get(1), b);
    EXPECT_EQ(d.Get(2), nullptr);
    EXPECT_EQ(d.Get(-1), nullptr);
}

TEST(VelkoraFileData, NegativeAndDuplicateIds)
{
    VelkoraFileData d;
    d.Add(std::make_unique<VKNodeObj>(4, 1));
    // An object with a negative id is stored and counted but leaves GetMaxId at 4 + 1.
    d.Add(std::make_unique<VKNodeObj>(-2, 1));
    EXPECT_EQ(d.Count(), 2);
    EXPECT_EQ(d.GetMaxId(), 5);
    // With a repeated id the later object answers the look-up, while the earlier one keeps its
    // position and still counts.
    auto* later = new VKNodeObj(4, 2);
    d.Add(std::unique_ptr<VKBaseObj>(later));
    EXPECT_EQ(d.Count(), 3);
    EXPECT_EQ(d.GetData(4), later);
}

TEST(VelkoraFileData, ClearForgetsEverything)
{
    VelkoraFileData d;
    d.ID() = 8;
    d.FileName() = L"node.csv";
    d.Add(std::make_unique<VKNodeObj>(3, 1));
    d.Add(std::make_unique<VKNodeObj>(9, 1));
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(d.GetMaxId(), 0);
    EXPECT_EQ(d.ID(), -1);
    // The file name survives Clear, unlike the kind id, which returns to -1.
    EXPECT_EQ(d.FileName(), L"node.csv");
    // Adding again after Clear shows that no old index entry for 3 or 9 comes back to life with
    // the new contents.
    d.Add(std::make_unique<VKNodeObj>(1, 1));
    EXPECT_EQ(d.GetData(3), nullptr);
    EXPECT_EQ(d.GetData(9), nullptr);
    EXPECT_NE(d.GetData(1), nullptr);
}

TEST(VelkoraFileData, LargeAndSparseIdsStayFindable)
{
    // Ids up to INT_MAX must neither allocate per id nor be lost.
    VelkoraFileData d;
    std::vector<VKBaseObj*> added;
    for (int k = 0; k < 2000; ++k) {
        // The ids run from 2147483647 down to 148477650 in steps of about a million. An array with
        // a slot per id would need over two billion slots.
        const int id = INT_MAX - k * 1000003;
        added.push_back(new VKNodeObj(id, k));
        d.Add(std::unique_ptr<VKBaseObj>(added.back()));
    }
    d.Add(std::make_unique<VKNodeObj>(12000, 1));
    d.Add(std::make_unique<VKNodeObj>(4999, 1));
    EXPECT_EQ(d.GetMaxId(), INT_MAX); // saturated: INT_MAX + 1 does not fit
    for (int k = 0; k < 2000; ++k) {
        const int id = INT_MAX - k * 1000003;
        ASSERT_EQ(d.GetData(id), added[static_cast<size_t>(k)]) << "id " << id;
    }
    EXPECT_NE(d.GetData(12000), nullptr);
    EXPECT_NE(d.GetData(4999), nullptr);
    EXPECT_EQ(d.GetData(12001), nullptr);
    EXPECT_EQ(d.GetData(INT_MAX - 1), nullptr);
}

TEST(VelkoraFileData, CompactIdsAfterSparseOnesMoveIntoTheDenseRange)
{
    VelkoraFileData d;
    // The far id comes first, so the compact ids that follow have to be taken in while the index
    // already covers a sparse one.
    d.Add(std::make_unique<VKNodeObj>(900000, 1));
    for (int id = 1; id <= 200000; ++id)
        d.Add(std::make_unique<VKNodeObj>(id, id));
    EXPECT_EQ(d.GetMaxId(), 900001);
    // The PID equals the id in this data, which proves that the right object was found and not
    // merely some object.
    for (int id : {1, 4999, 5000, 150000, 200000})
        EXPECT_EQ(static_cast<VKNodeObj*>(d.GetData(id))->PID(), id) << "id " << id;
    // However the index is arranged, positions follow the order of adding, so the first object
    // stays at 0.
    EXPECT_EQ(d.GetData(900000), d.Get(0));
    EXPECT_EQ(d.GetData(200001), nullptr);
}

TEST(VKObjects, FileTypeIdsMatchTheKindTable)
{
    EXPECT_EQ(VKBaseObj().GetFileTypeId(), 0);
    EXPECT_EQ(VKInstBaseObj().GetFileTypeId(), 10);
    EXPECT_EQ(VKGeneralBoxObj().GetFileTypeId(), 37);
    for (const VelkoraKind& k : VelkoraKinds()) {
        std::unique_ptr<VKBaseObj> o = VelkoraNewObject(k.FileTypeId);
        // Stops the test here on null, because the next lines dereference the object.
        ASSERT_NE(o, nullptr) << k.ClassName;
        EXPECT_EQ(o->GetFileTypeId(), k.FileTypeId) << k.ClassName;
        std::unique_ptr<VKBaseObj> c = o->Clone();
        EXPECT_EQ(c->GetFileTypeId(), k.FileTypeId) << k.ClassName;
        const VKBaseObj& copy = *c;
        const VKBaseObj& source = *o;
        // typeid on a reference to a polymorphic object gives its actual class, so a clone made as
        // a parent class would be caught.
        EXPECT_EQ(typeid(copy), typeid(source)) << k.ClassName;
    }
    EXPECT_EQ(VelkoraKinds().size(), 36u);
    // Id 10 is reported by VKInstBaseObj itself, yet it is no kind that can be created, and 38
    // lies past the last one.
    EXPECT_EQ(VelkoraNewObject(10), nullptr);
    EXPECT_EQ(VelkoraNewObject(38), nullptr);
}

TEST(VKObjects, CloneCopiesEveryFieldAndIsIndependent)
{
    VKRoadMarkObj mark(5, 17, L"止まれ", 42);
    std::unique_ptr<VKBaseObj> c = mark.Clone();
    auto* copy = dynamic_cast<VKRoadMarkObj*>(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ID(), 5);
    EXPECT_EQ(copy->AID(), 17);
    EXPECT_EQ(copy->Type(), L"止まれ");
    EXPECT_EQ(copy->LinkID(), 42);
    // Changing the copy must leave the source alone, the text included, so nothing may be shared
    // between them.
    copy->Type() = L"x";
    copy->LinkID() = 1;
    EXPECT_EQ(mark.Type(), L"止まれ");
    EXPECT_EQ(mark.LinkID(), 42);

    // All seventeen values differ, so two fields swapped or one left out in CopyTo would show in
    // the comparison.
    VKLaneObj lane(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 1.5, 16, 17);
    VKLaneObj other;
    EXPECT_TRUE(lane.CopyTo(other));
    EXPECT_EQ(VelkoraFields(other), VelkoraFields(lane));
    EXPECT_EQ(other.ClossID(), 14);
    EXPECT_EQ(other.Lno(), 17);

    VKWhiteLineObj white(1, 2, 0.15, 'W', 1, 9);
    VKLineObj line;
    EXPECT_FALSE(white.CopyTo(line)); // another class is refused, not overwritten
    EXPECT_EQ(line.ID(), 0);
}

TEST(VKObjects, ConstAndMutableAccessorsReachTheSameField)
{
    VKBoxObj box(1, 1, 2, 3, 4, 2.5);
    const VKBoxObj& cbox = box;
    EXPECT_EQ(cbox.PID1(), 1);
    EXPECT_EQ(cbox.PID4(), 4);
    EXPECT_EQ(cbox.Heigth(), 2.5);
    box.Heigth() = 3.0;
    // Equal addresses show that both accessors return a reference to the member itself, not to a
    // copy.
    EXPECT_EQ(&cbox.Heigth(), &box.Heigth());
    EXPECT_EQ(cbox.Heigth(), 3.0);
}

TEST(VelkoraKinds, CodesAreExactAndListsAreComplete)
{
    EXPECT_EQ(VelkoraCodeToFileTypeId(L"R001"), 11);
    EXPECT_EQ(VelkoraCodeToFileTypeId(L"G05"), 37);
    // Codes are matched with their case, and a file name is not taken for a code.
    EXPECT_EQ(VelkoraCodeToFileTypeId(L"r001"), -1);
    EXPECT_EQ(VelkoraCodeToFileTypeId(L"point.csv"), -1);
    // The size has to hold before positions 9 and 24 are read below.
    ASSERT_EQ(VelkoraTableList100().size(), 25u);
    EXPECT_STREQ(VelkoraTableList100()[9].FileName, L"道路縁.csv");
    EXPECT_EQ(VelkoraTableList100()[24].FileTypeId, 14);
    EXPECT_EQ(VelkoraTableListByNames().size(), 21u);
    for (const VelkoraKind& k : VelkoraKinds())
        EXPECT_EQ(VelkoraColumns(k.FileTypeId).front().Name, std::string("ID")) << k.ClassName;
    EXPECT_EQ(VelkoraColumns(9).size(), 17u);
    EXPECT_EQ(std::string(VelkoraColumns(16).back().Name), "LinkID");
}

TEST(VKObjects, ObjectsMadeOnThreadsLiveAndDieAnywhere)
{
    // Objects of every size are made on worker threads, which then end, and freed here.
    std::vector<std::vector<VKBaseObj*>> made(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < 50000; ++i) {
                made[static_cast<size_t>(t)].push_back(new VKPointObj(i, 1, 2, 3, 4, 5, 6, 7, 8, 9));
                made[static_cast<size_t>(t)].push_back(
                    new VKSignObj(i, 1, 2, std::wstring(i % 50, L'標'), 3));
                made[static_cast<size_t>(t)].push_back(new VKNodeObj(i, t));
            }
        });
    for (auto& th : threads)
        th.join();
    VelkoraFileData data;
    for (auto& list : made)
        for (size_t i = 0; i < list.size(); ++i) {
            // Each round appends a point, a sign and a node, so the points are at indexes
            // divisible by 3.
            if (i % 3) // signs and nodes are kept, points deleted
                data.Add(std::unique_ptr<VKBaseObj>(list[i]));
            else
                delete list[i];
        }
    // Four threads times 50000 rounds times two kept objects.
    EXPECT_EQ(data.Count(), 400000);
    for (int i = 0; i < data.Count(); ++i) {
        const VKBaseObj* o = data.Get(i);
        if (auto* s = dynamic_cast<const VKSignObj*>(o)) {
            // The length was derived from the id on a thread that has since ended, so a match
            // shows that the text outlived it.
            ASSERT_EQ(s->Type().size(), static_cast<size_t>(s->ID() % 50));
        } else {
            ASSERT_NE(dynamic_cast<const VKNodeObj*>(o), nullptr);
        }
    }
    // The clone is an object of its own and must stay usable after Clear has destroyed its source.
    std::unique_ptr<VKBaseObj> clone = data.Get(0)->Clone();
    data.Clear();
    EXPECT_NE(clone->GetFileTypeId(), 0);
}

TEST(VelkoraFileData, LookUpsAndLinesAcrossLaterAdds)
{
    // The id index is made on the first look-up and the lines are kept only once one is not
    // the next after the header: both must hold whatever comes before or after.
    VelkoraFileData d;
    for (int i = 0; i < 3; ++i)
        d.Add(std::make_unique<VKNodeObj>(10 + i, i), i + 2);
    // This look-up comes before the remaining adds, so the objects added next must still become
    // findable by id.
    EXPECT_EQ(d.GetData(11), d.Get(1));
    d.Add(std::make_unique<VKNodeObj>(20, 0), 5);
    d.Add(std::make_unique<VKNodeObj>(11, 0), 9); // a later 11 takes the id
    d.Add(std::make_unique<VKNodeObj>(30, 0), 10);
    EXPECT_EQ(d.GetData(20), d.Get(3));
    EXPECT_EQ(d.GetData(11), d.Get(4));
    EXPECT_EQ(d.GetData(30), d.Get(5));
    EXPECT_EQ(d.GetMaxId(), 31);
    const int lines[] = {2, 3, 4, 5, 9, 10};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(d.LineOf(i), lines[i]) << i;
    EXPECT_EQ(d.LineOf(6), 0);
    EXPECT_EQ(d.LineOf(-1), 0);

    // First look-ups from several threads at once.
    VelkoraFileData shared;
    for (int id = 1; id <= 50000; ++id)
        shared.Add(std::make_unique<VKNodeObj>(id, id), id + 1);
    const VelkoraFileData& view = shared;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The threads start at different ids and step by 97, so they ask for different objects
            // while competing for the first look-up. Nothing is added while they run.
            for (int id = 1 + t; id <= 50000; id += 97)
                if (view.GetData(id) != view.Get(id - 1) || view.LineOf(id - 1) != id + 1)
                    ++wrong;
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}
