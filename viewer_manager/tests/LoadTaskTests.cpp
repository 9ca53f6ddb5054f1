// The two loading tasks: progress, cancel, versions and the entry points.

#include <VelkoraFixture.h>

#include <VelkoraLoadedMap.h>
#include <VelkoraMemory.h>

#include <VelkoraViewerManager.h>

#include <Figura.h>
#include <Nimbus.h>
#include <VKShape.h>

#include <gtest/gtest.h>

#include <VelkoraKindTable.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Records what a task reports; cancels from the given progress position on (-1: never).
class RecordingMonitor : public VelkoraLoadMonitor
{
public:
    explicit RecordingMonitor(int cancelFrom = -1) : m_cancelFrom(cancelFrom) {}
    void SetTitle(const std::wstring& t) override { titles.push_back(t); }
    void SetMsg(const std::wstring& m) override { messages.push_back(m); }
    void SetPos(int p) override { positions.push_back(p); }
    void EnableCancel(bool on) override { cancelEnabled = on; }
    bool IsCancel() const override
    {
        return m_cancelFrom >= 0 && !positions.empty() && positions.back() >= m_cancelFrom;
    }

    std::vector<std::wstring> titles, messages;
    std::vector<int> positions;
    bool cancelEnabled = false;

private:
    int m_cancelFrom;
};

void writePoints(VelkoraFixture& f, int n)
{
    std::ofstream out(f.Dir() / "point.csv");
    out << "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3\n";
    for (int i = 1; i <= n; ++i)
        out << i << ",0,0," << i << "," << 100000 + i * 10 << "," << -50000 + i << ",0,0,0,0\n";
}

void writeSmallMap(VelkoraFixture& f)
{
    writePoints(f, 2);
    f.Write("line.csv", "ID,BPID,FPID,BLID,FLID", {"1,1,2,0,0"});
    f.Write("whiteline.csv", "ID,LID,Width,Color,Type,LinkID", {"1,1,0.15,W,0,0"});
    f.Write("idx.csv", "No,Code,File", {"1,P001,whiteline.csv"});
}

// Blocks of the 41 kinds (the area and line blocks after them left out).
int blockCount(VistaDocItemVKV& doc)
{
    int n = 0;
    for (const VelkoraBlockInfo& b : VelkoraListDataBlocks(doc.GetRDXElmDB())) {
        const VelkoraKindRow* row = VelkoraKindFind(b.dataId, b.type);
        n += row && row->row <= VelkoraKindRowCount ? 1 : 0;
    }
    return n;
}

} // namespace

TEST(PointTask, ProgressSteps)
{
    struct Case
    {
        int points;
        std::vector<int> positions;
    } cases[] = {
        {1, {0, 1, 9}}, {2, {0, 1, 9}}, {3, {0, 1, 2, 9}}, {4, {0, 1, 9}}, {5, {0, 1, 2, 9}},
    };
    for (const Case& c : cases) {
        VelkoraFixture f;
        writePoints(f, c.points);
        VistaDocItemVKV doc;
        RecordingMonitor m;
        ASSERT_TRUE(VelkoraLoadPointTask(doc, (f.Dir() / "point.csv").wstring(), m)) << c.points << " points";
        EXPECT_EQ(m.positions, c.positions) << c.points << " points";
        EXPECT_EQ(m.titles, std::vector<std::wstring>{L"Point.csv読込"});
        EXPECT_EQ(m.messages, std::vector<std::wstring>{L"空間領域計算中..."});
        EXPECT_TRUE(m.cancelEnabled);
        EXPECT_TRUE(doc.GetNPoints().isNormalized()) << c.points << " points";
        EXPECT_TRUE(doc.GetNPoints().IsAxisChanged()) << c.points << " points";
        EXPECT_EQ(doc.GetNPoints().GetPointCount(), c.points);
    }
}

TEST(PointTask, CancelLeavesStoreEmpty)
{
    VelkoraFixture f;
    writePoints(f, 3);
    VistaDocItemVKV doc;
    RecordingMonitor m(0);
    EXPECT_FALSE(VelkoraLoadPointTask(doc, (f.Dir() / "point.csv").wstring(), m));
    EXPECT_EQ(doc.GetNPoints().GetPointCount(), 0);
}

// point.csv is read once per load: the folder task takes the records the point task read (a
// file changed in between is not read again), and not those of another folder's point task.
TEST(FolderTask, TakesThePointTasksRecords)
{
    auto pointRecords = [](VistaDocItemVKV& doc) {
        const std::shared_ptr<VelkoraLoadedMap> map = doc.LoadedMap();
        const int i = map ? map->FindKind(1) : -1;
        return i >= 0 ? map->tables[i].Count() : -1;
    };
    VelkoraFixture f;
    writeSmallMap(f);
    VistaDocItemVKV doc;
    ASSERT_TRUE(doc.LoadFilePoint((f.Dir() / "point.csv").wstring()));
    writePoints(f, 5);
    RecordingMonitor m;
    ASSERT_TRUE(VelkoraLoadFolderTask(doc, f.Folder(), VelkoraFormat110, m));
    EXPECT_EQ(pointRecords(doc), 2) << "the point task's records";
    EXPECT_EQ(doc.GetNPoints().GetPointCount(), 2);

    VelkoraFixture g;
    writeSmallMap(g);
    writePoints(g, 4);
    ASSERT_TRUE(doc.LoadFilePoint((f.Dir() / "point.csv").wstring()));
    RecordingMonitor m2;
    ASSERT_TRUE(VelkoraLoadFolderTask(doc, g.Folder(), VelkoraFormat110, m2));
    EXPECT_EQ(pointRecords(doc), 4) << "another folder's point.csv is read";

    // Nothing is taken twice: a second folder task reads the file.
    RecordingMonitor m3;
    ASSERT_TRUE(VelkoraLoadFolderTask(doc, f.Folder(), VelkoraFormat110, m3));
    EXPECT_EQ(pointRecords(doc), 5);
}

TEST(FolderTask, MessagesAndResult)
{
    VelkoraFixture f;
    writeSmallMap(f);
    VistaDocItemVKV doc;
    ASSERT_TRUE(doc.LoadFilePoint((f.Dir() / "point.csv").wstring()));
    RecordingMonitor m;
    ASSERT_TRUE(VelkoraLoadFolderTask(doc, f.Folder(), VelkoraFormat110, m));
    EXPECT_EQ(m.titles, std::vector<std::wstring>{L"データ読込"});
    const std::vector<std::wstring> messages = {L"Velkoraデータ読み込み中...", L"Velkoraデータ構成中...",
                                                L"Velkoraデータ色設定中..."};
    EXPECT_EQ(m.messages, messages);
    // Reading table by table (three of them), then the elements in proportion to the records
    // built, then colours.
    const int read = VelkoraFolderProgressBuild - 1;
    EXPECT_EQ(m.positions, (std::vector<int>{0, read / 3, 2 * read / 3, read, VelkoraFolderProgressBuild,
                                             VelkoraFolderProgressColour - 1, VelkoraFolderProgressColour,
                                             VelkoraFolderProgressEnd}));
    EXPECT_EQ(blockCount(doc), 1);
}

// The inspection stage after the folder: the picking index, the references and the check of the
// kept tables, behind its own messages; a cancel leaves the map shown but without them.
TEST(InspectTask, MessagesResultAndCancel)
{
    struct Case
    {
        const char* name;
        int cancelFrom; // position from which the monitor asks to cancel (-1: never)
        bool ok;
    };
    const Case cases[] = {{"to the end", -1, true},
                          {"cancelled while indexing", 0, false},
                          {"cancelled while checking", 1, false}};
    for (const Case& c : cases) {
        VelkoraFixture f;
        writeSmallMap(f);
        VistaDocItemVKV doc;
        ASSERT_TRUE(doc.LoadFilePoint((f.Dir() / "point.csv").wstring())) << c.name;
        VelkoraLoadMonitor quiet;
        ASSERT_TRUE(VelkoraLoadFolderTask(doc, f.Folder(), VelkoraFormat110, quiet)) << c.name;
        ASSERT_TRUE(doc.LoadedMap()) << c.name << ": the folder task keeps its tables";
        RecordingMonitor m(c.cancelFrom);
        EXPECT_EQ(VelkoraLoadInspectTask(doc, m), c.ok) << c.name;
        EXPECT_EQ(m.titles, std::vector<std::wstring>{L"データ検査"}) << c.name;
        EXPECT_EQ(m.messages.front(), L"選択用索引作成中...") << c.name;
        const std::shared_ptr<VelkoraLoadedMap> map = doc.LoadedMap();
        EXPECT_EQ(bool(map->pick), c.ok) << c.name;
        EXPECT_EQ(bool(map->graph), c.ok) << c.name;
        EXPECT_EQ(map->checked, c.ok) << c.name;
        EXPECT_EQ(blockCount(doc), 1) << c.name << ": the map stays";
        if (c.ok) {
            EXPECT_EQ(m.messages, (std::vector<std::wstring>{L"選択用索引作成中...", L"地図検査中..."}));
            EXPECT_EQ(map->pick->FindElement(L"whiteline.csv", 1), 0);
            EXPECT_EQ(map->check.Errors, 0);
        }
    }
    // Without a kept map (no folder loaded) there is nothing to inspect.
    VistaDocItemVKV empty;
    VelkoraLoadMonitor quiet;
    EXPECT_FALSE(VelkoraLoadInspectTask(empty, quiet));
}

// Cancel after reading, while building, once every record is built or while the kinds are
// coloured, and a failed build leave the element table empty and keep no tables.
TEST(FolderTask, FailuresLeaveTableEmpty)
{
    struct Case
    {
        const char* name;
        VelkoraFormatVersion version;
        int cancelFrom;
    } cases[] = {
        {"cancel while reading", VelkoraFormat110, 0},
        {"cancel while building", VelkoraFormat110, VelkoraFolderProgressBuild},
        {"cancel once every record is built", VelkoraFormat110, VelkoraFolderProgressColour - 1},
        {"cancel while colouring", VelkoraFormat110, VelkoraFolderProgressColour},
    };
    for (const Case& c : cases) {
        VelkoraFixture f;
        writeSmallMap(f);
        VistaDocItemVKV doc;
        ASSERT_TRUE(VelkoraLoadMap(doc, f.Folder(), VelkoraFormat110)) << c.name;
        ASSERT_TRUE(doc.LoadFilePoint((f.Dir() / "point.csv").wstring())) << c.name;
        RecordingMonitor m(c.cancelFrom);
        EXPECT_FALSE(VelkoraLoadFolderTask(doc, f.Folder(), c.version, m)) << c.name;
        EXPECT_EQ(doc.GetRDXElmDB().TopShape(), nullptr) << c.name;
        EXPECT_FALSE(doc.LoadedMap()) << c.name << ": no tables kept";
        EXPECT_NE(std::find(m.positions.begin(), m.positions.end(), c.cancelFrom), m.positions.end())
            << c.name << ": the cancel came at its position";
    }

    VelkoraFixture f;
    writeSmallMap(f);
    VistaDocItemVKV doc;
    RecordingMonitor m;
    EXPECT_FALSE(VelkoraLoadFolderTask(doc, f.Folder(), VelkoraFormat110, m)) << "no point store";
    EXPECT_EQ(doc.GetRDXElmDB().TopShape(), nullptr);
}

// A cancel flag raised at a progress position reaches the reader and the build through the
// flag itself: while the reader finishes its tables it stops at the next one, and at every
// position the task fails and keeps neither elements nor tables.
TEST(FolderTask, CancelFlagStopsEveryStageAtItsPosition)
{
    class FlagMonitor : public RecordingMonitor
    {
    public:
        explicit FlagMonitor(int from) : m_from(from) {}
        void SetPos(int p) override
        {
            RecordingMonitor::SetPos(p);
            if (p >= m_from)
                flag = true;
        }
        bool IsCancel() const override { return flag.load(); }
        const std::atomic<bool>* CancelFlag() const override { return &flag; }
        std::atomic<bool> flag{false};

    private:
        int m_from;
    };
    struct Case
    {
        const char* name;
        int from;
        int readPositions; // progress positions of the reader (1 ... Build - 1) at most
    } cases[] = {
        {"while the reader finishes its tables", 1, 1},
        {"while building", VelkoraFolderProgressBuild, 3},
        {"once every record is built", VelkoraFolderProgressColour - 1, 3},
        {"while colouring", VelkoraFolderProgressColour, 3},
    };
    for (const Case& c : cases) {
        VelkoraFixture f;
        writeSmallMap(f);
        VistaDocItemVKV doc;
        ASSERT_TRUE(doc.LoadFilePoint((f.Dir() / "point.csv").wstring())) << c.name;
        FlagMonitor m(c.from);
        EXPECT_FALSE(VelkoraLoadFolderTask(doc, f.Folder(), VelkoraFormat110, m, false)) << c.name;
        EXPECT_EQ(doc.GetRDXElmDB().TopShape(), nullptr) << c.name;
        EXPECT_FALSE(doc.LoadedMap()) << c.name << ": no tables kept";
        const auto reading = std::count_if(m.positions.begin(), m.positions.end(),
                                           [](int p) { return p > 0 && p < VelkoraFolderProgressBuild; });
        EXPECT_EQ(reading, c.readPositions) << c.name;
        EXPECT_TRUE(std::any_of(m.positions.begin(), m.positions.end(), [&c](int p) { return p >= c.from; }))
            << c.name << ": the cancel came at its position";
    }
}

// Memory running out while the elements are made fails the stage cleanly: no map, and a
// diagnostic naming the table; the document loads again afterwards.
TEST(FolderTask, OutOfMemoryWhileBuildingFailsCleanly)
{
    // Its progress reports come from inside the build, where running out of memory is caught.
    class StarvedMonitor : public RecordingMonitor
    {
    public:
        void SetPos(int p) override
        {
            RecordingMonitor::SetPos(p);
            if (p > VelkoraFolderProgressBuild && p < VelkoraFolderProgressColour)
                throw std::bad_alloc();
        }
    };
    VelkoraFixture f;
    writeSmallMap(f);
    VistaDocItemVKV doc;
    ASSERT_TRUE(doc.LoadFilePoint((f.Dir() / "point.csv").wstring()));
    StarvedMonitor m;
    EXPECT_FALSE(VelkoraLoadFolderTask(doc, f.Folder(), VelkoraFormat110, m));
    EXPECT_EQ(doc.GetRDXElmDB().TopShape(), nullptr);
    const VelkoraDiagnostic* d = VelkoraFindOutOfMemory(doc.LoadDiagnostics());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Reason, L"not enough memory for whiteline.csv");

    RecordingMonitor fine;
    EXPECT_TRUE(VelkoraLoadFolderTask(doc, f.Folder(), VelkoraFormat110, fine));
    EXPECT_EQ(blockCount(doc), 1);
}

// A folder read already builds the same map as a load that reads it, without reading again.
TEST(FolderTask, LoadFromAReadFolder)
{
    VelkoraFixture f;
    writeSmallMap(f);
    VistaDocItemVKV loaded;
    ASSERT_TRUE(VelkoraLoadMap(loaded, f.Folder(), VelkoraFormat110));
    VelkoraReadResult read = VelkoraReadFolder(f.Dir(), VelkoraFormat110);
    VistaDocItemVKV fromRead;
    ASSERT_TRUE(VelkoraLoadRead(fromRead, read));
    EXPECT_EQ(fromRead.GetNPoints().GetPointCount(), loaded.GetNPoints().GetPointCount());
    const auto a = VelkoraListDataBlocks(loaded.GetRDXElmDB());
    const auto b = VelkoraListDataBlocks(fromRead.GetRDXElmDB());
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(VelkoraFormatBlockLine(a[i]), VelkoraFormatBlockLine(b[i]));
    EXPECT_TRUE(read.tables.empty()) << "the tables went into the map";

    VelkoraReadResult none = VelkoraReadFolder(f.Dir() / "no-such-folder", VelkoraFormat110);
    EXPECT_FALSE(VelkoraLoadRead(fromRead, none));
    EXPECT_EQ(fromRead.GetRDXElmDB().TopShape(), nullptr);
}

// The line row reads the kept tables where they are: it fills after the kept map has gone, with
// the line the white line is drawn along. A load that keeps no tables leaves the hidden rows
// out and arms no follow-up job; the kinds are built the same.
TEST(FolderTask, LineRowFillsFromKeptTablesAndABareLoadLeavesItOut)
{
    VelkoraFixture f;
    writeSmallMap(f);
    VistaDocItemVKV kept, bare;
    ASSERT_TRUE(VelkoraLoadMap(kept, f.Folder(), VelkoraFormat110));
    ASSERT_TRUE(VelkoraLoadMap(bare, f.Folder(), VelkoraFormat110, nullptr, false));
    ASSERT_NE(kept.LoadedMap(), nullptr);
    EXPECT_EQ(bare.LoadedMap(), nullptr);
    EXPECT_TRUE(kept.FollowUp().IsPending());
    EXPECT_FALSE(bare.FollowUp().IsPending());
    EXPECT_EQ(blockCount(kept), blockCount(bare));
    kept.FollowUp().CancelAndWait();
    kept.SetLoadedMap(nullptr);

    auto find = [](VistaDocItemVKV& doc, int dataId) -> ElementRDXDataBlock* {
        ElmRDXFolderBlock* folder = VelkoraLastFolder(doc.GetRDXElmDB());
        for (GLShape* c = folder ? folder->TopShape() : nullptr; c; c = c->GetNextShape()) {
            auto* b = dynamic_cast<ElementRDXDataBlock*>(c);
            if (b && b->GetBlockDataId() == dataId)
                return b;
        }
        return nullptr;
    };
    EXPECT_EQ(find(bare, VKV_ID_LINE), nullptr);
    ElementRDXDataBlock* row = find(kept, VKV_ID_LINE);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(VelkoraIsPendingPrimitiveBlock(*row));
    ASSERT_TRUE(VelkoraFillPrimitiveBlock(*row));
    ASSERT_EQ(row->GetCount(), 1);
    auto* line = dynamic_cast<ElmRDXLine*>(row->TopShape());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->RDXID(), 1);

    ElementRDXDataBlock* white = find(bare, VKV_ID_WHITELINE);
    ASSERT_NE(white, nullptr);
    auto* along = dynamic_cast<ElmRDXInstBaseLine*>(white->TopShape());
    ASSERT_NE(along, nullptr);
    const GPoint3d got[2] = {line->BPID().GetNPoint(), line->FPID().GetNPoint()};
    const GPoint3d want[2] = {along->LID().BPID().GetNPoint(), along->LID().FPID().GetNPoint()};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << i;
        EXPECT_EQ(got[i].y, want[i].y) << i;
        EXPECT_EQ(got[i].z, want[i].z) << i;
    }
    EXPECT_NE(got[0].x, got[1].x) << "the two ends are the two points";
}

TEST(FolderTask, EmptyPointTableBuildsNothing)
{
    VelkoraFixture f;
    writeSmallMap(f);
    writePoints(f, 0);
    VistaDocItemVKV doc;
    ASSERT_TRUE(doc.LoadFilePoint((f.Dir() / "point.csv").wstring()));
    EXPECT_EQ(doc.GetNPoints().GetPointCount(), 0);
    EXPECT_FALSE(doc.GetNPoints().isNormalized());
    ASSERT_TRUE(doc.LoadVelkoraFolder(f.Folder(), VelkoraFormat110)) << "reports true in every case";
    EXPECT_EQ(doc.GetRDXElmDB().TopShape(), nullptr);
}

// The three layouts build the same white line block, asked for or detected.
TEST(FolderTask, Layouts)
{
    struct Case
    {
        const char* name;
        VelkoraFormatVersion version;
        const char* file;
        bool idx;
    } cases[] = {
        {"1.10", VelkoraFormat110, "lines-of-paint.csv", true},
        {"1.00", VelkoraFormat100, "白線.csv", false},
        {"names", VelkoraFormatNames, "whiteline.csv", false},
    };
    for (const Case& c : cases) {
        VelkoraFixture f;
        writePoints(f, 2);
        f.Write("line.csv", "ID,BPID,FPID,BLID,FLID", {"1,1,2,0,0"});
        f.Write(c.file, "ID,LID,Width,Color,Type,LinkID", {"1,1,0.15,W,2,0"});
        if (c.idx)
            f.Write("idx.csv", "No,Code,File", {std::string("1,P001,") + c.file});
        for (VelkoraFormatVersion asked : {c.version, VelkoraFormatDetect}) {
            VistaDocItemVKV doc;
            ASSERT_TRUE(VelkoraLoadMap(doc, f.Folder(), asked)) << c.name << " " << asked;
            const std::vector<VelkoraBlockInfo> blocks = VelkoraListDataBlocks(doc.GetRDXElmDB());
            ASSERT_EQ(blocks.size(), 2u) << c.name << " " << asked;
            EXPECT_EQ(blocks[0].name, L"白線：破線(空白)") << c.name;
            EXPECT_EQ(blocks[0].elements, 1) << c.name;
            EXPECT_EQ(blocks[1].name, L"ライン") << c.name;
        }
    }
}

TEST(FolderTask, SequentialAndParallelReadBuildTheSame)
{
    VelkoraFixture f;
    writeSmallMap(f);
    std::vector<std::string> lines[2];
    for (int k = 0; k < 2; ++k) {
        VistaDocItemVKV doc;
        VelkoraLoadMonitor m;
        ASSERT_TRUE(doc.LoadFilePoint((f.Dir() / "point.csv").wstring()));
        ASSERT_TRUE(VelkoraLoadFolderTask(doc, f.Folder(), VelkoraFormat110, m, k == 1));
        for (const VelkoraBlockInfo& b : VelkoraListDataBlocks(doc.GetRDXElmDB()))
            lines[k].push_back(VelkoraFormatBlockLine(b));
    }
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_FALSE(lines[0].empty());
}

TEST(EntryPoints, MissingPointFileTouchesNothing)
{
    VelkoraFixture f;
    writeSmallMap(f);
    VistaDocItemVKV doc;
    ASSERT_TRUE(VelkoraLoadMap(doc, f.Folder(), VelkoraFormat110));
    const int points = doc.GetNPoints().GetPointCount();
    EXPECT_FALSE(doc.LoadFilePoint((f.Dir() / "nothing.csv").wstring()));
    EXPECT_EQ(doc.GetNPoints().GetPointCount(), points);

    VelkoraFixture empty;
    VistaDocItemVKV other;
    EXPECT_FALSE(VelkoraLoadMap(other, empty.Folder(), VelkoraFormat110)) << "no point.csv";
    EXPECT_EQ(other.GetRDXElmDB().TopShape(), nullptr);
}

// The entry points run their tasks through the runner; a folder that loaded calls the hook.
TEST(EntryPoints, RunnerAndHook)
{
    VelkoraFixture f;
    writeSmallMap(f);
    VistaDocItemVKV doc;
    int runs = 0, hooks = 0;
    bool okResult = true;
    doc.SetTaskRunner([&](VelkoraLoadTask& task) {
        ++runs;
        VelkoraLoadMonitor m;
        return task.Loop(m) && okResult;
    });
    doc.SetFolderLoadedHook([&] { ++hooks; });
    ASSERT_TRUE(doc.LoadFilePoint((f.Dir() / "point.csv").wstring()));
    ASSERT_TRUE(doc.LoadVelkoraFolder(f.Folder(), VelkoraFormat110));
    EXPECT_EQ(runs, 2); // points, folder; the inspection follows the first picture
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(blockCount(doc), 1);
    ASSERT_TRUE(doc.LoadedMap());
    EXPECT_FALSE(doc.LoadedMap()->pick);
    EXPECT_TRUE(doc.FollowUp().IsPending());
    std::vector<int> stages;
    doc.SetInspectHook([&stages](int stage) { stages.push_back(stage); });
    doc.FollowUp().RunAndWait();
    EXPECT_EQ(stages, (std::vector<int>{VelkoraInspectIndex, VelkoraInspectCheck, VelkoraInspectDone}));
    EXPECT_TRUE(doc.LoadedMap()->pick);
    EXPECT_TRUE(doc.LoadedMap()->checked);
    doc.SetInspectHook({});
    okResult = false; // as a dialog ended by cancel
    ASSERT_TRUE(doc.LoadVelkoraFolder(f.Folder(), VelkoraFormat110));
    EXPECT_EQ(hooks, 1);
}

TEST(DocItem, RemoveEmptiesStoreAndTable)
{
    VelkoraFixture f;
    writeSmallMap(f);
    VistaDocItemVKV doc;
    auto folder = [&doc] { return dynamic_cast<ElmRDXFolderBlock*>(doc.GetRDXElmDB().TopShape()); };
    ASSERT_TRUE(VelkoraLoadMap(doc, f.Folder(), VelkoraFormat110));
    doc.RemoveVelkora();
    EXPECT_EQ(doc.GetRDXElmDB().TopShape(), nullptr);
    EXPECT_GT(doc.GetNPoints().GetPointCount(), 0);
    ASSERT_TRUE(VelkoraLoadMap(doc, f.Folder(), VelkoraFormat110));
    doc.RemovePoints();
    EXPECT_EQ(doc.GetNPoints().GetPointCount(), 0);
    EXPECT_NE(doc.GetRDXElmDB().TopShape(), nullptr);
    doc.RemoveAll();
    EXPECT_EQ(doc.GetRDXElmDB().TopShape(), nullptr);
    // A reload numbers from scratch and names its folder LoadData01 again.
    ASSERT_TRUE(VelkoraLoadMap(doc, f.Folder(), VelkoraFormat110));
    ASSERT_NE(folder(), nullptr);
    EXPECT_EQ(folder()->GetName(), L"LoadData01");
    EXPECT_EQ(folder()->GetNo(), 1u);
}

TEST(DocItem, EmptyDocumentRefusesTreeOperations)
{
    VistaDocItemVKV empty;
    ChangeParam p;
    EXPECT_FALSE(empty.MakeChangeParam(&p));
    EXPECT_FALSE(empty.AddVelkoraData(nullptr, 0));
    EXPECT_FALSE(empty.SetShapeFlagRDXElmDB(0x1000));
    EXPECT_FALSE(empty.ClearShapeFlagRDXElmDB(0x1000));
    EXPECT_FALSE(empty.SetRDXArrowPoint(1.0));
    EXPECT_FALSE(empty.SetRDXDataColor(nullptr));
    EXPECT_EQ(empty.GetLastFolder(), nullptr);
}

// After the allocator is set up for loads, and after a load's scope, blocks of a few MB (a
// frame's vertex arrays) come from the heap instead of pages mapped and unmapped each time.
TEST(Allocator, BlocksOfAFewMegabytesStayInTheHeap)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    if (VelkoraHeapInUse() == 0)
        GTEST_SKIP() << "the allocator is not the C library's";
    VistaDocItemVKV doc;
    {
        const VelkoraGrowScope growing;
    }
    for (std::size_t mb : {1, 8, 24}) {
        const std::size_t mapped = mallinfo2().hblks;
        void* p = std::malloc(mb << 20);
        ASSERT_NE(p, nullptr);
        const std::size_t during = mallinfo2().hblks;
        std::free(p);
        EXPECT_EQ(during, mapped) << mb << " MB";
    }
#else
    GTEST_SKIP() << "no glibc";
#endif
}
