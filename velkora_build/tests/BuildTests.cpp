// Element building from small map folders: blocks, types, colours, links, flags, arrows and
// the computed points.

#include <VelkoraBlocks.h>
#include <VelkoraBuild.h>
#include <VelkoraFixture.h>
#include <VelkoraKindTable.h>
#include <VelkoraReaper.h>

#include <Figura.h>
#include <Nimbus.h>
#include <Ortho.h>
#include <VKShape.h>
#include <VelkoraRoad.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <cmath>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

// What a load builds, without the document: a point store and an element table that starts
// with the default colours.
struct BuildScene
{
    // Source of the conversion from map to drawing coordinates. Build takes its ChangeParam from
    // here, so the store must be filled and normalized before Build is called.
    NormalizedPointArray points;
    // Receives the folder of blocks that a build makes. The same object holds the colour table
    // that Load passes to VelkoraSetDataColor.
    GLShapeDrawing table;

    BuildScene() { VelkoraAddDefaultColors(table.Property().ColorTable()); }

    // The store of a point table, x and y exchanged, as the point stage of a load fills it.
    void SetPoints(const VelkoraFileData& data)
    {
        PointCloudPoints cloud;
        GArea3d extent;
        // The first point sets both corners, so the extent depends on the points alone. With
        // points from 100 to 110, corners that began at 0 would stretch it to 0–110 and so shift
        // the origin and the scale.
        bool first = true;
        for (int j = 0; j < data.Count(); ++j) {
            // A record of another class is passed over and counts neither for the cloud nor for
            // the extent.
            const VKPointObj* p = dynamic_cast<const VKPointObj*>(data.Get(j));
            if (!p)
                continue;
            cloud.Add(PointWithRGB(p->Bx(), p->Ly(), p->H(), 255, 255, 255));
            if (first) {
                extent.p0 = extent.p1 = GPoint3d(p->Bx(), p->Ly(), p->H());
                first = false;
            } else {
                extent.Expand(p->Bx(), p->Ly(), p->H());
            }
        }
        extent.Correct();
        // The axes are exchanged once the store has its points and extent. Build reads the
        // conversion after that, so drawing x comes from Ly and drawing y from Bx, which is what
        // draw() expects.
        points.SetPoints(cloud, true, &extent.p0, &extent.p1);
        points.ChangeAxis();
    }

    // Takes the conversion record from the store anew at each call. A store that is not normalized
    // makes it return false before the element table is touched. A thread count of 0 asks for all
    // cores.
    bool Build(VelkoraFileData* tables, int count, int threads = 1)
    {
        ChangeParam param;
        if (!VelkoraMakeChangeParam(points, &param))
            return false;
        return VelkoraBuildElements(table, param, tables, count, threads);
    }

    // The size is in map units and is turned into drawing units first: in the town, 1.0 becomes
    // 0.1. If that conversion fails, no head is laid out. Another call with a new size replaces
    // the earlier heads, which ArrowHeads relies on.
    bool SetArrows(double size)
    {
        double s = 0.0;
        return points.ToNormalValue(size, s) && VelkoraSetArrowPoints(table, s);
    }

    // A 1.10 folder as a load builds it: points, tables, kind colours, arrow heads of 1 map unit.
    bool Load(const std::wstring& folder)
    {
        VelkoraFileRead reader;
        VelkoraFileData pointTable;
        // The point table is read on its own first, because Build needs the conversion before it
        // can place an element. The loop over the folder below then reads the tables that the
        // build itself works from.
        reader.ReadFile((folder + L"/point.csv").c_str(), 1, &pointTable);
        SetPoints(pointTable);
        if (reader.SetSelectFolder(folder.c_str()) != 0)
            return false;
        const int n = reader.GetCount();
        std::vector<VelkoraFileData> tables(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            reader.ReadFile(i, &tables[static_cast<std::size_t>(i)]);
        if (!Build(tables.data(), n))
            return false;
        // Both steps work on the folder that Build has added, so they come after it. A failure in
        // the colouring skips the arrow heads and fails the load.
        return VelkoraSetDataColor(VelkoraLastFolder(table), table.Property().ColorTable()) && SetArrows(1.0);
    }
};

// The town of the fixture, in map coordinates (Bx to the right, Ly up):
//
//   Ly
//   10  4 ------3------ 3        line 1: 1→2, 2: 2→3, 3: 3→4, 4: 4→1 (a ring, FLID to the next)
//       |               |        line 5: 1→1 (zero length), line 6: 1→3 (diagonal)
//       4       5       2        point 4 is 5 high, point 5 is at (5, 5, 1)
//       |               |
//    0  1 ------1------ 2
//       0              10  Bx
//
// Extent 10 × 10 × 5 → origin (5, 5, 2.5), scale 0.1, axes exchanged:
// drawing = ((Ly − 5) / 10, (Bx − 5) / 10, (H − 2.5) / 10).
void writeTown(VelkoraFixture& f)
{
    // Point 5 is the one with B, L, Ref and the three codes filled in, so ComputedPoints can tell
    // a field that was carried over from one left at zero.
    f.Write("point.csv", "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3",
            {"1,0,0,0,0,0,0,0,0,0", "2,0,0,0,10,0,0,0,0,0", "3,0,0,0,10,10,0,0,0,0", "4,0,0,5,0,10,0,0,0,0",
             "5,35.1,139.2,1,5,5,9,1,2,3"});
    f.Write("line.csv", "ID,BPID,FPID,BLID,FLID",
            {"1,1,2,4,2", "2,2,3,1,3", "3,3,4,2,4", "4,4,1,3,1", "5,1,1,0,0", "6,1,3,0,0"});
    // Four courses for a chain: it reaches ELID; it ends at once because SLID is ELID; it comes
    // round to a line already taken because ELID 99 does not exist; it never starts because SLID
    // 77 does not exist.
    f.Write("area.csv", "ID,SLID,ELID", {"1,1,4", "2,2,2", "3,1,99", "4,77,1"});
    f.Write("vector.csv", "ID,PID,Hang,Vang", {"1,5,0,0", "2,5,90,90"});
    f.Write("pole.csv", "ID,VID,Length,Dim", {"1,1,3,0.5"});
    f.Write("dtlane.csv", "ID,Dist,PID,Dir,Apara,R,Slope,Cant,LW,RW", {"1,0,1,0,0,90000000000,0,0,1.5,2"});
    f.Write("node.csv", "ID,PID", {"1,1", "2,3", "3,5"});
    // Lane 1 leads on to lane 2, and lane 2 names lane 1 as its back lane. DID 99 of lane 2 names
    // no record and its ClossID is 0, so LaneLinks meets both a dangling reference and an absent
    // one.
    f.Write("lane.csv",
            "ID,DID,BLID,FLID,BNID,FNID,JCT,BLID2,BLID3,BLID4,FLID2,FLID3,FLID4,ClossID,Span,LCnt,Lno",
            {"1,1,0,2,1,2,0,0,0,0,0,0,0,1,5,1,1", "2,99,1,0,2,1,0,0,0,0,0,0,0,0,5,0,2"});
    f.Write("roadedge.csv", "ID,LID,LinkID", {"3,5,1", "1,6,1"});
    f.Write("gutter.csv", "ID,AID,Type,LinkID", {"1,1,0,0", "2,2,2,0", "3,3,7,0", "4,4,0,0"});
    f.Write("curb.csv", "ID,LID,Heigth,Width,Dir,LinkID",
            {"1,1,0.2,0.3,1,0", "2,1,0.2,0.3,2,0", "3,1,0.2,0.3,0,0"});
    f.Write("crossing.csv", "ID,AID,LinkID", {"1,1,1"});
    // Width 2 puts the sides 1 map unit off the line, width 0 puts them on it. LinkID 99 lies
    // beyond the two lanes and must end as no link.
    f.Write("white.csv", "ID,LID,Width,Color,Type,LinkID", {"1,1,2,W,0,1", "2,6,0,Y,7,2", "3,2,1,W,1,99"});
    // Record 1, of type 0, is the frame the others name in BdID. Record 4 names it too but has
    // type 5, and record 5 names frame 7, which does not exist, so both must stay without a link.
    f.Write("crosswalk.csv", "ID,AID,Type,BdID,LinkID",
            {"1,1,0,0,0", "2,2,1,1,0", "3,2,2,1,0", "4,2,5,1,0", "5,2,1,7,0"});
    f.Write("signal.csv", "ID,VID,PLID,Type,LinkID", {"1,1,1,0,0", "2,2,0,6,0", "3,1,0,1,0"});
    f.Write("idx.csv", "No,Code,File",
            {"1,R001,roadedge.csv", "2,R002,gutter.csv", "3,R003,curb.csv", "4,R004,crossing.csv",
             "5,P001,white.csv", "6,P004,crosswalk.csv", "7,K004,signal.csv"});
}

// Lets expected values be written in map coordinates: draw(10, 0, 0) is ((0 − 5) / 10, (10 − 5) /
// 10, (0 − 2.5) / 10) = (−0.5, 0.5, −0.25). It holds for the extent of writeTown alone; a changed
// extent there means a new origin and scale here.
GPoint3d draw(double bx, double ly, double h)
{
    return GPoint3d((ly - 5) / 10, (bx - 5) / 10, (h - 2.5) / 10);
}

// The tolerance is in drawing units, in which the town is 1 wide, so 1e-9 stands for 1e-8 map
// units.
void expectNear(const GPoint3d& got, const GPoint3d& want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
    EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}

// Each test gets its own town folder and its own build, so it may change flags, fill blocks or
// resize arrow heads without another test seeing it.
class TownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeTown(fixture);
        // A failed load is a fatal failure during set-up, so the test body does not run on a
        // half-made scene.
        ASSERT_TRUE(scene.Load(fixture.Folder()));
    }

    // Looks a block up by its full name, the type part included. The walk goes on to its end, but
    // the first match is kept. Null when no block has the name, which element() hands on to its
    // caller.
    ElementRDXDataBlock* block(const std::wstring& name)
    {
        ElementRDXDataBlock* found = nullptr;
        ForEachDataBlock(scene.table, [&](ElementRDXDataBlock& b) {
            if (!found && b.GetName() == name)
                found = &b;
        });
        return found;
    }

    // A load into an empty table leaves its folder as the top shape. A top shape of another class,
    // or none, gives null.
    ElmRDXFolderBlock* folder() { return dynamic_cast<ElmRDXFolderBlock*>(scene.table.TopShape()); }

    // Finds an element by its record id within one block; ids repeat between kinds, so the block
    // name is needed as well. Shapes that are not an Elm are skipped. The area and line blocks
    // hold no elements until they are filled, so a search in them gives null before that.
    template <class Elm>
    Elm* element(const std::wstring& blockName, int rdxId)
    {
        ElementRDXDataBlock* b = block(blockName);
        if (!b)
            return nullptr;
        for (GLShape* s = b->TopShape(); s; s = s->GetNextShape()) {
            Elm* e = dynamic_cast<Elm*>(s);
            if (e && e->RDXID() == rdxId)
                return e;
        }
        return nullptr;
    }

    // A missing shape gives 0xFFFFFFFF instead of 0, because 0 is how a link says that it leads
    // nowhere. With 0, a wanted element that was never built would match an unset link and the
    // check would pass.
    unsigned no(GLShape* s) { return s ? s->GetNo() : 0xFFFFFFFFu; }

    VelkoraFixture fixture;
    BuildScene scene;
};

} // namespace

TEST_F(TownTest, ConversionRecord)
{
    EXPECT_FALSE(VelkoraMakeChangeParam(scene.points, nullptr));
    ChangeParam p;
    ASSERT_TRUE(VelkoraMakeChangeParam(scene.points, &p));
    // The origin is the middle of the 10 × 10 × 5 extent, and the scale is 1 / 10 from its longest
    // side. Converting (10, 0, 0) gives x = (0 − 5) × 0.1 = −0.5 from Ly and y = (10 − 5) × 0.1 =
    // 0.5 from Bx.
    expectNear(p.origin, GPoint3d(5, 5, 2.5), "origin");
    EXPECT_DOUBLE_EQ(p.scale, 0.1);
    EXPECT_TRUE(p.axisChanged);
    expectNear(p.Convert(10, 0, 0), GPoint3d(-0.5, 0.5, -0.25), "convert");

    NormalizedPointArray empty;
    EXPECT_FALSE(VelkoraMakeChangeParam(empty, &p));
}

TEST_F(TownTest, BlocksInKindOrderWithTypesAndColours)
{
    struct Want
    {
        const wchar_t* name;
        // The type is the one the block carries, not always the one in the record: gutter type 7
        // is gathered under 3, signal types 0 and 6 under 9. The count is the number of records
        // gathered there.
        int id, type, count, r, g, b;
    };
    // The order is part of the check. It follows the kind table and not the ids, so 1125 comes
    // before 1122, and within a kind the types rise.
    const Want want[] = {
        {L"道路中心線形", 1110, 0, 1, 255, 0, 0},
        {L"ノード", 1112, 0, 3, 0, 255, 0},
        {L"レーン", 1113, 0, 2, 255, 0, 255},
        {L"道路縁", 1121, 0, 2, 255, 255, 0},
        {L"側溝：蓋なし", 1125, 0, 2, 128, 128, 0},
        {L"側溝：グレーチング", 1125, 2, 1, 128, 0, 128},
        {L"側溝：その他", 1125, 3, 1, 255, 0, 0}, // no colour of its own: stays as constructed
        {L"縁石", 1122, 0, 3, 192, 192, 192},
        {L"交差点", 1136, 0, 1, 255, 0, 0},
        {L"白線：実線", 1123, 0, 1, 0, 0, 255},
        {L"白線：破線(実線)", 1123, 1, 1, 255, 0, 255},
        {L"白線：その他", 1123, 3, 1, 255, 0, 0}, // type 7
        {L"横断歩道：外枠", 1126, 0, 1, 0, 255, 0},
        {L"横断歩道：縞模様", 1126, 1, 2, 255, 255, 255},
        {L"横断歩道：自転車通行帯", 1126, 2, 1, 0, 255, 255},
        {L"横断歩道：その他", 1126, 3, 1, 255, 0, 0},
        {L"信号：赤", 1133, 1, 1, 255, 0, 0},
        {L"信号：その他", 1133, 9, 2, 255, 165, 0}, // types 0 and 6, orange
        // After the 41 rows: every area and every line of the primitive tables.
        // (their elements are made when they are first shown; the list counts them already)
        {L"エリア", 1106, 0, 4, 0, 255, 255},
        {L"ライン", 1105, 0, 6, 128, 128, 128},
    };
    ASSERT_EQ(folder()->GetName(), L"LoadData01");
    const std::vector<VelkoraBlockInfo> blocks = VelkoraListDataBlocks(scene.table);
    // Stops the test on a wrong number of blocks, so that want[i] below stays within its array.
    ASSERT_EQ(blocks.size(), std::size(want));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const VelkoraBlockInfo& b = blocks[i];
        const Want& w = want[i];
        const std::string what = VelkoraToUtf8(w.name);
        EXPECT_EQ(b.name, w.name) << "block " << i;
        EXPECT_EQ(b.dataId, w.id) << what;
        EXPECT_EQ(b.type, w.type) << what;
        EXPECT_EQ(b.elements, w.count) << what;
        EXPECT_EQ(b.red, w.r) << what;
        EXPECT_EQ(b.green, w.g) << what;
        EXPECT_EQ(b.blue, w.b) << what;
    }
    // The area and line blocks take the last two places, so the third from the end is the last
    // block of a kind, the signals of other types.
    EXPECT_EQ(VelkoraFormatBlockLine(blocks[blocks.size() - 3]),
              "block 信号：その他 id 1133 type 9 elements 2 colour 255,165,0");

    // Typed flags, file names, colour index on the block and colour on its elements.
    ElementRDXDataBlock* lamps = block(L"信号：その他");
    ASSERT_NE(lamps, nullptr);
    EXPECT_TRUE(lamps->IsTyped());
    EXPECT_FALSE(block(L"ノード")->IsTyped());
    EXPECT_EQ(lamps->GetFileName(), L"signal.csv");
    // A block keeps the index into the colour table, 16 here, while its elements carry the colour
    // itself. The loop checks that the colour was handed down to both lamps.
    EXPECT_EQ(lamps->Attribute().color, 16);
    EXPECT_EQ(lamps->VkvAttribute().colorIndex, 16);
    for (GLShape* s = lamps->TopShape(); s; s = s->GetNextShape()) {
        const VKVFigura* f = dynamic_cast<const VKVFigura*>(s);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->VkvAttribute().color.green, 165);
    }
}

TEST_F(TownTest, LaneLinks)
{
    // Links hold table-wide element numbers, not record ids, so each wanted value is taken from
    // the element that the record's id names. A reference of 0, or one to a missing record such as
    // DID 99, must give 0.
    ElmRDXLane* lane1 = element<ElmRDXLane>(L"レーン", 1);
    ElmRDXLane* lane2 = element<ElmRDXLane>(L"レーン", 2);
    ASSERT_TRUE(lane1 && lane2);
    struct Case
    {
        const char* name;
        unsigned got;
        unsigned want;
    } cases[] = {
        {"lane1 dtlane", lane1->NoDtlane(), no(element<ElmRDXDtlane>(L"道路中心線形", 1))},
        {"lane1 back node", lane1->NoBNID(), no(element<ElmRDXNode>(L"ノード", 1))},
        {"lane1 forward node", lane1->NoFNID(), no(element<ElmRDXNode>(L"ノード", 2))},
        {"lane1 forward lane", lane1->NoFLID(), no(lane2)},
        {"lane1 back lane 0", lane1->NoBLID(), 0},
        {"lane1 crossing", lane1->NoClossID(), no(element<ElmRDXInstCrossingArea>(L"交差点", 1))},
        {"lane2 dtlane beyond the table", lane2->NoDtlane(), 0},
        {"lane2 back lane", lane2->NoBLID(), no(lane1)},
        {"lane2 back node", lane2->NoBNID(), no(element<ElmRDXNode>(L"ノード", 2))},
        {"lane2 crossing 0", lane2->NoClossID(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
    // The numbers name the elements in the table.
    EXPECT_EQ(scene.table.GetShape(lane1->NoBNID()), element<ElmRDXNode>(L"ノード", 1));
}

// A record with id 0 builds its element but takes no part in the instance links.
TEST(BuildLinks, InstanceIdZeroIsNotLinked)
{
    VelkoraFixture f;
    f.Write("point.csv", "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3",
            {"1,0,0,0,0,0,0,0,0,0", "2,0,0,0,10,0,0,0,0,0"});
    f.Write("line.csv", "ID,BPID,FPID,BLID,FLID", {"1,1,2,0,0"});
    f.Write("node.csv", "ID,PID", {"1,1", "2,2"});
    f.Write("lane.csv",
            "ID,DID,BLID,FLID,BNID,FNID,JCT,BLID2,BLID3,BLID4,FLID2,FLID3,FLID4,ClossID,Span,LCnt,Lno",
            {"1,0,0,0,1,2,0,0,0,0,0,0,0,0,5,1,1"});
    // Both edges name lane 1 and differ in their ids, 0 and 2. The lane must then list one edge,
    // number 2, and edge 0 must keep 0 as its link.
    f.Write("roadedge.csv", "ID,LID,LinkID", {"0,1,1", "2,1,1"});
    f.Write("idx.csv", "No,Code,File", {"1,R001,roadedge.csv"});
    BuildScene scene;
    ASSERT_TRUE(scene.Load(f.Folder()));
    ElmRDXLane* lane = nullptr;
    // Keyed by record id, so the two edges are told apart without relying on their order in the
    // block.
    std::map<int, ElmRDXInstRoadEdge*> edges;
    auto* folder = dynamic_cast<ElmRDXFolderBlock*>(scene.table.TopShape());
    ASSERT_NE(folder, nullptr);
    for (GLShape* b = folder->TopShape(); b; b = b->GetNextShape()) {
        // The cast is unchecked and relies on the folder's children being blocks, as they are
        // after a load.
        for (GLShape* s = static_cast<GLShapeBlock*>(b)->TopShape(); s; s = s->GetNextShape()) {
            if (auto* l = dynamic_cast<ElmRDXLane*>(s))
                lane = l;
            if (auto* e = dynamic_cast<ElmRDXInstRoadEdge*>(s))
                edges[e->RDXID()] = e;
        }
    }
    ASSERT_NE(lane, nullptr);
    ASSERT_EQ(edges.size(), 2u) << "both road edges are built";
    EXPECT_EQ(edges[0]->NoLinkID(), 0u) << "id 0 is not linked";
    EXPECT_EQ(edges[2]->NoLinkID(), lane->GetNo());
    ASSERT_EQ(lane->GetCountNoDereDB(), 1);
    EXPECT_EQ(lane->GetNoDereDB(0), edges[2]->GetNo());
}

// The area and line blocks stand after the kinds, hidden, one element per record in id order,
// with the geometry of the primitive tables; the 41 rows before them do not change.
TEST_F(TownTest, AreaAndLineBlocksAfterTheKinds)
{
    ElementRDXDataBlock* areas = block(L"エリア");
    ElementRDXDataBlock* lines = block(L"ライン");
    ASSERT_TRUE(areas && lines);
    EXPECT_FALSE(areas->IsDrawFlag()) << "off by default";
    EXPECT_FALSE(lines->IsDrawFlag()) << "off by default";
    EXPECT_TRUE(areas->IsListDraw());
    EXPECT_EQ(lines->GetFileName(), L"line.csv");
    EXPECT_EQ(areas->GetFileName(), L"area.csv");
    EXPECT_EQ(lines->GetNextShape(), nullptr) << "the last block";
    EXPECT_EQ(areas->GetNextShape(), lines);
    // Empty until filled, once; a kind's block is never filled.
    EXPECT_EQ(lines->GetCount(), 0);
    EXPECT_EQ(VelkoraBlockElementCount(*lines), 6);
    EXPECT_TRUE(VelkoraIsPendingPrimitiveBlock(*lines));
    ElementRDXDataBlock* edge = block(L"道路縁");
    ASSERT_NE(edge, nullptr);
    EXPECT_FALSE(VelkoraFillPrimitiveBlock(*edge));
    lines->SetFlag(0x1000); // arrows on before it is filled
    ASSERT_TRUE(VelkoraFillPrimitiveBlock(*lines));
    EXPECT_FALSE(VelkoraIsPendingPrimitiveBlock(*lines));
    EXPECT_FALSE(VelkoraFillPrimitiveBlock(*lines)) << "filled once";
    ASSERT_TRUE(VelkoraFillPrimitiveBlock(*areas));
    EXPECT_EQ(lines->GetCount(), 6);
    EXPECT_EQ(areas->GetCount(), 4);
    std::vector<int> ids;
    for (GLShape* s = lines->TopShape(); s; s = s->GetNextShape()) {
        auto* l = dynamic_cast<ElmRDXLine*>(s);
        ASSERT_NE(l, nullptr);
        ids.push_back(l->RDXID());
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    auto* diagonal = dynamic_cast<ElmRDXLine*>(
        lines->TopShape()->GetNextShape()->GetNextShape()->GetNextShape()->GetNextShape()->GetNextShape());
    ASSERT_NE(diagonal, nullptr);
    expectNear(diagonal->BPID().GetNPoint(), draw(0, 0, 0), "line 6 start");
    expectNear(diagonal->FPID().GetNPoint(), draw(10, 10, 0), "line 6 end");
    auto* ring = dynamic_cast<ElmRDXArea*>(areas->TopShape());
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->GetCount(), 4) << "area 1 is the ring of lines 1-4";
    // The block's colour and its display flags reach the new elements; they have numbers.
    EXPECT_EQ(diagonal->VkvAttribute().color.red, 128);
    EXPECT_EQ(ring->VkvAttribute().color.blue, 255);
    EXPECT_TRUE(diagonal->IsArrowFlag());
    EXPECT_FALSE(ring->IsArrowFlag());
    EXPECT_NE(diagonal->GetNo(), 0u);
    EXPECT_EQ(scene.table.GetShape(diagonal->GetNo()), diagonal);
    // The kinds keep their rows: the extra rows are found after them.
    const VelkoraKindRow* area = VelkoraKindFind(1106, 0);
    const VelkoraKindRow* line = VelkoraKindFind(1105, 0);
    ASSERT_TRUE(area && line);
    EXPECT_EQ(area->row, 42);
    EXPECT_EQ(line->row, 43);
    EXPECT_EQ(VelkoraKindTable()[40].row, 41);
    EXPECT_EQ(std::wstring(VelkoraKindTable()[40].name), L"踏切ゾーン");
}

TEST_F(TownTest, InstanceAndCrosswalkLinks)
{
    ElmRDXLane* lane1 = element<ElmRDXLane>(L"レーン", 1);
    ElmRDXLane* lane2 = element<ElmRDXLane>(L"レーン", 2);
    ASSERT_TRUE(lane1 && lane2);
    // Section order, then id order within a kind (the road edges stand 3, 1 in their table).
    const std::vector<unsigned> want1 = {no(element<ElmRDXInstRoadEdge>(L"道路縁", 1)),
                                         no(element<ElmRDXInstRoadEdge>(L"道路縁", 3)),
                                         no(element<ElmRDXInstCrossingArea>(L"交差点", 1)),
                                         no(element<ElmRDXInstWhiteLine>(L"白線：実線", 1))};
    ASSERT_EQ(lane1->GetCountNoDereDB(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lane1->GetNoDereDB(i), want1[static_cast<std::size_t>(i)]) << "lane 1 link " << i;
    ASSERT_EQ(lane2->GetCountNoDereDB(), 1);
    EXPECT_EQ(lane2->GetNoDereDB(0), no(element<ElmRDXInstWhiteLine>(L"白線：その他", 2)));

    EXPECT_EQ(element<ElmRDXInstRoadEdge>(L"道路縁", 3)->NoLinkID(), no(lane1));
    EXPECT_EQ(element<ElmRDXInstWhiteLine>(L"白線：破線(実線)", 3)->NoLinkID(), 0u)
        << "LinkID beyond the lanes";
    EXPECT_EQ(element<ElmRDXInstGutter>(L"側溝：蓋なし", 1)->NoLinkID(), 0u);

    // The number of the frame, record 1. Records 2 and 3 name it and have types that take a link;
    // the frame has BdID 0 and so gets none itself.
    const unsigned frame = no(element<ElmRDXInstPedestrianCrossing>(L"横断歩道：外枠", 1));
    struct Case
    {
        const char* name;
        const wchar_t* block;
        int id;
        unsigned want;
    } cases[] = {
        {"stripe", L"横断歩道：縞模様", 2, frame},
        {"bicycle lane", L"横断歩道：自転車通行帯", 3, frame},
        {"other type gets none", L"横断歩道：その他", 4, 0},
        {"missing frame", L"横断歩道：縞模様", 5, 0},
        {"frame itself", L"横断歩道：外枠", 1, 0},
    };
    for (const Case& c : cases) {
        ElmRDXInstPedestrianCrossing* e = element<ElmRDXInstPedestrianCrossing>(c.block, c.id);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->NoBdID(), c.want) << c.name;
    }
}

TEST_F(TownTest, AreaChains)
{
    struct Case
    {
        const char* name;
        const wchar_t* block;
        int id;
        std::vector<int> lines;
    } cases[] = {
        {"ring from SLID to ELID", L"側溝：蓋なし", 1, {1, 2, 3, 4}},
        {"SLID equals ELID", L"側溝：グレーチング", 2, {2}},
        {"ELID never reached: ends at the repeated line", L"側溝：その他", 3, {1, 2, 3, 4}},
        {"SLID names no line", L"側溝：蓋なし", 4, {}},
    };
    for (const Case& c : cases) {
        ElmRDXInstGutter* g = element<ElmRDXInstGutter>(c.block, c.id);
        ASSERT_NE(g, nullptr) << c.name;
        // The counts must match before the ids are compared one by one; for area 4 both are 0, so
        // an empty chain is a valid result.
        ASSERT_EQ(g->AID().GetCount(), static_cast<int>(c.lines.size())) << c.name;
        for (int i = 0; i < g->AID().GetCount(); ++i)
            EXPECT_EQ(g->AID().Get(i)->RDXID(), c.lines[static_cast<std::size_t>(i)])
                << c.name << " line " << i;
    }
    ElmRDXLine* second = element<ElmRDXInstGutter>(L"側溝：蓋なし", 1)->AID().Get(1);
    expectNear(second->BPID().GetNPoint(), draw(10, 0, 0), "second line start");
    expectNear(second->FPID().GetNPoint(), draw(10, 10, 0), "second line end");
}

TEST_F(TownTest, ComputedPoints)
{
    ElmRDXDtlane* dt = element<ElmRDXDtlane>(L"道路中心線形", 1);
    ASSERT_NE(dt, nullptr);
    // Dir 0: the sine goes to Bx, so the left side lies 1.5 along Bx and the right 2 against it.
    expectNear(dt->PointL(), draw(1.5, 0, 0), "dtlane left");
    expectNear(dt->PointR(), draw(-2, 0, 0), "dtlane right");
    EXPECT_DOUBLE_EQ(dt->LW(), 1.5);
    EXPECT_DOUBLE_EQ(dt->R(), 90000000000.0);

    ElmRDXNode* node = element<ElmRDXNode>(L"ノード", 3);
    ASSERT_NE(node, nullptr);
    // Node 3 names point 5. The record's own fields are copied unchanged, while GetNPoint gives
    // the place in drawing coordinates.
    const VKVPointValue& p = node->PID();
    EXPECT_EQ(p.RDXID(), 5);
    EXPECT_DOUBLE_EQ(p.B(), 35.1);
    EXPECT_DOUBLE_EQ(p.L(), 139.2);
    EXPECT_EQ(p.Ref(), 9);
    EXPECT_EQ(p.MCode3(), 3);
    expectNear(p.GetNPoint(), draw(5, 5, 1), "node point");

    ElmRDXInstWhiteLine* w = element<ElmRDXInstWhiteLine>(L"白線：実線", 1);
    ASSERT_NE(w, nullptr);
    expectNear(w->LineR().p0, draw(0, 1, 0), "white right start");
    expectNear(w->LineR().p1, draw(10, 1, 0), "white right end");
    expectNear(w->LineL().p0, draw(0, -1, 0), "white left start");
    EXPECT_EQ(w->Color(), 'W');
    ElmRDXInstWhiteLine* w0 = element<ElmRDXInstWhiteLine>(L"白線：その他", 2);
    ASSERT_NE(w0, nullptr);
    // With width 0 both sides fall on the line's own ends; this is a valid white line and not a
    // missing one.
    expectNear(w0->LineR().p0, w0->LID().BPID().GetNPoint(), "width 0 right start");
    expectNear(w0->LineL().p1, w0->LID().FPID().GetNPoint(), "width 0 left end");
    EXPECT_EQ(w0->Type(), 7);

    struct Curb
    {
        const char* name;
        int id;
        double side; // Ly offset of the outer edge
    } curbs[] = {{"Dir 1", 1, -0.3}, {"Dir 2", 2, 0.3}, {"Dir 0", 3, 0.3}};
    for (const Curb& c : curbs) {
        ElmRDXInstCurbStone* e = element<ElmRDXInstCurbStone>(L"縁石", c.id);
        ASSERT_NE(e, nullptr) << c.name;
        expectNear(e->LineH().p0, draw(0, 0, 0.2), std::string(c.name) + " top start");
        expectNear(e->LineH().p1, draw(10, 0, 0.2), std::string(c.name) + " top end");
        expectNear(e->LineW().p0, draw(0, c.side, 0.2), std::string(c.name) + " outer start");
        expectNear(e->LineW().p1, draw(10, c.side, 0.2), std::string(c.name) + " outer end");
    }

    ElmRDXInstSignalLamp* lamp = element<ElmRDXInstSignalLamp>(L"信号：その他", 1);
    ASSERT_NE(lamp, nullptr);
    ElmRDXVector& up = lamp->VID();
    // The end of the direction line lies 0.2 map units from the point. Vang 0 puts that on H, from
    // 1 to 1.2; Vang 90 with Hang 90 lays it along Ly, from 5 to 5.2.
    expectNear(up.GetVectorDistPoint(), draw(5, 5, 1.2), "Vang 0 points straight up");
    ASSERT_EQ(up.GetPoint3dCircle().GetCount(), 360);
    // Drawing y comes from Bx because the axes are exchanged, so one y for the whole circle means
    // a fixed Bx. The radius of 0.02 drawing units is 0.2 map units.
    for (const GPoint3d& q : up.GetPoint3dCircle().Points()) {
        EXPECT_NEAR(q.y, draw(5, 5, 1).y, 1e-12) << "the circle stands in the plane Bx = 5";
        EXPECT_NEAR(Ortho::GetDistance(q, up.PID().GetNPoint()), 0.02, 1e-12);
    }
    ElmRDXInstSignalLamp* side = element<ElmRDXInstSignalLamp>(L"信号：その他", 2);
    expectNear(side->VID().GetVectorDistPoint(), draw(5, 5.2, 1), "Hang 90 Vang 90 points along Ly");

    ElmRDXPole& pole = lamp->PLID();
    EXPECT_EQ(pole.RDXID(), 1);
    EXPECT_DOUBLE_EQ(pole.Dim(), 0.5);
    // The pole stands on the point of its vector and rises by its length along it: H 1 + 3 = 4.
    // Dim is the diameter, so 0.5 gives a radius of 0.25 map units, or 0.025 in the drawing.
    expectNear(pole.GetPoint3dCircleStart().Center(), draw(5, 5, 1), "pole bottom");
    expectNear(pole.GetPoint3dCircleEnd().Center(), draw(5, 5, 4), "pole top");
    ASSERT_EQ(pole.GetPoint3dCircleStart().GetCount(), 20);
    ASSERT_EQ(pole.GetPoint3dCircleEnd().GetCount(), 20);
    for (int i = 0; i < 20; ++i) {
        const GPoint3d b = pole.GetPoint3dCircleStart().Get(i);
        const GPoint3d t = pole.GetPoint3dCircleEnd().Get(i);
        EXPECT_NEAR(b.z, draw(5, 5, 1).z, 1e-12) << "bottom ring is horizontal, point " << i;
        EXPECT_NEAR(Ortho::GetDistance(b, pole.GetPoint3dCircleStart().Center()), 0.025, 1e-12) << i;
        EXPECT_NEAR(t.z, draw(5, 5, 4).z, 1e-12) << "top ring, point " << i;
    }
    // PLID 0: no pole at all.
    EXPECT_EQ(side->PLID().GetPoint3dCircleStart().GetCount(), 0);
    EXPECT_EQ(side->PLID().RDXID(), 0);
}

TEST_F(TownTest, FlagsHighBitsOnBlocksFullValueOnElements)
{
    ElmRDXFolderBlock* f = folder();
    ElementRDXDataBlock* b = block(L"白線：実線");
    ElmRDXInstWhiteLine* w = element<ElmRDXInstWhiteLine>(L"白線：実線", 1);
    ASSERT_TRUE(f && b && w);
    // The low twelve bits are noted first, because the calls below pass 0xFFF in them and must
    // leave them as they were, both when setting and when clearing.
    const unsigned folderLow = f->GetFlag() & 0xFFF;
    const unsigned blockLow = b->GetFlag() & 0xFFF;
    const unsigned elementLow = w->GetFlag() & 0xFFF;

    // Of 0x100FFF just the bit 0x100000 may reach the folder and the block. The element gets that
    // bit too and hands it on to the line it holds, or the line would be drawn with other flags
    // than its owner.
    ASSERT_TRUE(VelkoraApplyShapeFlag(scene.table, 0x100FFF, true));
    EXPECT_EQ(f->GetFlag(), 0x100000u | folderLow);
    EXPECT_EQ(b->GetFlag(), 0x100000u | blockLow);
    EXPECT_EQ(w->GetFlag() & 0x100000u, 0x100000u);
    EXPECT_EQ(w->GetFlag() & 0xFFF, elementLow);
    EXPECT_EQ(w->LID().GetFlag() & 0x100000u, 0x100000u) << "the held line gets it too";

    ASSERT_TRUE(VelkoraApplyShapeFlag(scene.table, 0x1000, true));
    // Clearing 0x100FFF takes away 0x100000 and leaves 0x1000, which was set by a separate call:
    // bits outside the given value are not touched.
    ASSERT_TRUE(VelkoraApplyShapeFlag(scene.table, 0x100FFF, false));
    EXPECT_EQ(f->GetFlag(), 0x1000u | folderLow);
    EXPECT_EQ(b->GetFlag(), 0x1000u | blockLow);
    EXPECT_EQ(w->GetFlag(), 0x1000u | elementLow);

    // Without a folder there is nothing to work on, and flags, arrow heads and colours each report
    // this by returning false.
    GLShapeDrawing empty;
    EXPECT_FALSE(VelkoraApplyShapeFlag(empty, 0x1000, true));
    EXPECT_FALSE(VelkoraApplyShapeFlag(empty, 0x1000, false));
    EXPECT_FALSE(VelkoraSetArrowPoints(empty, 0.1));
    EXPECT_FALSE(VelkoraSetDataColor(nullptr, empty.Property().ColorTable()));
}

TEST_F(TownTest, ArrowHeads)
{
    struct Case
    {
        const char* name;
        double size;
        GPoint3d tip, left, right;
    } cases[] = {
        // Line 1 runs along drawing +y from (-0.5, -0.5) to (-0.5, 0.5), 1.0 long.
        {"arrow 1 map unit", 1.0, draw(10, 0, 0), GPoint3d(-0.55, 0.4, -0.25), GPoint3d(-0.45, 0.4, -0.25)},
        {"longer than half the line: half the line", 10.0, draw(10, 0, 0), GPoint3d(-0.75, 0.0, -0.25),
         GPoint3d(-0.25, 0.0, -0.25)},
    };
    for (const Case& c : cases) {
        // Size 1.0 is 0.1 in the drawing: the base lies 0.1 behind the tip, at y 0.5 − 0.1 = 0.4,
        // and reaches 0.05 to each side of x −0.5. Size 10.0 would be 1.0, as long as the line, so
        // it is cut to half of it: base at y 0.0, 0.25 to each side.
        ASSERT_TRUE(scene.SetArrows(c.size)) << c.name;
        GPoint3d a[3];
        element<ElmRDXInstWhiteLine>(L"白線：実線", 1)->LID().GetArrowPoints(a);
        expectNear(a[0], c.tip, std::string(c.name) + " tip");
        expectNear(a[1], c.left, std::string(c.name) + " left");
        expectNear(a[2], c.right, std::string(c.name) + " right");
    }
    // The last case left heads of the cut size, and the checks below expect 0.1, so the size is
    // set back first.
    ASSERT_TRUE(scene.SetArrows(1.0));
    // A zero-length line: all three points at its end.
    GPoint3d z[3];
    element<ElmRDXInstRoadEdge>(L"道路縁", 3)->LID().GetArrowPoints(z);
    for (int i = 0; i < 3; ++i)
        expectNear(z[i], draw(0, 0, 0), "degenerate arrow point " + std::to_string(i));
    // Lanes run from the back node to the forward node.
    GPoint3d l[3];
    element<ElmRDXLane>(L"レーン", 1)->GetArrowPoints(l);
    // Lane 1 runs from node 1 to node 2, which stands on point 3 at (10, 10, 0). The lane is
    // longer than twice 0.1, so its head keeps the full width.
    expectNear(l[0], draw(10, 10, 0), "lane tip");
    EXPECT_NEAR(Ortho::GetDistance(l[1], l[2]), 0.1, 1e-12) << "lane arrow width";
    // Every line of an area gets its own.
    ElmRDXArea& area = element<ElmRDXInstGutter>(L"側溝：蓋なし", 1)->AID();
    for (int i = 0; i < area.GetCount(); ++i) {
        GPoint3d p[3];
        area.Get(i)->GetArrowPoints(p);
        expectNear(p[0], area.Get(i)->FPID().GetNPoint(), "area line " + std::to_string(i));
        EXPECT_NEAR(Ortho::GetDistance(p[1], p[2]), 0.1, 1e-12) << "area line " << i;
    }
}

// ---- builds from tables made in memory -------------------------------------------------

namespace {

// A point store holding the points (Bx, Ly, H) = (0, 0, 0) and (10, 10, 10).
void normalizeStore(BuildScene& scene)
{
    PointCloudPoints cloud;
    for (double v : {0.0, 10.0}) {
        cloud.Add(PointWithRGB(v, v, v));
    }
    // The corners are given outright, so the origin is (5, 5, 5) and the scale 0.1 for the tests
    // that follow. BuildScene::Build refuses to run until a store has been normalized like this.
    GPoint3d mn(0, 0, 0), mx(10, 10, 10);
    scene.points.SetPoints(cloud, true, &mn, &mx);
    scene.points.ChangeAxis();
}

void fillPrimitives(VelkoraFileData& points, VelkoraFileData& lines, int lineId)
{
    // The table id tells the build what the records are: 1 for points, 2 for lines. One line joins
    // the two points, and its id is left to the caller so that a test can choose an extreme one.
    points.ID() = 1;
    points.Add(std::make_unique<VKPointObj>(1, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    points.Add(std::make_unique<VKPointObj>(2, 0, 0, 0, 10, 10, 0, 0, 0, 0));
    lines.ID() = 2;
    lines.Add(std::make_unique<VKLineObj>(lineId, 1, 2, 0, 0));
}

int countBlocks(BuildScene& scene, int dataId)
{
    int n = 0;
    // Adds up the elements of the blocks with this id rather than counting the blocks. The result
    // is 0 both when there is no such block and when it is empty.
    for (const VelkoraBlockInfo& b : VelkoraListDataBlocks(scene.table))
        n += b.dataId == dataId ? b.elements : 0;
    return n;
}

} // namespace

TEST(BuildInMemory, WrongClassStopsOnlyItsTable)
{
    BuildScene scene;
    normalizeStore(scene);
    VelkoraFileData tables[4];
    fillPrimitives(tables[0], tables[1], 1);
    tables[2].ID() = 16;
    tables[2].Add(std::make_unique<VKWhiteLineObj>(1, 1, 1.0, 'W', 0, 0));
    tables[2].Add(std::make_unique<VKNodeObj>(2, 1));
    tables[2].Add(std::make_unique<VKWhiteLineObj>(3, 1, 1.0, 'W', 0, 0));
    tables[3].ID() = 11;
    tables[3].Add(std::make_unique<VKRoadEdgeObj>(1, 1, 0));
    ASSERT_TRUE(scene.Build(tables, 4));
    EXPECT_EQ(countBlocks(scene, 1123), 0) << "the white lines get no block";
    EXPECT_EQ(countBlocks(scene, 1121), 1) << "the road edges are built";
}

TEST(BuildInMemory, WrongClassStopsPrimitiveWalk)
{
    BuildScene scene;
    normalizeStore(scene);
    VelkoraFileData tables[3];
    fillPrimitives(tables[0], tables[1], 1);
    tables[1].Add(std::make_unique<VKNodeObj>(5, 1));
    tables[1].Add(std::make_unique<VKLineObj>(2, 2, 1, 0, 0)); // after the stop: not in the line table
    tables[2].ID() = 11;
    tables[2].Add(std::make_unique<VKRoadEdgeObj>(1, 1, 0));
    tables[2].Add(std::make_unique<VKRoadEdgeObj>(2, 2, 0));
    ASSERT_TRUE(scene.Build(tables, 3));
    ElmRDXFolderBlock* f = dynamic_cast<ElmRDXFolderBlock*>(scene.table.TopShape());
    ASSERT_NE(f, nullptr);
    ElementRDXDataBlock* b = dynamic_cast<ElementRDXDataBlock*>(f->TopShape());
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->GetCount(), 2);
    auto* e1 = dynamic_cast<ElmRDXInstRoadEdge*>(b->TopShape());
    auto* e2 = dynamic_cast<ElmRDXInstRoadEdge*>(b->TopShape()->GetNextShape());
    EXPECT_EQ(e1->LID().RDXID(), 1);
    // The road edge is built although its line is missing; an unresolved reference leaves an empty
    // line with id 0 and does not drop the element.
    EXPECT_EQ(e2->LID().RDXID(), 0) << "line 2 stood after the wrong object";
}

TEST(BuildInMemory, FailsWithoutNormalizedStoreOrTables)
{
    BuildScene scene;
    VelkoraFileData tables[1];
    EXPECT_FALSE(scene.Build(tables, 1)) << "store not normalized";
    normalizeStore(scene);
    // A null table pointer is refused even with a count of 0, whereas a valid pointer with a count
    // of 0 is a build of nothing and succeeds.
    EXPECT_FALSE(scene.Build(nullptr, 0));
    ASSERT_TRUE(scene.Build(tables, 0));
    // No objects at all still gives the folder.
    ElmRDXFolderBlock* f = dynamic_cast<ElmRDXFolderBlock*>(scene.table.TopShape());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetCount(), 0);
}

// A kind listed under two files gives one block holding the elements of both, and links
// resolve into either.
TEST(BuildInMemory, KindFromTwoTablesMakesOneBlock)
{
    BuildScene scene;
    normalizeStore(scene);
    VelkoraFileData tables[5];
    fillPrimitives(tables[0], tables[1], 1);
    tables[2].ID() = 9;
    tables[2].Add(std::make_unique<VKLaneObj>(40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1));
    tables[3].ID() = 11;
    tables[3].FileName() = L"a.csv";
    // Edges 30 and 2 sit in different tables and both name lane 40. The lane must list two links,
    // which shows that the tables are taken together before the linking.
    tables[3].Add(std::make_unique<VKRoadEdgeObj>(30, 1, 40));
    tables[4].ID() = 11;
    tables[4].FileName() = L"b.csv";
    tables[4].Add(std::make_unique<VKRoadEdgeObj>(2, 1, 40));
    ASSERT_TRUE(scene.Build(tables, 5));
    const std::vector<VelkoraBlockInfo> blocks = VelkoraListDataBlocks(scene.table);
    // Three blocks: the lane, the one road edge block and the lines. No area table was given, so
    // no area block follows. The joint block takes the file name of the first table, a.csv.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1].elements, 2);
    EXPECT_EQ(blocks[1].fileName, L"a.csv");
    EXPECT_EQ(blocks[2].name, L"ライン");
    ElmRDXFolderBlock* f = dynamic_cast<ElmRDXFolderBlock*>(scene.table.TopShape());
    ElmRDXLane* lane = dynamic_cast<ElmRDXLane*>(dynamic_cast<GLShapeBlock*>(f->TopShape())->TopShape());
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->GetCountNoDereDB(), 2);
}

// Ids far beyond the number of records resolve and do not make the build allocate by id.
TEST(BuildInMemory, HugeSparseIds)
{
    BuildScene scene;
    normalizeStore(scene);
    VelkoraFileData tables[4];
    // The ids reach almost to the largest int, 2147483647, with one record for each. An array
    // indexed by id would need billions of entries for them, so the lookup has to depend on the
    // number of records.
    fillPrimitives(tables[0], tables[1], 2000000000);
    tables[2].ID() = 9;
    tables[2].Add(std::make_unique<VKLaneObj>(2147483646, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1));
    tables[3].ID() = 11;
    tables[3].Add(std::make_unique<VKRoadEdgeObj>(1500000000, 2000000000, 2147483646));
    ASSERT_TRUE(scene.Build(tables, 4));
    ElmRDXFolderBlock* f = dynamic_cast<ElmRDXFolderBlock*>(scene.table.TopShape());
    ASSERT_NE(f, nullptr);
    auto* lanes = dynamic_cast<GLShapeBlock*>(f->TopShape());
    auto* edges = dynamic_cast<GLShapeBlock*>(lanes->GetNextShape());
    auto* lane = dynamic_cast<ElmRDXLane*>(lanes->TopShape());
    auto* edge = dynamic_cast<ElmRDXInstRoadEdge*>(edges->TopShape());
    ASSERT_TRUE(lane && edge);
    EXPECT_EQ(edge->LID().RDXID(), 2000000000);
    EXPECT_EQ(edge->NoLinkID(), lane->GetNo());
    EXPECT_EQ(lane->GetCountNoDereDB(), 1);
}

// References to nothing leave the dependent parts at their constructed zero values instead of
// placing them at the map coordinates' origin.
TEST(BuildInMemory, MissingReferencesKeepZeroParts)
{
    BuildScene scene;
    normalizeStore(scene);
    VelkoraFileData tables[6];
    fillPrimitives(tables[0], tables[1], 1);
    tables[2].ID() = 4;
    tables[2].Add(std::make_unique<VKVectorObj>(1, 99, 0, 0)); // its point is missing
    tables[3].ID() = 5;
    tables[3].Add(std::make_unique<VKPoleObj>(1, 42, 3.0, 0.5)); // its vector is missing
    tables[4].ID() = 26;
    // Sign 1 finds its vector and its pole, but the vector's point and the pole's vector are
    // missing in turn, so the gap lies one step further down. Sign 2 names vector 7 and already
    // fails at the first step.
    tables[4].Add(std::make_unique<VKSignObj>(1, 1, 1, L"止まれ", 0));
    tables[4].Add(std::make_unique<VKSignObj>(2, 7, 0, L"", 0)); // no such vector
    tables[5].ID() = 16;
    tables[5].Add(std::make_unique<VKWhiteLineObj>(1, 55, 2.0, 'W', 0, 0)); // no such line
    ASSERT_TRUE(scene.Build(tables, 6));

    ElmRDXFolderBlock* f = dynamic_cast<ElmRDXFolderBlock*>(scene.table.TopShape());
    ASSERT_NE(f, nullptr);
    // The white lines come first although their table is the last in the array, because blocks
    // follow the kind order.
    GLShapeBlock* whites = dynamic_cast<GLShapeBlock*>(f->TopShape());
    GLShapeBlock* signs = dynamic_cast<GLShapeBlock*>(whites->GetNextShape());
    ASSERT_TRUE(whites && signs);
    auto* w = dynamic_cast<ElmRDXInstWhiteLine*>(whites->TopShape());
    auto* s1 = dynamic_cast<ElmRDXInstSign*>(signs->TopShape());
    auto* s2 = dynamic_cast<ElmRDXInstSign*>(signs->TopShape()->GetNextShape());
    ASSERT_TRUE(w && s1 && s2);
    // With origin (5, 5, 5) and scale 0.1, a part computed from map point (0, 0, 0) would land at
    // (−0.5, −0.5, −0.5). Comparing with exact zero therefore shows that the part was left alone
    // and not computed from an empty point.
    const GPoint3d zero;
    struct Case
    {
        const char* name;
        GPoint3d got;
    } points[] = {
        {"white line right side", w->LineR().p0},
        {"white line left side", w->LineL().p1},
        {"vector end without point", s1->VID().GetVectorDistPoint()},
        {"missing vector end", s2->VID().GetVectorDistPoint()},
        {"pole top without vector", s1->PLID().GetPoint3dCircleEnd().Center()},
    };
    for (const Case& c : points)
        EXPECT_EQ(c.got, zero) << c.name;
    // What the records say of themselves is kept even though their reference fails: the ids, the
    // pole's length and the sign's text are there, and just the computed rings stay empty.
    EXPECT_EQ(s1->VID().RDXID(), 1);
    EXPECT_EQ(s1->VID().GetPoint3dCircle().GetCount(), 0);
    EXPECT_EQ(s1->PLID().RDXID(), 1);
    EXPECT_DOUBLE_EQ(s1->PLID().Length(), 3.0);
    EXPECT_EQ(s1->PLID().GetPoint3dCircleStart().GetCount(), 0);
    EXPECT_EQ(s1->Type(), L"止まれ");
    EXPECT_EQ(s2->VID().RDXID(), 0);
    EXPECT_EQ(w->LID().RDXID(), 0);
}

// Building on one thread and on all cores gives the same tree, numbers and links included, and
// so does emptying the tables as the build goes.
TEST(BuildThreads, SameTreeForAnyThreadCount)
{
    const std::wstring folder = VELKORA_SAMPLES_DIR L"/town-1.10";
    VelkoraFileRead reader;
    ASSERT_EQ(reader.SetSelectFolder(folder.c_str()), 0);
    const int n = reader.GetCount();
    std::vector<VelkoraFileData> tables(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        reader.ReadFile(i, &tables[static_cast<std::size_t>(i)]);

    // Null for the runs that pass a thread count. Once it is set, signature uses these options
    // instead and its own argument has no effect.
    const VelkoraBuildOptions* options = nullptr;
    auto signature = [&](int threads) {
        BuildScene scene;
        VelkoraFileData pointTable;
        reader.ReadFile((folder + L"/point.csv").c_str(), 1, &pointTable);
        scene.SetPoints(pointTable);
        if (options) {
            ChangeParam param;
            EXPECT_TRUE(VelkoraMakeChangeParam(scene.points, &param));
            EXPECT_TRUE(VelkoraBuildElements(scene.table, param, tables.data(), n, *options));
        } else {
            EXPECT_TRUE(scene.Build(tables.data(), n, threads));
        }
        // The text holds what could vary with the split into threads: block order, element order
        // and numbers, the lanes' links and the instances' links. Equal texts mean equal trees in
        // these respects.
        std::string sig;
        ForEachDataBlock(scene.table, [&sig](ElementRDXDataBlock& b) {
            sig += VelkoraToUtf8(b.GetName()) + "\n";
            for (GLShape* s = b.TopShape(); s; s = s->GetNextShape()) {
                const ElmRDXBase* e = dynamic_cast<const ElmRDXBase*>(s);
                sig += std::to_string(e->GetNo()) + ":" + std::to_string(e->RDXID());
                if (const auto* l = dynamic_cast<const ElmRDXLane*>(e)) {
                    for (unsigned v : {l->NoDtlane(), l->NoBNID(), l->NoFNID(), l->NoFLID(), l->NoClossID()})
                        sig += "," + std::to_string(v);
                    for (int i = 0; i < l->GetCountNoDereDB(); ++i)
                        sig += ";" + std::to_string(l->GetNoDereDB(i));
                }
                if (const auto* inst = dynamic_cast<const ElmRDXInstBase*>(e))
                    sig += "/" + std::to_string(inst->NoLinkID());
                sig += " ";
            }
        });
        return sig;
    };
    const std::string one = signature(1);
    // Guards the comparisons below, since two empty texts would be equal as well.
    EXPECT_GT(one.size(), 10000u);
    EXPECT_EQ(signature(0), one);
    EXPECT_EQ(signature(3), one);

    // Emptying every table as soon as its elements stand changes nothing in the tree.
    VelkoraBuildOptions release;
    release.threads = 0;
    release.releaseTables = true;
    // This run has to be the last one. The runs before it share the same tables and leave them
    // filled; this one empties them, which the loop at the end checks.
    options = &release;
    EXPECT_EQ(signature(0), one);
    for (const VelkoraFileData& t : tables)
        EXPECT_EQ(t.Count(), 0) << VelkoraToUtf8(t.FileName());
}

namespace {

std::vector<VelkoraFileData> readSample(const std::wstring& folder, VelkoraFileData& points)
{
    VelkoraFileRead reader;
    // The points are read into a table of their own because the scene's store is filled from it
    // before the build gets the folder's tables.
    reader.ReadFile((folder + L"/point.csv").c_str(), 1, &points);
    EXPECT_EQ(reader.SetSelectFolder(folder.c_str()), 0);
    std::vector<VelkoraFileData> tables(static_cast<std::size_t>(reader.GetCount()));
    for (int i = 0; i < reader.GetCount(); ++i)
        reader.ReadFile(i, &tables[static_cast<std::size_t>(i)]);
    return tables;
}

} // namespace

// A cancel stops the build within the chunks already under way, and memory running out ends it
// as a failure naming the table; either way nothing reaches the table.
TEST(BuildStops, CancelAndOutOfMemoryLeaveNothingBehind)
{
    struct Case
    {
        const char* name;
        int threads;
        bool outOfMemory;
        // Chooses when progress raises the cancel flag: at its first report, or when done has
        // reached total. The second shows that a cancel still counts once the last record is
        // built.
        bool atTheEnd; // once every record is built: while the elements are placed and linked
    };
    const Case cases[] = {
        {"cancel, one thread", 1, false, false},          {"cancel, three threads", 3, false, false},
        {"cancel after the last record", 1, false, true}, {"out of memory, one thread", 1, true, false},
        {"out of memory, three threads", 3, true, false},
    };
    for (const Case& c : cases) {
        VelkoraFileData pointTable;
        std::vector<VelkoraFileData> tables = readSample(VELKORA_SAMPLES_DIR L"/town-1.10", pointTable);
        BuildScene scene;
        scene.SetPoints(pointTable);
        ChangeParam param;
        ASSERT_TRUE(VelkoraMakeChangeParam(scene.points, &param));
        std::atomic<bool> cancel{false};
        int reports = 0;
        VelkoraBuildOptions options;
        options.threads = c.threads;
        options.cancel = &cancel;
        // The report is called from within the build, so throwing bad_alloc here stands in for
        // memory running out during the work. The build must catch it and answer through its
        // status instead of letting it pass to the caller.
        options.progress = [&](long long done, long long total) {
            ++reports;
            if (c.outOfMemory)
                throw std::bad_alloc();
            if (!c.atTheEnd || done == total)
                cancel = true;
        };
        VelkoraBuildStatus status;
        EXPECT_FALSE(VelkoraBuildElements(scene.table, param, tables.data(), static_cast<int>(tables.size()),
                                          options, &status))
            << c.name;
        // A stopped build adds no folder, so the table is as empty as before and the caller has
        // nothing to take back.
        EXPECT_EQ(scene.table.TopShape(), nullptr) << c.name;
        EXPECT_GE(reports, 1) << c.name;
        if (!c.atTheEnd) {
            // After the first report has raised the flag, each thread may still finish the chunk
            // it holds but may not start another. With three threads that gives three reports at
            // most.
            EXPECT_LE(reports, c.threads) << c.name << ": only the chunks under way end";
        }
        EXPECT_EQ(status.cancelled, !c.outOfMemory) << c.name;
        EXPECT_EQ(status.outOfMemory, c.outOfMemory) << c.name;
        if (c.outOfMemory) {
            bool named = false;
            // Which table was being built depends on the timing of the threads, so any of the file
            // names will do, but it must be one of them.
            for (const VelkoraFileData& t : tables)
                named = named || t.FileName() == status.outOfMemoryFile;
            EXPECT_TRUE(named) << c.name << ": " << VelkoraToUtf8(status.outOfMemoryFile);
        }
        // The same tables build in full afterwards.
        EXPECT_TRUE(
            VelkoraBuildElements(scene.table, param, tables.data(), static_cast<int>(tables.size()), 1))
            << c.name;
    }
}

// Colours and arrow heads ask for a cancel as they go (per block, every 4096 elements from the
// first on): asked to stop from the start they change nothing and say so; else they reach all.
TEST(BuildStops, ColoursAndArrowHeadsStopAtACancel)
{
    VelkoraFileData pointTable;
    std::vector<VelkoraFileData> tables = readSample(VELKORA_SAMPLES_DIR L"/town-1.10", pointTable);
    BuildScene scene;
    scene.SetPoints(pointTable);
    ASSERT_TRUE(scene.Build(tables.data(), static_cast<int>(tables.size())));
    ElmRDXFolderBlock* folder = VelkoraLastFolder(scene.table);
    ASSERT_NE(folder, nullptr);
    // An unusual length, so that a lane found with it must have got it from this test. It is
    // stored and compared unchanged, which allows an exact comparison.
    const double length = 0.123;
    auto coloured = [&] {
        int n = 0;
        // A block not yet coloured has a negative colour index, so this counts the blocks that the
        // colouring has reached.
        ForEachDataBlock(*folder,
                         [&n](ElementRDXDataBlock& b) { n += b.VkvAttribute().colorIndex >= 0 ? 1 : 0; });
        return n;
    };
    auto arrowed = [&] {
        int n = 0;
        ForEachDataBlock(*folder, [&](ElementRDXDataBlock& b) {
            for (GLShape* e = b.TopShape(); e; e = e->GetNextShape())
                if (auto* lane = dynamic_cast<ElmRDXLane*>(e))
                    n += lane->VkvAttribute().arrowLength == length ? 1 : 0;
        });
        return n;
    };
    ASSERT_EQ(coloured(), 0);
    // The cancelled round has to come first. After the full round the colours and lengths are set,
    // and a cancelled one could no longer show that it changes nothing.
    for (bool cancelled : {true, false}) {
        std::atomic<bool> cancel{cancelled};
        const GLColorTable& colours = scene.table.Property().ColorTable();
        EXPECT_EQ(VelkoraSetDataColor(folder, colours, &cancel), !cancelled) << cancelled;
        EXPECT_EQ(VelkoraSetArrowPoints(scene.table, length, &cancel), !cancelled) << cancelled;
        if (cancelled) {
            EXPECT_EQ(coloured(), 0);
            EXPECT_EQ(arrowed(), 0);
        } else {
            EXPECT_GT(coloured(), 10);
            EXPECT_GT(arrowed(), 10);
        }
    }
}

// The walk visits the data blocks of every folder in order and passes over other shapes.
TEST(BlockWalk, FoldersThenTheirDataBlocks)
{
    GLShapeDrawing table;
    auto* first = new ElmRDXFolderBlock;
    auto* second = new ElmRDXFolderBlock;
    ASSERT_TRUE(table.AddShape(first));
    // Plain blocks stand between the folders and again between the data blocks of the first one. A
    // walk that stopped at them would give one folder and the name a, instead of two folders and
    // abc.
    ASSERT_TRUE(table.AddShape(new GLShapeBlock));
    ASSERT_TRUE(table.AddShape(second));
    first->AddShape(new ElementRDXDataBlock(L"a", 1121, true, false, 0), true);
    first->AddShape(new GLShapeBlock, true);
    first->AddShape(new ElementRDXDataBlock(L"b", 1123, true, false, 0), true);
    second->AddShape(new ElementRDXDataBlock(L"c", 1133, true, false, 0), true);

    int folders = 0;
    ForEachFolder(table, [&](ElmRDXFolderBlock&) { ++folders; });
    EXPECT_EQ(folders, 2);
    std::wstring names;
    ForEachDataBlock(table, [&](ElementRDXDataBlock& b) { names += b.GetName(); });
    EXPECT_EQ(names, L"abc");
    names.clear();
    ForEachDataBlock(*second, [&](ElementRDXDataBlock& b) { names += b.GetName(); });
    EXPECT_EQ(names, L"c");
    // The last folder is the one added most recently, which is how the code after a build finds
    // the blocks it has just made; an empty table has none and gives null.
    EXPECT_EQ(VelkoraLastFolder(table), second);

    GLShapeDrawing empty;
    ForEachDataBlock(empty, [&](ElementRDXDataBlock&) { ADD_FAILURE() << "no blocks in an empty table"; });
    EXPECT_EQ(VelkoraLastFolder(empty), nullptr);
}

// What is handed to the reaper is freed on another thread, in order; waiting returns once all
// of it is done.
TEST(Reaper, FreesInOrderOnAnotherThreadAndWaitsForAll)
{
    std::mutex m;
    std::vector<int> order;
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> otherThread{true};
    for (int i = 0; i < 50; ++i) {
        // The locals are captured by reference and used on the other thread, so VelkoraWaitFreed
        // has to return before they go out of scope. The index is captured by value, since the
        // loop changes it while earlier tasks may still be waiting.
        VelkoraFreeLater([&, i] {
            if (std::this_thread::get_id() == caller)
                otherThread = false;
            std::lock_guard<std::mutex> g(m);
            order.push_back(i);
        });
    }
    // Without this wait the size check could run while tasks are still queued. The lock is taken
    // after it and not before, or the tasks would block on the mutex and the wait would never end.
    VelkoraWaitFreed();
    std::lock_guard<std::mutex> g(m);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_TRUE(otherThread.load());
}
