// The picking index on the sample town (a generated map of some 12 000 elements, several
// capture batches): its rows against the element tree, its bounds against what the elements
// draw, and its picks against a search over every drawn primitive.

#include <VelkoraFixture.h>
#include <VelkoraLoadedMap.h>
#include <VelkoraPickIndex.h>
#include <VelkoraViewerManager.h>

#include <Figura.h>
#include <Nimbus.h>
#include <VKShape.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Set on the blocks for the one peculiar case of the picking test and cleared after it, so that
// Pick works on the same rendering that Primitives(i, true) lists.
constexpr unsigned kPeculiarFlag = 0x100000;

// The document and the loaded map taken from it. Index dereferences map, so Load must have
// returned true first.
struct Town
{
    VistaDocItemVKV doc;
    std::shared_ptr<VelkoraLoadedMap> map;

    // False when loading fails and also when the document ends up without a map, so a true result
    // means map can be used.
    bool Load()
    {
        if (!VelkoraLoadMap(doc, VELKORA_SAMPLES_DIR L"/town-1.10", VelkoraFormat110))
            return false;
        map = doc.LoadedMap();
        return map != nullptr;
    }
    // Each call builds a separate index over the same tree, which the caller owns. Only the thread
    // count differs from call to call.
    std::unique_ptr<VelkoraPickIndex> Index(int threads)
    {
        return VelkoraPickIndex::Build(doc.GetRDXElmDB(), map->param, map->tables.get(), map->count, threads);
    }
};

// Every data block of every folder, in tree order.
template <class F>
void forEachBlock(GLShapeTable& table, F&& f)
{
    // Top shapes that are no folder, and children that are no data block, are passed over. The
    // order of the calls is the order in which the tests number elements and blocks.
    for (GLShape* top = table.TopShape(); top; top = top->GetNextShape())
        if (auto* folder = dynamic_cast<ElmRDXFolderBlock*>(top))
            for (GLShape* c = folder->TopShape(); c; c = c->GetNextShape())
                if (auto* block = dynamic_cast<ElementRDXDataBlock*>(c))
                    f(*block);
}

// A perspective camera looking from eye at centre (z up unless looking straight down).
VelkoraPickCamera lookAt(const GPoint3d& eye, const GPoint3d& centre, double farPlane, int w, int h)
{
    // The unit vector of view. Eye and centre must differ, or fl is 0 and the matrix fills with
    // values that are not numbers.
    double f[3] = {centre.x - eye.x, centre.y - eye.y, centre.z - eye.z};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f)
        v /= fl;
    double up[3] = {0, 0, 1};
    // Looking nearly along z, the cross product with a z up vector shrinks to nothing, so y takes
    // its place. Straight down, f = (0,0,-1) with up = (0,1,0) gives s = (1,0,0) and u = (0,1,0):
    // x runs right and y up on the screen.
    if (std::fabs(f[2]) > 0.99) {
        up[1] = 1;
        up[2] = 0;
    }
    double s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
    const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double& v : s)
        v /= sl;
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    const double e[3] = {eye.x, eye.y, eye.z};
    // Column by column, as OpenGL stores matrices: the rows of the rotation are s, u and -f, so
    // the camera looks down its own negative z axis.
    double mv[16] = {};
    for (int k = 0; k < 3; ++k) {
        mv[k * 4 + 0] = s[k];
        mv[k * 4 + 1] = u[k];
        mv[k * 4 + 2] = -f[k];
    }
    // The translation takes the eye to the origin. The third term is positive because its row is
    // already -f.
    mv[12] = -(s[0] * e[0] + s[1] * e[1] + s[2] * e[2]);
    mv[13] = -(u[0] * e[0] + u[1] * e[1] + u[2] * e[2]);
    mv[14] = f[0] * e[0] + f[1] * e[1] + f[2] * e[2];
    mv[15] = 1;
    // The near plane follows the far one at a fixed ratio. With the far plane at 10 map sizes it
    // lies 0.01 sizes from the eye, closer than the 0.08 sizes that the lowest camera keeps above
    // the map.
    const double nearPlane = farPlane / 1000.0;
    // Dividing by 360 instead of 180 halves the angle while turning it to radians: a vertical view
    // angle of 30 degrees gives 1 / tan(15 degrees), about 3.73.
    const double t = 1.0 / std::tan(30.0 * 3.14159265358979 / 360.0);
    double pr[16] = {};
    // Scaling by h / w keeps pixels square, so that a radius in pixels means the same in x and y.
    // For 640 by 400 this is 3.73 * 0.625, about 2.33.
    pr[0] = t * h / w;
    pr[5] = t;
    // The near plane goes to depth -1 and the far plane to 1, the range that the picking test
    // checks for each vertex.
    pr[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    pr[11] = -1;
    pr[14] = 2 * farPlane * nearPlane / (nearPlane - farPlane);
    const int vp[4] = {0, 0, w, h};
    return VelkoraPickCamera(mv, pr, vp);
}

// A primitive after projection. The kind is also its number of vertices (1 point, 2 segment, 3
// triangle), and only that many entries of x and y are filled.
struct ScreenPrim
{
    int element;
    int kind;
    double x[3], y[3];
};

// Distance in pixels from p to the nearest point of the segment from a to b, its ends included.
double segmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    // t is the foot of the perpendicular as a fraction of the segment, clamped to its ends. From
    // (13,4) to the segment (0,0)-(10,0), t is 1.3, clamped to 1, and the distance is 5. A segment
    // seen end on has no length, and t = 0 then measures to its first point without dividing by
    // zero.
    const double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + dx * t), py - (ay + dy * t));
}

// The plain reference that picks are held against: 0 inside a triangle, otherwise the distance to
// the point, segment or nearest triangle side.
double distanceTo(const ScreenPrim& p, double x, double y)
{
    if (p.kind == 1)
        return std::hypot(x - p.x[0], y - p.y[0]);
    if (p.kind == 2)
        return segmentDistance(x, y, p.x[0], p.y[0], p.x[1], p.y[1]);
    // Each product tells on which side of one triangle side the point lies. Inside, no two of them
    // have opposite signs, whichever way the triangle winds after projection, and a 0 on a side
    // counts as inside.
    const double d1 = (x - p.x[1]) * (p.y[0] - p.y[1]) - (p.x[0] - p.x[1]) * (y - p.y[1]);
    const double d2 = (x - p.x[2]) * (p.y[1] - p.y[2]) - (p.x[1] - p.x[2]) * (y - p.y[2]);
    const double d3 = (x - p.x[0]) * (p.y[2] - p.y[0]) - (p.x[2] - p.x[0]) * (y - p.y[0]);
    if (!((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0)))
        return 0.0;
    double d = std::numeric_limits<double>::max();
    // The remainder brings k = 2 back to vertex 0, so the third side closes the outline.
    for (int k = 0; k < 3; ++k)
        d = std::min(d, segmentDistance(x, y, p.x[k], p.y[k], p.x[(k + 1) % 3], p.y[(k + 1) % 3]));
    return d;
}

// The map and both indexes are built once and shared by the tests of the suite, so a test that
// changes the tree has to put it back, as the picking test does with its block flag.
class PickIndexTown : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        town = new Town;
        // A failed assertion ends the setup here and leaves one and many null.
        ASSERT_TRUE(town->Load());
        // One drawn again in every step on one thread, one from what was first captured on eight.
        const std::size_t kept = VelkoraPickIndex::SetKeptCapture(0);
        one = town->Index(1).release();
        // Put back before the second build, so that the setting of 0 governs the building of the
        // first index only.
        VelkoraPickIndex::SetKeptCapture(kept);
        many = town->Index(8).release();
        ASSERT_TRUE(one && many);
    }
    static void TearDownTestSuite()
    {
        // The indexes hand out pointers to shapes and blocks of the town, so they go before it.
        // Deleting a null pointer does nothing, which covers a setup that stopped early.
        delete one;
        delete many;
        delete town;
    }
    static Town* town;
    static VelkoraPickIndex* one;
    static VelkoraPickIndex* many;
};

Town* PickIndexTown::town = nullptr;
VelkoraPickIndex* PickIndexTown::one = nullptr;
VelkoraPickIndex* PickIndexTown::many = nullptr;

} // namespace

// Element i is the i-th element of the tree, with its block, id and shape lookup, whatever the
// number of threads that built the index and whether it kept what it captured.
TEST_F(PickIndexTown, RowsFollowTheTree)
{
    // The expected rows, gathered by walking the tree directly: entry i of each vector describes
    // element i.
    std::vector<const GLShape*> shapes;
    std::vector<const ElementRDXDataBlock*> blocks;
    std::vector<int> blockIndex;
    int bi = 0;
    forEachBlock(town->doc.GetRDXElmDB(), [&](ElementRDXDataBlock& b) {
        for (GLShape* e = b.TopShape(); e; e = e->GetNextShape()) {
            shapes.push_back(e);
            blocks.push_back(&b);
            blockIndex.push_back(bi);
        }
        // Counted for every data block, also one without elements, so an empty block still takes a
        // number and the count can be compared with BlockCount.
        ++bi;
    });
    ASSERT_GT(shapes.size(), 10000u) << "more elements than one capture batch";
    for (const VelkoraPickIndex* index : {one, many}) {
        // Checked before the loop, since the index's own count then bounds the access to the
        // expected rows.
        ASSERT_EQ(index->ElementCount(), static_cast<int>(shapes.size()));
        ASSERT_EQ(index->BlockCount(), bi);
        for (int i = 0; i < index->ElementCount(); ++i) {
            const VelkoraPickIndex::Element e = index->GetElement(i);
            ASSERT_EQ(e.shape, shapes[i]) << "element " << i;
            ASSERT_EQ(e.block, blocks[i]) << "element " << i;
            ASSERT_EQ(e.blockIndex, blockIndex[i]) << "element " << i;
            const auto* base = dynamic_cast<const ElmRDXBase*>(shapes[i]);
            // A shape that is no ElmRDXBase has no record id, and the index must report 0 for it.
            ASSERT_EQ(e.id, base ? base->RDXID() : 0) << "element " << i;
            ASSERT_EQ(index->FindShape(shapes[i]), i) << "element " << i;
            // Ids may repeat within a file. If rows 3 and 9 of one block share an id, the lookup
            // must give 9 for both: 9 >= 3 and 9 >= 9. A lookup that gave the first one would fail
            // at row 9.
            const int found = index->FindElement(blocks[i]->GetFileName(), e.id);
            ASSERT_GE(found, i) << "element " << i << ": a repeated id names the last one";
            // The comparison above would accept any later row; this ties the row found to the id
            // asked for.
            ASSERT_EQ(index->GetElement(found).id, e.id) << "element " << i;
        }
    }
    EXPECT_EQ(one->PrimitiveCount(), many->PrimitiveCount());
}

// The bounds of an element hold all it draws in either rendering and no more.
TEST_F(PickIndexTown, BoundsAreWhatTheElementDraws)
{
    int drawn = 0;
    for (int i = 0; i < one->ElementCount(); ++i) {
        const VelkoraPickIndex::Element e = one->GetElement(i);
        // An inside-out box: the first vertex sets both ends, and an element without vertices
        // leaves lo above hi, which is the test for drawing nothing.
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        // One box covers both renderings together, so it may be larger than what either of them
        // draws alone.
        for (const bool peculiar : {false, true})
            for (const VelkoraPickIndex::Primitive& p : one->Primitives(i, peculiar))
                for (int j = 0; j < p.kind; ++j) {
                    const double v[3] = {p.v[j].x, p.v[j].y, p.v[j].z};
                    for (int k = 0; k < 3; ++k) {
                        lo[k] = std::min(lo[k], v[k]);
                        hi[k] = std::max(hi[k], v[k]);
                    }
                }
        // For an element that draws nothing the index must keep an inside-out box as well, not one
        // at the origin.
        if (lo[0] > hi[0]) {
            EXPECT_GT(e.lo[0], e.hi[0]) << "element " << i << " draws nothing";
            continue;
        }
        ++drawn;
        for (int k = 0; k < 3; ++k) {
            // The slack grows with the size of the coordinates and the extent: for 100 to 300 it
            // is 1e-5 * (400 + 200) + 1e-5, about 0.006. The last term keeps it above zero near
            // the origin.
            const double tol = 1e-5 * (std::fabs(lo[k]) + std::fabs(hi[k]) + hi[k] - lo[k]) + 1e-5;
            ASSERT_LE(e.lo[k], lo[k] + tol) << "element " << i << " axis " << k;
            ASSERT_GE(e.hi[k], hi[k] - tol) << "element " << i << " axis " << k;
            // The two checks before this one say that the box holds everything drawn; these two
            // say that it is not larger.
            ASSERT_GE(e.lo[k], lo[k] - tol) << "element " << i << " axis " << k;
            ASSERT_LE(e.hi[k], hi[k] + tol) << "element " << i << " axis " << k;
        }
    }
    // Keeps the test from passing on a map where nearly every element took the early way out.
    EXPECT_GT(drawn, one->ElementCount() / 2);
}

// Picks agree with a search over every primitive that the visible elements draw: something
// within the radius is found, no nearer than the nearest and no more than a pixel farther, and
// the element found draws something that near. The index drawn again for every step on one
// thread and the one built from what was first captured on eight find the same.
TEST_F(PickIndexTown, PicksAgreeWithEveryDrawnPrimitive)
{
    GPoint3d mn, mx;
    town->doc.GetNPoints().GetNormalizedMinMax(mn, mx);
    const GPoint3d c((mn.x + mx.x) / 2, (mn.y + mx.y) / 2, (mn.z + mx.z) / 2);
    // The largest extent scales all cameras, so the cases do not depend on the units of the map.
    // The tiny floor keeps it above zero.
    const double size = std::max({mx.x - mn.x, mx.y - mn.y, mx.z - mn.z, 1e-9});
    constexpr int W = 640, H = 400;
    // Both in pixels. They make three zones: nearest beyond 6.25 must miss, nearest up to 5.75
    // must hit, and between them either outcome is accepted, since rounding may decide it.
    constexpr double kRadius = 6.0, kTol = 0.25;
    struct Case
    {
        const char* name;
        GPoint3d eye, centre;
        bool peculiar;
    };
    // A spot off the centre at the lowest height, which the close camera looks straight down on.
    const GPoint3d quarter(c.x + size / 5, c.y - size / 8, mn.z);
    const Case cases[] = {
        {"above, whole map", GPoint3d(c.x, c.y, c.z + 2.5 * size), c, false},
        {"oblique, whole map", GPoint3d(c.x + 1.2 * size, c.y - 1.5 * size, c.z + 1.0 * size), c, false},
        {"above close, feature rendering", GPoint3d(quarter.x, quarter.y, mx.z + 0.08 * size), quarter, true},
    };
    // What is visible, read once.
    std::vector<char> visible(static_cast<std::size_t>(one->ElementCount()));
    std::vector<ElementRDXDataBlock*> blockOf(visible.size());
    for (int i = 0; i < one->ElementCount(); ++i) {
        const VelkoraPickIndex::Element e = one->GetElement(i);
        const auto* folder = dynamic_cast<const ElmRDXFolderBlock*>(e.block->GetParentBlock());
        // An element counts only if its block, its folder and its own flags all let it show. A
        // parent that is no folder has no say.
        visible[i] = e.block->IsDrawFlag() && !(folder && !folder->IsDrawFlag()) &&
                     !(e.shape->GetFlag() & (GLShapeFlagExcluded | GLShapeFlagNoDraw));
        blockOf[i] = e.block;
    }
    for (const Case& cs : cases) {
        // The flag has to be on the blocks while Pick runs, to match the peculiar primitives that
        // are gathered below.
        if (cs.peculiar)
            for (ElementRDXDataBlock* b : blockOf)
                b->SetFlag(kPeculiarFlag);
        const double farPlane = 10.0 * size;
        const VelkoraPickCamera camera = lookAt(cs.eye, cs.centre, farPlane, W, H);
        ASSERT_TRUE(camera.Valid()) << cs.name;
        // Every drawn primitive on the screen, sorted into cells of 16 pixels by where it lies
        // within a pick radius and a pixel.
        constexpr int kCell = 16, CW = W / kCell + 1, CH = H / kCell + 1;
        std::vector<ScreenPrim> prims;
        // 41 by 26 cells for 640 by 400 pixels; the extra column and row take what falls on the
        // far edges.
        std::vector<std::vector<int>> cells(CW * CH);
        int behind = 0;
        for (int i = 0; i < one->ElementCount(); ++i) {
            if (!visible[i])
                continue;
            for (const VelkoraPickIndex::Primitive& p : one->Primitives(i, cs.peculiar)) {
                ScreenPrim s{i, p.kind, {}, {}};
                bool front = true;
                for (int j = 0; j < p.kind; ++j) {
                    double depth = 0;
                    // Project comes first in the chain, so it runs for every vertex, even after an
                    // earlier one has failed. One vertex outside the depth range is enough to
                    // clear front for the primitive.
                    front = camera.Project(p.v[j], s.x[j], s.y[j], depth) && depth > -1 && depth < 1 && front;
                }
                if (!front) {
                    ++behind;
                    continue;
                }
                const double x0 = *std::min_element(s.x, s.x + p.kind),
                             x1 = *std::max_element(s.x, s.x + p.kind);
                const double y0 = *std::min_element(s.y, s.y + p.kind),
                             y1 = *std::max_element(s.y, s.y + p.kind);
                // The margin is 6 + 1 + 0.25 = 7.25 pixels, so one cell holds all that a pick in
                // it may need. A point at x = 100 goes into columns int(92.75 / 16) = 5 to
                // int(107.25 / 16) = 6, and a pick at x = 94, in column 5, still finds it.
                const double m = kRadius + 1 + kTol;
                if (x1 < -m || y1 < -m || x0 > W + m || y0 > H + m)
                    continue;
                const int n = static_cast<int>(prims.size());
                prims.push_back(s);
                // The bounding box decides the cells, so a slanted line also enters cells it does
                // not cross. That costs time but changes no result, as the true distance is taken
                // later.
                for (int cy = std::max(0, int((y0 - m) / kCell));
                     cy <= std::min(CH - 1, int((y1 + m) / kCell)); ++cy)
                    for (int cx = std::max(0, int((x0 - m) / kCell));
                         cx <= std::min(CW - 1, int((x1 + m) / kCell)); ++cx)
                        cells[cy * CW + cx].push_back(n);
            }
        }
        // The search cannot judge a primitive it has left out, so the comparison holds only if
        // none was.
        ASSERT_EQ(behind, 0) << cs.name << ": all the map in front of the eye";
        // Seeded anew for each case, so every camera is tried at the same 600 screen points.
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> rx(0, W - 1), ry(0, H - 1);
        int hits = 0, checked = 0;
        for (int s = 0; s < 600; ++s) {
            const double x = rx(rng), y = ry(rng);
            const std::vector<int>& cell = cells[int(y / kCell) * CW + int(x / kCell)];
            double nearest = std::numeric_limits<double>::max();
            for (int k : cell)
                nearest = std::min(nearest, distanceTo(prims[k], x, y));
            const VelkoraPickHit hit = one->Pick(camera, x, y, kRadius);
            const VelkoraPickHit other = many->Pick(camera, x, y, kRadius);
            // Compared before the zones are told apart, so the two indexes must agree even where
            // either outcome is accepted. The distances must be equal exactly, without tolerance.
            EXPECT_EQ(hit.index, other.index) << cs.name << " at " << x << "," << y;
            EXPECT_EQ(hit.distance, other.distance) << cs.name << " at " << x << "," << y;
            ++checked;
            if (nearest > kRadius + kTol) {
                EXPECT_FALSE(hit) << cs.name << " at " << x << "," << y << ": element " << hit.index;
                continue;
            }
            // Too close to the radius to say whether a hit is due.
            if (nearest > kRadius - kTol)
                continue;
            ASSERT_TRUE(hit) << cs.name << " at " << x << "," << y << ": nearest " << nearest;
            ++hits;
            // What lies within a pixel of the nearest may win by being nearer the eye.
            EXPECT_GE(hit.distance, nearest - kTol) << cs.name << " at " << x << "," << y;
            // With the nearest primitive at 2 pixels, a hit distance from 1.75 to 3.25 passes.
            EXPECT_LE(hit.distance, nearest + 1.0 + kTol) << cs.name << " at " << x << "," << y;
            // Measured over the primitives of the element found. Hidden elements were never put
            // into the cells, so a pick that names one leaves this at its maximum and fails below.
            double own = std::numeric_limits<double>::max();
            for (int k : cell)
                if (prims[k].element == hit.index)
                    own = std::min(own, distanceTo(prims[k], x, y));
            EXPECT_LE(own, hit.distance + kTol)
                << cs.name << " at " << x << "," << y << ": element " << hit.index;
        }
        // More than a tenth of the points must have hit something, or the checks on hits would say
        // little.
        EXPECT_GT(hits, 60) << cs.name;
        EXPECT_GT(checked, 200) << cs.name;
        // The blocks belong to the shared town, so the flag must not stay for whatever runs next.
        if (cs.peculiar)
            for (ElementRDXDataBlock* b : blockOf)
                b->ClearFlag(kPeculiarFlag);
    }
}

// Lookups by record id and by point id when a table's ids do not come in order (white lines
// 9, 4, 9, 6 in one block) and when they do with a repeat (points 1, 2, 2, 3, 5): a repeated
// record id names the last element, a repeated point id the first point, as a scan finds them.
TEST(PickIndexLookups, IdsInAndOutOfOrder)
{
    VelkoraFixture f;
    f.Write("point.csv", "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3",
            {"1,0,0,0,0,0,0,0,0,0", "2,0,0,0,0,50,0,0,0,0", "2,0,0,0,10,0,0,0,0,0", "3,0,0,0,10,50,0,0,0,0",
             "5,0,0,0,20,0,0,0,0,0"});
    // The lines name their end points by id, and the white lines below name these lines by id in
    // turn.
    f.Write("line.csv", "ID,BPID,FPID,BLID,FLID", {"1,1,2,0,0", "2,3,5,0,0"});
    f.Write("whiteline.csv", "ID,LID,Width,Color,Type,LinkID",
            {"9,1,0.15,W,0,0", "4,2,0.15,W,0,0", "9,2,0.15,W,0,0", "6,1,0.15,W,0,0"});
    f.Write("idx.csv", "No,Code,FileName", {"1,P001,whiteline.csv"});
    VistaDocItemVKV doc;
    ASSERT_TRUE(VelkoraLoadMap(doc, f.Folder(), VelkoraFormat110));
    const std::shared_ptr<VelkoraLoadedMap> map = doc.LoadedMap();
    ASSERT_TRUE(map);
    const std::unique_ptr<VelkoraPickIndex> index =
        VelkoraPickIndex::Build(doc.GetRDXElmDB(), map->param, map->tables.get(), map->count, 1);
    ASSERT_TRUE(index);

    // 9, 4 and 6 are in the table, 5 and 1 are not: one missing id falls between those present,
    // the other below them all.
    for (const int id : {9, 4, 6, 5, 1}) {
        int last = -1;
        for (int i = 0; i < index->ElementCount(); ++i) {
            const VelkoraPickIndex::Element e = index->GetElement(i);
            if (e.block->GetFileName() == L"whiteline.csv" && e.id == id)
                last = i;
        }
        // Checks the scan itself, so that the lookup is not merely compared with a -1 that the
        // scan gave by mistake.
        EXPECT_EQ(last < 0, id == 5 || id == 1) << "white line " << id;
        EXPECT_EQ(index->FindElement(L"whiteline.csv", id), last) << "white line " << id;
    }
    ASSERT_EQ(index->MapPointCount(), 5);
    // 4 falls in the gap between 3 and 5, and 0 lies before the first id; both must come back as
    // -1.
    for (const int id : {1, 2, 3, 4, 5, 0}) {
        int first = -1;
        // Runs downwards, so the last match written is the lowest index: for id 2 it stores 2 and
        // then 1.
        for (int i = index->MapPointCount(); i-- > 0;) {
            int got = 0;
            index->MapPoint(i, &got);
            if (got == id)
                first = i;
        }
        EXPECT_EQ(first < 0, id == 4 || id == 0) << "point " << id;
        EXPECT_EQ(index->FindMapPoint(id), first) << "point " << id;
    }
    // A map point is where its record puts it.
    const GPoint3d p = index->MapPoint(3);
    const GPoint3d want = map->param.Convert(10, 50, 0); // Bx, Ly, H of point 3
    EXPECT_NEAR(p.x, want.x, 1e-9);
    EXPECT_NEAR(p.y, want.y, 1e-9);
    EXPECT_NEAR(p.z, want.z, 1e-9);
}
