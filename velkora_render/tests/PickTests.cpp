// Picking on a small map rendered offscreen from above: the nearest visible element within
// 6 pixels of what is drawn, ties to what is nearer the eye, hidden kinds never.

#include <VelkoraFixture.h>

#include <VelkoraBuild.h>
#include <VelkoraReaper.h>
#include <VelkoraRender.h>
#include <VelkoraTestSupport.h>
#include <VelkoraViewerManager.h>

#include <VelkoraLoadedMap.h>
#include <VelkoraRoad.h>
#include <VelkoraPickIndex.h>
#include <VelkoraMemory.h>
#include <VelkoraSelection.h>

#include <Figura.h>
#include <VKShape.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

//  Bx (drawing y)
//  60 |                    6 (lone point)
//  30 |  whiteline 2 over whiteline 3 (Ly 20..80; 2 at H 5, 3 at H 0)
//  10 |  4 ---------- whiteline 1 ---------- 5
//   0 |  1 -- lane 1 -- 2 -- lane 2 -- 3
//     +-------------------------------------- Ly (drawing x)
//        0            50            100
void writeMap(VelkoraFixture& f)
{
    // Points 7 and 9 differ in height alone, as do 8 and 10, so the lines drawn between them
    // overlap when seen from above. No line or node below refers to point 6.
    f.Write("point.csv", "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3",
            {"1,0,0,0,0,0,0,0,0,0", "2,0,0,0,0,50,0,0,0,0", "3,0,0,0,0,100,0,0,0,0", "4,0,0,0,10,0,0,0,0,0",
             "5,0,0,0,10,100,0,0,0,0", "6,0,0,0,60,50,0,0,0,0", "7,0,0,5,30,20,0,0,0,0",
             "8,0,0,5,30,80,0,0,0,0", "9,0,0,0,30,20,0,0,0,0", "10,0,0,0,30,80,0,0,0,0"});
    f.Write("line.csv", "ID,BPID,FPID,BLID,FLID", {"1,4,5,0,0", "2,7,8,0,0", "3,9,10,0,0"});
    f.Write("node.csv", "ID,PID", {"1,1", "2,2", "3,3"});
    // Lanes hang on nodes, not on lines: lane 1 runs from node 1 to node 2 and lane 2 from node 2
    // to node 3, so both end at node 2.
    f.Write("lane.csv",
            "ID,DID,BLID,FLID,BNID,FNID,JCT,BLID2,BLID3,BLID4,FLID2,FLID3,FLID4,ClossID,Span,LCnt,Lno",
            {"1,0,0,2,1,2,0,0,0,0,0,0,0,0,50,1,1", "2,0,1,0,2,3,0,0,0,0,0,0,0,0,50,1,1"});
    // Each white line lies on the line with its own ID, so a record of line.csv and one of
    // whiteline.csv share the same place.
    f.Write("whiteline.csv", "ID,LID,Width,Color,Type,LinkID",
            {"1,1,0.15,W,0,1", "2,2,0.15,W,0,0", "3,3,0.15,W,0,0"});
    f.Write("idx.csv", "No,Code,FileName", {"1,P001,whiteline.csv"});
}

class PickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VelkoraTestGuiApp();
        writeMap(fixture);
        ASSERT_TRUE(map.Create(QSize(400, 300)));
        ASSERT_TRUE(map.Load(fixture.Folder(), VelkoraFormat110));
        loaded = map.Doc().LoadedMap();
        ASSERT_TRUE(loaded && !loaded->pick) << "the index follows the first picture";
        // The index is made by follow-up work after a picture. Before this wait the pointer is
        // still empty, and no test may use it.
        map.WaitFollowUp();
        ASSERT_TRUE(loaded->pick);
        map.GL().SetHomePosition(4);
        map.GL().Home();
        ASSERT_FALSE(map.Render().isNull());
        // Taken after the picture, so that it matches what was drawn. It is not refreshed later,
        // so a test that moves the eye needs a camera of its own.
        camera = VelkoraPickCamera::FromView(map.GL());
        ASSERT_TRUE(camera.Valid());
    }

    // Window pixel of a map position.
    QPointF pixel(double bx, double ly, double h)
    {
        // Converts the map position to model coordinates first, as the camera projects those. The
        // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
        double x = 0, y = 0, depth = 0;
        EXPECT_TRUE(camera.Project(loaded->param.Convert(bx, ly, h), x, y, depth));
        return QPointF(x, y);
    }

    // "file id" of what a pick at the pixel finds, or "none".
    std::string pickAt(QPointF p, double radius = 6.0)
    {
        // A hit must be tested before its index is used. The text has the form "lane.csv 1": the
        // file of the element's block, a space and the record id.
        const VelkoraPickHit hit = loaded->pick->Pick(camera, p.x(), p.y(), radius);
        if (!hit)
            return "none";
        const auto& e = loaded->pick->GetElement(hit.index);
        return QString::fromStdWString(e.block->GetFileName()).toStdString() + " " + std::to_string(e.id);
    }

    // Gives the first block with that file name, or null. A file can be split over several blocks,
    // but the tests using this need only one.
    ElementRDXDataBlock* block(const std::wstring& file)
    {
        for (int i = 0; i < loaded->pick->BlockCount(); ++i)
            if (loaded->pick->GetBlock(i)->GetFileName() == file)
                return loaded->pick->GetBlock(i);
        return nullptr;
    }

    VelkoraFixture fixture;
    VelkoraOffscreenMap map;
    // Shares ownership, so the loaded map and its index stay valid for as long as the fixture
    // holds them.
    std::shared_ptr<VelkoraLoadedMap> loaded;
    VelkoraPickCamera camera;
};

} // namespace

TEST_F(PickTest, NearestVisibleElement)
{
    struct Case
    {
        const char* name;
        double bx, ly, h;
        double dx; // pixels to the right of the projected place
        const char* expected;
    };
    // At Bx 0, Ly 50 the node and the ends of both lanes meet at distance 0, so only the rule for
    // ties decides. At Bx 30 two white lines cover each other, and the height of 5 aims at the
    // upper one.
    const Case cases[] = {
        {"lane middle", 0, 25, 0, 0, "lane.csv 1"},
        {"beside the lane within 6 px", 0, 75, 0, 0, "lane.csv 2"},
        {"white line", 10, 60, 0, 0, "whiteline.csv 1"},
        {"node between two lanes: the point wins the tie", 0, 50, 0, 0, "node.csv 2"},
        {"lines on top of each other: the upper one", 30, 50, 5, 0, "whiteline.csv 2"},
        {"a lone map point is no element", 60, 50, 0, 0, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pickAt(pixel(c.bx, c.ly, c.h) + QPointF(c.dx, 0)), c.expected) << c.name;

    // 5 pixels off a lane still picks it, 8 do not (the lanes run along the window's x).
    const QPointF lane = pixel(0, 25, 0);
    EXPECT_EQ(pickAt(lane + QPointF(0, 5)), "lane.csv 1");
    EXPECT_EQ(pickAt(lane + QPointF(0, 8)), "none");
}

TEST_F(PickTest, HiddenKindsAndExcludedElementsAreNeverPicked)
{
    const QPointF lane = pixel(0, 25, 0);
    ElementRDXDataBlock* lanes = block(L"lane.csv");
    ASSERT_NE(lanes, nullptr);
    // The index is not rebuilt between these picks: whether a block is shown is looked up at the
    // time of the pick, and showing it again is enough to find the lane.
    lanes->SetDraw(false);
    EXPECT_EQ(pickAt(lane), "none");
    lanes->SetDraw(true);
    EXPECT_EQ(pickAt(lane), "lane.csv 1");

    // The upper line excluded: the one below is found.
    const int upper = loaded->pick->FindElement(L"whiteline.csv", 2);
    ASSERT_GE(upper, 0);
    GLShape* shape = loaded->pick->GetElement(upper).shape;
    // This hides one shape, where SetDraw hides a whole block. The pixel stays that of the upper
    // line, and the lower one is still within the radius there.
    shape->SetFlag(GLShapeFlagExcluded);
    EXPECT_EQ(pickAt(pixel(30, 50, 5)), "whiteline.csv 3");
    shape->ClearFlag(GLShapeFlagExcluded);
}

TEST_F(PickTest, FeatureRenderingPicksWhatItDraws)
{
    // With feature rendering white lines draw a filled band instead of their centre line;
    // both pick, as the band is drawn where the line was.
    map.Doc().SetShapeFlagRDXElmDB(0x100000);
    EXPECT_EQ(pickAt(pixel(10, 60, 0)), "whiteline.csv 1");
    const int e = loaded->pick->FindElement(L"whiteline.csv", 1);
    bool faces = false;
    // Kind 3 is a face, so with the second argument true the white line has to come with its
    // filled band.
    for (const auto& p : loaded->pick->Primitives(e, true))
        faces = faces || p.kind == 3;
    EXPECT_TRUE(faces);
    // The flag on the document is still set here, so the result depends on the argument alone.
    for (const auto& p : loaded->pick->Primitives(e, false))
        EXPECT_NE(p.kind, 3) << "no faces without feature rendering";
    map.Doc().ClearShapeFlagRDXElmDB(0x100000);
}

TEST_F(PickTest, NearestMapPointAndRay)
{
    // Point 6 belongs to no element and an ordinary pick passes over it, but the search for map
    // points finds it, 3 pixels away within a radius of 6.
    const VelkoraPickHit near =
        loaded->pick->NearestPoint(camera, pixel(60, 50, 0).x() + 3, pixel(60, 50, 0).y(), 6);
    ASSERT_TRUE(near);
    int id = 0;
    // The index of this hit counts map points, not elements, so it has to be read with MapPoint.
    loaded->pick->MapPoint(near.index, &id);
    EXPECT_EQ(id, 6);
    EXPECT_FALSE(loaded->pick->NearestPoint(camera, pixel(60, 50, 0).x() + 9, pixel(60, 50, 0).y(), 6));

    // The ray through a point's pixel passes through the point.
    const QPointF p = pixel(0, 100, 0);
    GPoint3d ray[2];
    ASSERT_TRUE(camera.Ray(p.x(), p.y(), ray));
    const GPoint3d q = loaded->param.Convert(0, 100, 0);
    // The parameter at which the ray reaches the height of q, from ray[0].z + t * (ray[1].z -
    // ray[0].z) = q.z. It needs a ray that is not level, which the view from above provides. The
    // ray's x and y at t must then be those of q.
    const double t = (q.z - ray[0].z) / (ray[1].z - ray[0].z);
    EXPECT_NEAR(ray[0].x + (ray[1].x - ray[0].x) * t, q.x, 1e-6);
    EXPECT_NEAR(ray[0].y + (ray[1].y - ray[0].y) * t, q.y, 1e-6);
    // ToMap undoes Convert, with Bx in x and Ly in y.
    const GPoint3d back = loaded->ToMap(q);
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 100, 1e-9);
}

TEST_F(PickTest, HighlightDrawsOnTopInItsColours)
{
    const int lane = loaded->pick->FindElement(L"lane.csv", 1);
    const int node = loaded->pick->FindElement(L"node.csv", 1);
    ASSERT_GE(lane, 0);
    ASSERT_GE(node, 0);
    VelkoraSelection& sel = map.View().Selection();
    sel.Set(L"lane.csv", 1, lane);
    // Referenced elements are given by their index in the pick index, while the selected one also
    // carries its file and record id.
    sel.SetReferenced({node});
    GLRecorder rec;
    map.View().DrawSelection();
    const std::string trace = rec.Trace();
    // With the depth test off the highlight cannot be hidden by what is drawn nearer the eye.
    EXPECT_NE(trace.find("Disable GL_DEPTH_TEST"), std::string::npos) << trace;
    bool highlight = false, referenced = false;
    for (const GLRecordedPrimitive& p : rec.Primitives()) {
        for (const GLRecordedVertex& v : p.vertices) {
            // Colours are recorded as fractions. Adding 0.5 before the cut rounds to the nearest
            // step: 20 / 255 comes back as 20.5 and gives 20, where a plain cut could give 19.
            const int r = int(v.color[0] * 255 + 0.5), g = int(v.color[1] * 255 + 0.5),
                      b = int(v.color[2] * 255 + 0.5);
            highlight =
                highlight || (p.mode == GL_LINES && r == 255 && g == 20 && b == 147 && p.lineWidth > 4);
            referenced = referenced || (p.mode == GL_POINTS && r == 0 && g == 191 && b == 255);
        }
    }
    EXPECT_TRUE(highlight) << trace;
    EXPECT_TRUE(referenced) << trace;
    sel.Clear();
    // The recorder keeps what it has seen, so it is emptied first. With nothing selected the
    // drawing must not make a single call.
    rec.Clear();
    map.View().DrawSelection();
    EXPECT_EQ(rec.Calls().size(), 0u);
}

TEST_F(PickTest, RenderToolPicksAndDrawsTheSelection)
{
    VelkoraRenderOptions o;
    o.folder = fixture.Folder();
    // View and size must match those of the fixture, because the pixels to pick are computed with
    // the fixture's camera while the tool renders a picture of its own.
    o.view = 4;
    o.size = QSize(400, 300);
    o.pick = true;
    struct Case
    {
        const char* name;
        QPointF pixel;
        const char* line;
    };
    const Case cases[] = {
        {"a lane", pixel(0, 25, 0), "pick lane.csv 1"},
        {"the upper line", pixel(30, 50, 5), "pick whiteline.csv 2"},
        {"empty ground", pixel(45, 25, 0), "pick none"},
    };
    for (const Case& c : cases) {
        // Rounding to a whole pixel moves the place by at most half a pixel each way, far less
        // than the pick radius.
        o.pickPixel = c.pixel.toPoint();
        QImage image;
        std::string error, line;
        ASSERT_TRUE(VelkoraRenderImage(o, image, error, nullptr, &line)) << c.name << ": " << error;
        EXPECT_EQ(line, c.line) << c.name;
    }

    // The highlight colour is in the picture only with a selection.
    auto highlighted = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Counts pixels whose three channel differences from (255, 20, 147) add up to less
                // than 30, which leaves room for slightly blended edges.
                n += std::abs(c.red() - 255) + std::abs(c.green() - 20) + std::abs(c.blue() - 147) < 30;
            }
        return n;
    };
    o.pick = false;
    QImage plain, selected;
    std::string error;
    ASSERT_TRUE(VelkoraRenderImage(o, plain, error)) << error;
    // The selection is named by file and record id, since the caller has no element index for a
    // map that the tool loads itself.
    o.selectFile = L"lane.csv";
    o.selectId = 1;
    ASSERT_TRUE(VelkoraRenderImage(o, selected, error)) << error;
    EXPECT_EQ(highlighted(plain), 0);
    EXPECT_GT(highlighted(selected), 20);
    // There is no such lane, so the call must fail and say so instead of returning a picture
    // without a highlight.
    o.selectId = 99;
    EXPECT_FALSE(VelkoraRenderImage(o, selected, error));
    EXPECT_EQ(error, "no record 99 in lane.csv");
}

TEST_F(PickTest, BlocksFilledWhenFirstShownArePickedToo)
{
    ElementRDXDataBlock* lines = block(L"line.csv");
    ASSERT_NE(lines, nullptr) << "the line block is there, empty until shown";
    ElementRDXDataBlock* whitelines = block(L"whiteline.csv");
    ASSERT_NE(whitelines, nullptr);
    whitelines->SetDraw(false);
    const QPointF line = pixel(10, 60, 0);
    EXPECT_EQ(pickAt(line), "none");
    lines->SetDraw(true);
    // The block is filled first and then appended, as Append can only take up elements that exist.
    // Its result tells whether anything was added.
    ASSERT_TRUE(VelkoraFillPrimitiveBlock(*lines));
    EXPECT_TRUE(loaded->pick->Append(lines));
    EXPECT_EQ(pickAt(line), "line.csv 1");
    EXPECT_FALSE(loaded->pick->Append(lines)) << "nothing new the second time";
    whitelines->SetDraw(true);
}

// A sign's ring (and, with feature rendering, its disc) is one primitive in the index and
// picks along its whole outline, and inside only where the disc is drawn.
TEST(PickCircles, RingAndDiscOfASign)
{
    VelkoraTestGuiApp();
    VelkoraOffscreenMap map;
    ASSERT_TRUE(map.Create(QSize(400, 300)));
    ASSERT_TRUE(map.Load(VELKORA_SAMPLES_DIR L"/town-1.10", VelkoraFormat110));
    map.WaitFollowUp();
    const std::shared_ptr<VelkoraLoadedMap> loaded = map.Doc().LoadedMap();
    ASSERT_TRUE(loaded && loaded->pick);
    const VelkoraPickIndex& pick = *loaded->pick;
    int sign = -1;
    ElementRDXDataBlock* block = nullptr;
    // The search ends at the first element from the sign file; the rest of the test looks at this
    // one sign.
    for (int i = 0; i < pick.ElementCount() && sign < 0; ++i)
        if (pick.GetElement(i).block->GetFileName() == L"標識.csv") {
            sign = i;
            block = pick.GetElement(i).block;
        }
    ASSERT_GE(sign, 0);
    // Lists the sign's outline as it is drawn, piece by piece, although the index stores it in
    // fewer parts. The first vertex of each piece of kind 2 gives a point of the rim.
    const auto ring = pick.Primitives(sign, false);
    std::vector<GPoint3d> rim;
    for (const auto& p : ring)
        if (p.kind == 2)
            rim.push_back(p.v[0]);
    ASSERT_GE(rim.size(), 360u) << "the ring as drawn";
    std::size_t drawn = 0;
    // Adds up the pieces as drawn over all elements. The index can hold fewer than half as many
    // only if a ring is not stored as its hundreds of pieces.
    for (int i = 0; i < pick.ElementCount(); ++i)
        drawn += pick.Primitives(i, false).size();
    EXPECT_LT(pick.PrimitiveCount(), drawn / 2) << "rings kept as one primitive each";

    // The mean of the rim points is the centre of the ring.
    GPoint3d c(0, 0, 0);
    for (const GPoint3d& p : rim)
        c = GPoint3d(c.x + p.x / rim.size(), c.y + p.y / rim.size(), c.z + p.z / rim.size());
    const GPoint3d a(rim[0].x - c.x, rim[0].y - c.y, rim[0].z - c.z);
    // With 360 points to the circle, point 90 is a quarter turn from point 0, so a and b are at
    // right angles and their cross product is the normal of the sign. Opposite points would give a
    // zero vector.
    const GPoint3d b(rim[90].x - c.x, rim[90].y - c.y, rim[90].z - c.z);
    GVector3d n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    n.ToUnit();
    const double r = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    GPoint3d eye[3];
    // Six radii out along the normal and half a radius to the side, as a is one radius long. The
    // sign is thus seen about 5 degrees off straight on.
    eye[0] =
        GPoint3d(c.x + n.x * 6 * r + a.x * 0.5, c.y + n.y * 6 * r + a.y * 0.5, c.z + n.z * 6 * r + a.z * 0.5);
    eye[1] = c;
    map.GL().calcUpwardVector(eye, 0.0, eye[2]);
    map.GL().setEyeMatrix(eye);
    ASSERT_FALSE(map.Render().isNull());
    // Made after the render from the moved eye; a camera taken earlier would project to the wrong
    // pixels.
    const VelkoraPickCamera camera = VelkoraPickCamera::FromView(map.GL());
    auto at = [&](const GPoint3d& p) {
        double x = 0, y = 0, depth = 0;
        EXPECT_TRUE(camera.Project(p, x, y, depth));
        return pick.Pick(camera, x, y, 6.0).index;
    };
    // Every 30th point, so twelve places around a rim of 360 points.
    for (std::size_t i = 0; i < rim.size(); i += 30)
        EXPECT_EQ(at(rim[i]), sign) << "rim point " << i;
    // Halfway between the centre and the rim, far enough from the outline that only a filled disc
    // can be hit. The other point lies 0.6 of a radius beyond the rim.
    const GPoint3d half((c.x + rim[45].x) / 2, (c.y + rim[45].y) / 2, (c.z + rim[45].z) / 2);
    const GPoint3d outside(c.x + 1.6 * (rim[45].x - c.x), c.y + 1.6 * (rim[45].y - c.y),
                           c.z + 1.6 * (rim[45].z - c.z));
    // Only the sign itself is ruled out: something else of the town may well be found at these
    // pixels.
    EXPECT_NE(at(half), sign) << "inside the ring nothing is drawn";
    EXPECT_NE(at(outside), sign);
    // Set on the block after the index was built, and without a rebuild: the pick asks for the
    // flag each time.
    block->SetFlag(0x100000);
    EXPECT_EQ(at(half), sign) << "the disc is drawn with feature rendering";
    EXPECT_NE(at(outside), sign);
    block->ClearFlag(0x100000);
}

// Every question the index build asks may stop it: from the k-th yes on it ends with no index,
// whatever k, and the map's own index is left as it was.
TEST_F(PickTest, CancelAtEveryPollMakesNoIndex)
{
    VistaDocItemVKV& doc = map.Doc();
    // A first build that is never stopped counts the questions, which sets the range for the loop
    // below.
    int polls = 0;
    ASSERT_TRUE(VelkoraPickIndex::Build(doc.GetRDXElmDB(), loaded->param, loaded->tables.get(), loaded->count,
                                        1, [&polls] {
                                            ++polls;
                                            return false;
                                        }));
    ASSERT_GE(polls, 3);
    for (int from = 1; from <= polls; ++from) {
        int calls = 0;
        // Answers no until question number from and yes ever after: with from = 3 the answers are
        // no, no, yes.
        EXPECT_FALSE(VelkoraPickIndex::Build(doc.GetRDXElmDB(), loaded->param, loaded->tables.get(),
                                             loaded->count, 1, [&calls, from] { return ++calls >= from; }))
            << "cancel from poll " << from << " of " << polls;
        EXPECT_LE(calls, from + 1) << "at most one more question after the first yes";
    }
    VelkoraWaitFreed();
    // The builds above were separate objects, so the fixture's index must still answer as before.
    EXPECT_EQ(pickAt(pixel(0, 25, 0)), "lane.csv 1");
}

// Lookups by record, by shape and by point id: white lines of two types (two blocks of one
// file) where id 2 is in both, and a point id given twice. A repeated record id names the last
// element in tree order, a repeated point id the first point.
TEST(PickLookups, RecordsShapesAndPoints)
{
    VelkoraTestGuiApp();
    VelkoraFixture f;
    // The last row repeats ID 3 at another place, so five points carry four different ids.
    f.Write("point.csv", "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3",
            {"1,0,0,0,0,0,0,0,0,0", "2,0,0,0,0,50,0,0,0,0", "3,0,0,0,10,0,0,0,0,0", "4,0,0,0,10,50,0,0,0,0",
             "3,0,0,0,20,0,0,0,0,0"});
    f.Write("line.csv", "ID,BPID,FPID,BLID,FLID", {"1,1,2,0,0", "2,3,4,0,0"});
    // The types split the rows into two blocks: ids 2 and 7 have type 1, ids 1 and 2 have type 0.
    f.Write("whiteline.csv", "ID,LID,Width,Color,Type,LinkID",
            {"2,1,0.15,W,1,0", "1,1,0.15,W,0,0", "2,2,0.15,W,0,0", "7,2,0.15,W,1,0"});
    f.Write("idx.csv", "No,Code,FileName", {"1,P001,whiteline.csv"});
    VelkoraOffscreenMap map;
    ASSERT_TRUE(map.Create(QSize(200, 150)));
    ASSERT_TRUE(map.Load(f.Folder(), VelkoraFormat110));
    map.WaitFollowUp();
    const auto loaded = map.Doc().LoadedMap();
    ASSERT_TRUE(loaded && loaded->pick);
    const VelkoraPickIndex& pick = *loaded->pick;

    std::set<const ElementRDXDataBlock*> lineBlocks;
    for (int i = 0; i < pick.ElementCount(); ++i) {
        const VelkoraPickIndex::Element& e = pick.GetElement(i);
        // Each shape must lead back to the very element it was taken from.
        EXPECT_EQ(pick.FindShape(e.shape), i) << i;
        if (e.block->GetFileName() == L"whiteline.csv")
            lineBlocks.insert(e.block);
    }
    EXPECT_EQ(lineBlocks.size(), 2u) << "one block per type";
    for (const int id : {1, 2, 7, 3}) {
        // The expected answer comes from a plain scan in element order in which a later match
        // replaces an earlier one. For id 3, which no white line has, it stays at -1.
        int last = -1;
        for (int i = 0; i < pick.ElementCount(); ++i) {
            const VelkoraPickIndex::Element& e = pick.GetElement(i);
            if (e.block->GetFileName() == L"whiteline.csv" && e.id == id)
                last = i;
        }
        EXPECT_EQ(pick.FindElement(L"whiteline.csv", id), last) << "id " << id;
        // Checks the scan itself: without it a map with no white lines would agree with a lookup
        // that always fails.
        EXPECT_EQ(last < 0, id == 3) << "id " << id;
    }
    EXPECT_EQ(pick.FindElement(L"lane.csv", 1), -1);
    EXPECT_EQ(pick.FindShape(nullptr), -1);

    for (const int id : {1, 3, 4, 9}) {
        int first = -1;
        // Counts down from the last point to 0, so the match that remains is the one with the
        // lowest index.
        for (int i = pick.MapPointCount(); i-- > 0;) {
            int got = 0;
            pick.MapPoint(i, &got);
            if (got == id)
                first = i;
        }
        EXPECT_EQ(pick.FindMapPoint(id), first) << "point " << id;
        EXPECT_EQ(first < 0, id == 9) << "point " << id;
    }
    // Both points with ID 3 are kept; the repeated id does not drop one.
    EXPECT_EQ(pick.MapPointCount(), 5);
}

// --memory: one line per data block of what was drawn, with the block's elements, and their
// sum; a picture that asks nothing of records leaves the hidden area and line rows out.
TEST(RenderMemory, OneLinePerBlockAndTheirSum)
{
    VelkoraTestGuiApp();
    VelkoraRenderOptions o;
    std::string error;
    ASSERT_TRUE(
        VelkoraParseRenderArgs({VELKORA_SAMPLES_DIR "/town-1.10", "--memory", "--size", "160x120"}, o, error))
        << error;
    EXPECT_TRUE(o.memory);
    EXPECT_TRUE(o.out.empty()) << "the figures need no picture written";
    QImage image;
    std::vector<std::string> lines;
    ASSERT_TRUE(VelkoraRenderImage(o, image, error, nullptr, nullptr, &lines)) << error;

    VistaDocItemVKV doc;
    // A second, separate load of the same map supplies the expected blocks, their order and their
    // element counts.
    ASSERT_TRUE(VelkoraLoadMap(doc, VELKORA_SAMPLES_DIR L"/town-1.10", VelkoraFormat110, nullptr, false));
    const std::vector<VelkoraBlockInfo> blocks = VelkoraListDataBlocks(doc.GetRDXElmDB());
    ASSERT_FALSE(blocks.empty());
    std::vector<std::string> got;
    long long sum = 0, bytes = 0;
    for (const std::string& l : lines) {
        // Searching backwards from position 0 can match only there, so this tests for a leading
        // "memory ".
        ASSERT_EQ(l.rfind("memory ", 0), 0u) << l;
        if (l.rfind("memory block ", 0) == 0) {
            got.push_back(l);
            // The last " bytes " is used, as a block or file name could contain the same text. It
            // is 7 characters long, so the number starts at at + 7.
            const std::size_t at = l.rfind(" bytes ");
            bytes += std::stoll(l.substr(at + 7));
        }
    }
    ASSERT_EQ(got.size(), blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const VelkoraBlockInfo& b = blocks[i];
        EXPECT_NE(b.dataId, VKV_ID_LINE) << "no hidden line row";
        EXPECT_NE(b.dataId, VKV_ID_AREA) << "no hidden area row";
        // Ends before the figure, since the number of bytes is not known in advance. Each line is
        // compared as far as this text goes, and in the order of the blocks.
        const std::string want = "memory block " + VelkoraToUtf8(b.name) + " file " +
                                 VelkoraToUtf8(b.fileName) + " elements " + std::to_string(b.elements) +
                                 " bytes ";
        EXPECT_EQ(got[i].rfind(want, 0), 0u) << got[i] << " / " << want;
        sum += b.elements;
    }
    // The total must equal the sum of the printed block figures, and the whole line has to match,
    // not just its start.
    const std::string total = "memory elements " + std::to_string(sum) + " bytes " + std::to_string(bytes);
    EXPECT_NE(std::find(lines.begin(), lines.end(), total), lines.end()) << total;
    // The byte figures are checked only where the heap in use can be measured. They must then
    // exceed the bare size of the elements.
    if (VelkoraHeapInUse() > 0) {
        EXPECT_GT(bytes, sum * static_cast<long long>(sizeof(ElmRDXBase)))
            << "every element is at least a base";
    }
}
