// The kind table against its rows typed out by hand, and the elements built for the feature
// kinds beyond the town fixture: what each receives from its primitives.

#include <VelkoraBlocks.h>
#include <VelkoraBuild.h>
#include <VelkoraFixture.h>
#include <VelkoraKindTable.h>

#include <Figura.h>
#include <Nimbus.h>
#include <Ortho.h>
#include <VKShape.h>
#include <VelkoraRoad.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one row of the kind table should hold. The lookup key is dataId and type together, since
// dataId alone repeats: 1125 appears with types 0 to 3.
struct KindWant
{
    const wchar_t* name;
    int dataId, type;
    int colour; // colour index, -1 for none
    // Not the same as having several rows: 1128 has a single row and is still typed.
    bool typed;
};

// Rows 1-41 in block order.
const KindWant kKinds[] = {
    {L"道路中心線形", 1110, 0, 0, false},
    {L"ノード", 1112, 0, 2, false},
    {L"レーン", 1113, 0, 5, false},
    {L"道路縁", 1121, 0, 1, false},
    {L"側溝：蓋なし", 1125, 0, 7, true},
    {L"側溝：蓋あり", 1125, 1, 9, true},
    {L"側溝：グレーチング", 1125, 2, 11, true},
    {L"側溝：その他", 1125, 3, -1, true},
    {L"縁石", 1122, 0, 14, false},
    {L"交差点", 1136, 0, 0, false},
    {L"路肩コンクリート", 1137, 0, 14, false},
    {L"白線：実線", 1123, 0, 4, true},
    {L"白線：破線(実線)", 1123, 1, 5, true},
    {L"白線：破線(空白)", 1123, 2, 6, true},
    {L"白線：その他", 1123, 3, -1, true},
    {L"停止線", 1124, 0, 15, false},
    {L"ゼブラゾーン", 1127, 0, 15, false},
    {L"横断歩道：外枠", 1126, 0, 2, true},
    {L"横断歩道：縞模様", 1126, 1, 15, true},
    {L"横断歩道：自転車通行帯", 1126, 2, 3, true},
    {L"横断歩道：その他", 1126, 3, -1, true},
    {L"路面マーク", 1128, 0, 15, true},
    {L"ガードレール：板羽根", 1130, 0, 5, true},
    {L"ガードレール：パイプ", 1130, 1, 7, true},
    {L"ガードレール：その他", 1130, 2, -1, true},
    {L"歩道", 1129, 0, 7, false},
    {L"車両乗入部", 1138, 0, 3, false},
    {L"ポール", 1132, 0, 10, false},
    {L"電柱", 1134, 0, 14, false},
    {L"標識", 1131, 0, 15, false},
    {L"信号：赤", 1133, 1, 0, true},
    {L"信号：青", 1133, 2, 4, true},
    {L"信号：黄", 1133, 3, 1, true},
    {L"信号：歩行者赤", 1133, 4, 0, true},
    {L"信号：歩行者青", 1133, 5, 4, true},
    {L"信号：その他", 1133, 9, 16, true},
    {L"街灯", 1135, 0, 1, false},
    {L"カーブミラー", 1139, 0, 16, false},
    {L"壁面", 1140, 0, 14, false},
    {L"フェンス", 1141, 0, 10, false},
    {L"踏切ゾーン", 1142, 0, 1, false},
};

// The 17 default colours, red, green, blue.
const int kColours[17][3] = {
    {255, 0, 0}, {255, 255, 0},   {0, 255, 0},     {0, 255, 255},   {0, 0, 255},   {255, 0, 255},
    {128, 0, 0}, {128, 128, 0},   {0, 128, 0},     {0, 128, 128},   {0, 0, 128},   {128, 0, 128},
    {0, 0, 0},   {128, 128, 128}, {192, 192, 192}, {255, 255, 255}, {255, 165, 0},
};

} // namespace

TEST(KindTable, EveryRowAsTyped)
{
    // The row loop below runs to VelkoraKindRowCount and indexes kKinds with the same i, so a row
    // added on one side alone must stop the build instead of reading past the end.
    static_assert(std::size(kKinds) == VelkoraKindRowCount);
    GLColorTable colours;
    VelkoraAddDefaultColors(colours);
    ASSERT_EQ(colours.Count(), 17);
    for (int i = 0; i < 17; ++i) {
        const GLColorInfo* c = colours.Get(static_cast<short>(i));
        ASSERT_NE(c, nullptr) << "colour " << i;
        // The colour is packed with red in the lowest byte, then green, then blue. Colour 16,
        // {255, 165, 0}, gives 255 + 165 * 256 = 42495.
        const unsigned long want = static_cast<unsigned long>(kColours[i][0]) |
                                   static_cast<unsigned long>(kColours[i][1]) << 8 |
                                   static_cast<unsigned long>(kColours[i][2]) << 16;
        EXPECT_EQ(c->Get(), want) << "colour " << i;
        EXPECT_EQ(c->GetAlpha(), 255) << "colour " << i;
    }
    const VelkoraKindRow* rows = VelkoraKindTable();
    for (int i = 0; i < VelkoraKindRowCount; ++i) {
        const KindWant& w = kKinds[i];
        const VelkoraKindRow& r = rows[i];
        const std::string what = "row " + std::to_string(i + 1);
        EXPECT_EQ(r.row, i + 1) << what;
        EXPECT_EQ(std::wstring(r.name), w.name) << what;
        EXPECT_EQ(r.dataId, w.dataId) << what;
        EXPECT_EQ(r.type, w.type) << what;
        EXPECT_EQ(r.colorIndex, w.colour) << what;
        EXPECT_EQ(r.typed, w.typed) << what;
        // Compares addresses, so the lookup must return the table's own row and not an equal copy.
        // It also fails if an earlier row with the same dataId and type hides this one.
        EXPECT_EQ(VelkoraKindFind(w.dataId, w.type), &r) << what;
        EXPECT_EQ(VelkoraKindColorIndex(w.dataId, w.type), w.colour) << what;
    }
}

namespace {

// A point store and an element table with the default colours, as a load has them.
struct Scene
{
    NormalizedPointArray points;
    GLShapeDrawing table;

    Scene() { VelkoraAddDefaultColors(table.Property().ColorTable()); }

    // Reads point.csv to fill the point store and its extent, then reads the folder's tables and
    // builds the elements from them. Returns false if the folder can't be selected, the change
    // parameters can't be made or the build fails.
    bool Load(const std::wstring& folder)
    {
        VelkoraFileRead reader;
        VelkoraFileData pointTable;
        reader.ReadFile((folder + L"/point.csv").c_str(), 1, &pointTable);
        PointCloudPoints cloud;
        GArea3d extent;
        for (int j = 0; j < pointTable.Count(); ++j) {
            const auto* p = dynamic_cast<const VKPointObj*>(pointTable.Get(j));
            if (!p)
                continue;
            cloud.Add(PointWithRGB(p->Bx(), p->Ly(), p->H(), 255, 255, 255));
            // Row 0 sets both corners, so the box starts at a real point and not at whatever a new
            // GArea3d holds; later points widen it.
            if (j == 0)
                extent.p0 = extent.p1 = GPoint3d(p->Bx(), p->Ly(), p->H());
            else
                extent.Expand(p->Bx(), p->Ly(), p->H());
        }
        extent.Correct();
        // For the points of writeFurniture the box runs from (0, 0, 0) to (10, 10, 5). Its middle
        // (5, 5, 2.5) and longest side 10 are the numbers used in draw().
        points.SetPoints(cloud, true, &extent.p0, &extent.p1);
        points.ChangeAxis();
        // Zero means success here. The count and the reads by index below depend on this folder
        // being selected first.
        if (reader.SetSelectFolder(folder.c_str()) != 0)
            return false;
        const int n = reader.GetCount();
        // Sized once up front, so the tables lie in one array that can be handed to the build as a
        // pointer and a count.
        std::vector<VelkoraFileData> tables(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            reader.ReadFile(i, &tables[static_cast<std::size_t>(i)]);
        ChangeParam param;
        // The order matters: the build needs the parameters taken from the points, and && skips it
        // when they can't be made.
        return VelkoraMakeChangeParam(points, &param) && VelkoraBuildElements(table, param, tables.data(), n);
    }
};

// The same ten by ten square as the town:
//
//   Ly
//   10  4 ------3------ 3        lines 1-4 a ring (1: 1→2 ... 4: 4→1), line 6: 1→3
//       |               |        area 1: lines 1 to 4; area 2: line 2 alone
//       4       5       2        point 5 at (5, 5, 1), point 4 is 5 high
//       |               |        vector 1 at point 5 straight up, vector 2 along Ly
//    0  1 ------1------ 2        pole 1 on vector 1, 3 long; pole 0 on vector 2, 2 long
//       0              10  Bx
//
// drawing = ((Ly − 5) / 10, (Bx − 5) / 10, (H − 2.5) / 10).
void writeFurniture(VelkoraFixture& f)
{
    f.Write("point.csv", "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3",
            {"1,0,0,0,0,0,0,0,0,0", "2,0,0,0,10,0,0,0,0,0", "3,0,0,0,10,10,0,0,0,0", "4,0,0,5,0,10,0,0,0,0",
             "5,0,0,1,5,5,0,0,0,0"});
    f.Write("line.csv", "ID,BPID,FPID,BLID,FLID",
            {"1,1,2,4,2", "2,2,3,1,3", "3,3,4,2,4", "4,4,1,3,1", "6,1,3,0,0"});
    f.Write("area.csv", "ID,SLID,ELID", {"1,1,4", "2,2,2"});
    // Vang 0 points straight up and Vang 90 lies level; with Hang 90 the level vector then runs
    // along Ly.
    f.Write("vector.csv", "ID,PID,Hang,Vang", {"1,5,0,0", "2,5,90,90"});
    // Pole 0 is a real row on purpose: without it the tests could not tell "PLID 0 means no pole"
    // from "there is no pole with id 0".
    f.Write("pole.csv", "ID,VID,Length,Dim", {"0,2,2,0.4", "1,1,3,0.5"});
    f.Write("shoulder.csv", "ID,LID,LinkID", {"1,1,0"});
    f.Write("stopline.csv", "ID,LID,TLID,SignID,LinkID", {"1,6,1,2,0"});
    f.Write("roadmark.csv", "ID,AID,Type,LinkID", {"1,1,矢印,0"});
    f.Write("poledata.csv", "ID,PLID,LinkID", {"1,1,0", "2,0,0"});
    f.Write("utility.csv", "ID,PLID,LinkID", {"3,1,0"});
    // Three cases for PLID: sign 1 names an existing pole, sign 2 has 0, and sign 3 names pole 7,
    // which pole.csv does not hold.
    f.Write("sign.csv", "ID,VID,PLID,Type,LinkID", {"1,2,1,止まれ,0", "2,1,0,X,0", "3,1,7,Y,0"});
    f.Write("lamp.csv", "ID,LID,PLID,LinkID", {"1,1,1,0", "2,6,0,0"});
    f.Write("mirror.csv", "ID,VID,PLID,LinkID", {"1,1,1,0", "2,2,0,0"});
    f.Write("wall.csv", "ID,AID,LinkID", {"1,2,0"});
    f.Write("fence.csv", "ID,AID,LinkID", {"1,1,0"});
    f.Write("railroad.csv", "ID,AID,LinkID", {"1,1,0"});
    // The index lists the eleven feature tables. The point, line, area, vector and pole tables are
    // not in it, yet the elements are expected to be filled from them.
    f.Write("idx.csv", "No,Code,File",
            {"1,R005,shoulder.csv", "2,P002,stopline.csv", "3,P005,roadmark.csv", "4,K001,poledata.csv",
             "5,K002,utility.csv", "6,K003,sign.csv", "7,K005,lamp.csv", "8,K006,mirror.csv",
             "9,K007,wall.csv", "10,K008,fence.csv", "11,K009,railroad.csv"});
}

// Turns fixture coordinates into expected drawing coordinates. Ly becomes x and Bx becomes y, so
// the two swap places: draw(10, 0, 0) is (-0.5, 0.5, -0.25).
GPoint3d draw(double bx, double ly, double h)
{
    return GPoint3d((ly - 5) / 10, (bx - 5) / 10, (h - 2.5) / 10);
}

// Compares with a small tolerance because the scaling and the angles of vectors and poles leave
// rounding errors. The limit is in drawing units, where 1e-9 stands for 1e-8 in fixture units.
void expectNear(const GPoint3d& got, const GPoint3d& want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
    EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}

// Writes the furniture tables and loads them into a scene. googletest makes a new object for each
// test, so no test sees elements changed by another.
class FurnitureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeFurniture(fixture);
        // A fatal failure in SetUp keeps the test body from running, so the tests don't search a
        // scene that was only partly built.
        ASSERT_TRUE(scene.Load(fixture.Folder()));
    }

    template <class Elm>
    Elm* element(const std::wstring& blockName, int rdxId)
    {
        Elm* found = nullptr;
        ForEachDataBlock(scene.table, [&](ElementRDXDataBlock& b) {
            // This return leaves the lambda for one block only; the walk over the blocks goes on,
            // so the found check keeps later blocks from replacing the result.
            if (found || b.GetName() != blockName)
                return;
            for (GLShape* s = b.TopShape(); s && !found; s = s->GetNextShape()) {
                Elm* e = dynamic_cast<Elm*>(s);
                if (e && e->RDXID() == rdxId)
                    found = e;
            }
        });
        return found;
    }

    // The line from (bx0, ly0, h0) to (bx1, ly1, h1), with its point ids.
    void expectLine(const ElmRDXLine& l, int id, int bp, int fp, const GPoint3d& p0, const GPoint3d& p1,
                    const std::string& what)
    {
        EXPECT_EQ(l.RDXID(), id) << what;
        EXPECT_EQ(l.BPID().RDXID(), bp) << what;
        EXPECT_EQ(l.FPID().RDXID(), fp) << what;
        expectNear(l.BPID().GetNPoint(), p0, what + " start");
        expectNear(l.FPID().GetNPoint(), p1, what + " end");
    }

    // The area's lines by id, in chain order.
    static std::vector<int> lines(const ElmRDXArea& a)
    {
        std::vector<int> ids;
        for (int i = 0; i < a.GetCount(); ++i)
            ids.push_back(a.Get(i)->RDXID());
        return ids;
    }

    // Pole 1: on vector 1 at point 5, 3 long and 0.5 thick.
    void expectPoleOne(const ElmRDXPole& p, const std::string& what)
    {
        EXPECT_EQ(p.RDXID(), 1) << what;
        EXPECT_EQ(p.VID().RDXID(), 1) << what;
        EXPECT_DOUBLE_EQ(p.Length(), 3) << what;
        EXPECT_DOUBLE_EQ(p.Dim(), 0.5) << what;
        expectNear(p.GetPoint3dCircleStart().Center(), draw(5, 5, 1), what + " bottom");
        // The pole starts at the height of point 5, which is 1, and rises 3, so its top is at 4:
        // drawing z (4 - 2.5) / 10 = 0.15.
        expectNear(p.GetPoint3dCircleEnd().Center(), draw(5, 5, 4), what + " top");
        EXPECT_EQ(p.GetPoint3dCircleStart().GetCount(), 20) << what;
        EXPECT_EQ(p.GetPoint3dCircleEnd().GetCount(), 20) << what;
    }

    // The id alone proves little, since pole 0 is a real pole with that id. The empty end circles
    // are what show that no pole was filled in.
    static void expectNoPole(const ElmRDXPole& p, const std::string& what)
    {
        EXPECT_EQ(p.RDXID(), 0) << what;
        EXPECT_EQ(p.GetPoint3dCircleStart().GetCount(), 0) << what;
        EXPECT_EQ(p.GetPoint3dCircleEnd().GetCount(), 0) << what;
    }

    VelkoraFixture fixture;
    Scene scene;
};

} // namespace

TEST_F(FurnitureTest, EveryKindGetsItsBlock)
{
    // The feature blocks come first, in an order that matches both idx.csv and kKinds. The area
    // and line blocks follow at the end, and neither name has a row in kKinds.
    const std::vector<VelkoraBlockInfo> blocks = VelkoraListDataBlocks(scene.table);
    const std::vector<std::wstring> want = {
        L"路肩コンクリート", L"停止線", L"路面マーク", L"ポール",     L"電柱",   L"標識",  L"街灯",
        L"カーブミラー",     L"壁面",   L"フェンス",   L"踏切ゾーン", L"エリア", L"ライン"};
    // Must be an ASSERT: the loop below indexes blocks up to want.size(), so a shorter list has to
    // end the test here.
    ASSERT_EQ(blocks.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(blocks[i].name, want[i]) << "block " << i;
}

TEST_F(FurnitureTest, LineKinds)
{
    auto* shoulder = element<ElmRDXInstShoulderConcrete>(L"路肩コンクリート", 1);
    ASSERT_NE(shoulder, nullptr);
    expectLine(shoulder->LID(), 1, 1, 2, draw(0, 0, 0), draw(10, 0, 0), "shoulder concrete");

    auto* stop = element<ElmRDXInstStopLine>(L"停止線", 1);
    ASSERT_NE(stop, nullptr);
    expectLine(stop->LID(), 6, 1, 3, draw(0, 0, 0), draw(10, 10, 0), "stop line");
    // Its two vectors: TLID straight up, SignID along Ly, both at point 5.
    EXPECT_EQ(stop->TLID().RDXID(), 1);
    EXPECT_EQ(stop->TLID().PID().RDXID(), 5);
    // The far point of the vector is 0.2 away from point 5, so the upright one ends at height 1 +
    // 0.2 = 1.2.
    expectNear(stop->TLID().GetVectorDistPoint(), draw(5, 5, 1.2), "stop line TLID");
    EXPECT_EQ(stop->TLID().GetPoint3dCircle().GetCount(), 360);
    EXPECT_EQ(stop->SignID().RDXID(), 2);
    EXPECT_DOUBLE_EQ(stop->SignID().Hang(), 90);
    // The same 0.2, now along Ly: 5 becomes 5.2 while the height stays 1.
    expectNear(stop->SignID().GetVectorDistPoint(), draw(5, 5.2, 1), "stop line SignID");
    EXPECT_EQ(stop->SignID().GetPoint3dCircle().GetCount(), 360);

    auto* lamp = element<ElmRDXInstStreetLamp>(L"街灯", 1);
    ASSERT_NE(lamp, nullptr);
    expectLine(lamp->LID(), 1, 1, 2, draw(0, 0, 0), draw(10, 0, 0), "street lamp");
    expectPoleOne(lamp->PLID(), "street lamp pole");
    // Lamp 2 has PLID 0. It must still get its line while its pole stays empty, although pole.csv
    // has a pole 0.
    auto* bare = element<ElmRDXInstStreetLamp>(L"街灯", 2);
    ASSERT_NE(bare, nullptr);
    expectLine(bare->LID(), 6, 1, 3, draw(0, 0, 0), draw(10, 10, 0), "street lamp without pole");
    expectNoPole(bare->PLID(), "street lamp PLID 0");
}

TEST_F(FurnitureTest, AreaKinds)
{
    auto* mark = element<ElmRDXInstRoadMark>(L"路面マーク", 1);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->AID().RDXID(), 1);
    EXPECT_EQ(lines(mark->AID()), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(mark->Type(), L"矢印");
    expectLine(*mark->AID().Get(3), 4, 4, 1, draw(0, 10, 5), draw(0, 0, 0), "road mark last line");

    auto* wall = element<ElmRDXInstWallSurface>(L"壁面", 1);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->AID().RDXID(), 2);
    EXPECT_EQ(lines(wall->AID()), std::vector<int>{2}) << "SLID = ELID: that one line";
    expectLine(*wall->AID().Get(0), 2, 2, 3, draw(10, 0, 0), draw(10, 10, 0), "wall line");

    // Pairs a label with an area, because fence and railroad crossing are different element types
    // that both name area 1 and must pass the same checks.
    struct Ring
    {
        const char* name;
        ElmRDXArea* area;
    };
    auto* fence = element<ElmRDXInstFence>(L"フェンス", 1);
    auto* crossing = element<ElmRDXInstRailroadCrossingZone>(L"踏切ゾーン", 1);
    ASSERT_NE(fence, nullptr);
    ASSERT_NE(crossing, nullptr);
    for (const Ring& r : {Ring{"fence", &fence->AID()}, Ring{"railroad crossing", &crossing->AID()}}) {
        EXPECT_EQ(r.area->RDXID(), 1) << r.name;
        EXPECT_EQ(lines(*r.area), (std::vector<int>{1, 2, 3, 4})) << r.name;
        expectLine(*r.area->Get(2), 3, 3, 4, draw(10, 10, 0), draw(0, 10, 5),
                   std::string(r.name) + " line 3");
    }
}

TEST_F(FurnitureTest, PoleKinds)
{
    auto* pole = element<ElmRDXInstPole>(L"ポール", 1);
    ASSERT_NE(pole, nullptr);
    expectPoleOne(pole->PLID(), "pole");
    // A pole feature fills from any pole id, 0 included: pole 0 stands on vector 2, 2 long.
    auto* zero = element<ElmRDXInstPole>(L"ポール", 2);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->PLID().VID().RDXID(), 2);
    EXPECT_DOUBLE_EQ(zero->PLID().Length(), 2);
    // Pole 0 starts at point 5 and runs 2 along Ly, so its end is at Ly 7 with the height still 1.
    expectNear(zero->PLID().GetPoint3dCircleEnd().Center(), draw(5, 7, 1), "pole 0 lies along Ly");

    // The feature's own id is 3 but it names pole 1, so using the feature id to look up the pole
    // would fail here.
    auto* telegraph = element<ElmRDXInstTelegraphPole>(L"電柱", 3);
    ASSERT_NE(telegraph, nullptr);
    expectPoleOne(telegraph->PLID(), "telegraph pole");
}

// Signs and road mirrors take their vector, and a pole only for PLID > 0: pole 0 exists
// (the pole feature above gets it) but a PLID of 0 means none.
TEST_F(FurnitureTest, VectorKindsTakeAPoleOnlyForPositivePlid)
{
    auto* sign = element<ElmRDXInstSign>(L"標識", 1);
    ASSERT_NE(sign, nullptr);
    // The sign points along vector 2 while its pole 1 stands on vector 1, so this case fails if
    // the sign's vector is taken from its pole or the other way round.
    EXPECT_EQ(sign->VID().RDXID(), 2);
    expectNear(sign->VID().GetVectorDistPoint(), draw(5, 5.2, 1), "sign vector");
    EXPECT_EQ(sign->Type(), L"止まれ");
    expectPoleOne(sign->PLID(), "sign pole");

    auto* plain = element<ElmRDXInstSign>(L"標識", 2);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->VID().RDXID(), 1);
    expectNear(plain->VID().GetVectorDistPoint(), draw(5, 5, 1.2), "sign without pole, vector");
    expectNoPole(plain->PLID(), "sign PLID 0");
    // An unknown pole id does not drop the sign: the element is still built with its Type, and its
    // pole is left empty just as for PLID 0.
    auto* dangling = element<ElmRDXInstSign>(L"標識", 3);
    ASSERT_NE(dangling, nullptr);
    expectNoPole(dangling->PLID(), "sign PLID naming no pole");
    EXPECT_EQ(dangling->Type(), L"Y");

    auto* mirror = element<ElmRDXInstRoadMirror>(L"カーブミラー", 1);
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->VID().RDXID(), 1);
    expectNear(mirror->VID().GetVectorDistPoint(), draw(5, 5, 1.2), "mirror vector");
    expectPoleOne(mirror->PLID(), "mirror pole");
    // Mirror 2 uses vector 2, the same one pole 0 stands on, so a pole wrongly filled in for PLID
    // 0 would show up as circles with points.
    auto* bareMirror = element<ElmRDXInstRoadMirror>(L"カーブミラー", 2);
    ASSERT_NE(bareMirror, nullptr);
    EXPECT_EQ(bareMirror->VID().RDXID(), 2);
    expectNoPole(bareMirror->PLID(), "mirror PLID 0");
}
