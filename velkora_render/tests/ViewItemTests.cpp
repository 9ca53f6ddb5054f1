// What the map view item sends to OpenGL, and that it keeps off the map while a load runs.

#include <VelkoraFixture.h>

#include <VelkoraTestSupport.h>
#include <VelkoraRender.h>
#include <VelkoraViewerManager.h>

#include <Nimbus.h>
#include <VKShape.h>

#include <gtest/gtest.h>

#include <VelkoraBuild.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

void writeMap(VelkoraFixture& f)
{
    // Two points; the lower one sits 40 below the other over a 100 × 100 extent.
    f.Write("point.csv", "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3",
            {"1,0,0,-40,1000,2000,0,0,0,0", "2,0,0,0,1100,2100,0,0,0,0"});
    f.Write("line.csv", "ID,BPID,FPID,BLID,FLID", {"1,1,2,0,0"});
    f.Write("roadedge.csv", "ID,LID,LinkID", {"1,1,0"});
    f.Write("idx.csv", "No,Code,File", {"1,R001,roadedge.csv"});
}

// The one GL_POLYGON of the bottom plane, or null.
const GLRecordedPrimitive* bottomPlane(const std::vector<GLRecordedPrimitive>& prims)
{
    for (const GLRecordedPrimitive& p : prims) {
        if (p.mode == GL_POLYGON)
            return &p;
    }
    return nullptr;
}

// Gives each test a loaded map and puts the view's settings back afterwards. The members are
// constructed before SetUp runs, so the map exists there but has nothing loaded until Load.
class ViewItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VelkoraTestGuiApp();
        writeMap(fixture);
        ASSERT_TRUE(map.Load(fixture.Folder(), VelkoraFormat110));
        // The inspection after the first picture would hold the map for a moment while a test
        // draws, and that frame would draw nothing: it runs now.
        map.WaitFollowUp();
        // A copy, while GetAppConfig() hands out the live settings: a test may switch the bottom
        // plane off and TearDown undoes it.
        saved = map.View().GetAppConfig();
    }
    void TearDown() override { map.View().GetAppConfig() = saved; }

    // Declared before map and so destroyed after it.
    VelkoraFixture fixture;
    VelkoraOffscreenMap map;
    AppConfig saved;
};

} // namespace

TEST_F(ViewItemTest, BottomPlaneUnderTheLowestPoint)
{
    GLRecorder rec;
    map.View().OnDraw(&map.GL());
    const auto prims = rec.Primitives();
    // Points into prims, which therefore has to stay alive as long as plane is read.
    const GLRecordedPrimitive* plane = bottomPlane(prims);
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(plane->vertices.size(), 4u);
    // Extent 100 × 100 × 40: the lowest point is at -0.2 in drawing units.
    const double corners[4][2] = {{-0.6, -0.6}, {0.6, -0.6}, {0.6, 0.6}, {-0.6, 0.6}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(plane->vertices[i].pos[0], corners[i][0]) << "corner " << i;
        EXPECT_DOUBLE_EQ(plane->vertices[i].pos[1], corners[i][1]) << "corner " << i;
        EXPECT_NEAR(plane->vertices[i].pos[2], -0.2 - 0.01, 1e-12) << "corner " << i;
    }
    EXPECT_DOUBLE_EQ(plane->vertices[0].color[1], 78.0 / 255.0);
    EXPECT_DOUBLE_EQ(plane->vertices[0].color[2], 229.0 / 255.0);
    EXPECT_EQ(plane->frontMode, static_cast<GLenum>(GL_FILL));
    EXPECT_EQ(plane->backMode, static_cast<GLenum>(GL_FILL));

    map.View().GetAppConfig().SetButtomView(false);
    // Without this the polygon of the first draw would still be in the recorder and be found
    // again.
    rec.Clear();
    map.View().OnDraw(&map.GL());
    EXPECT_EQ(bottomPlane(rec.Primitives()), nullptr) << "bottom plane switched off";
}

// While a task holds the document, a repaint sends nothing at all; afterwards it draws again.
TEST_F(ViewItemTest, NothingDrawnWhileALoadHoldsTheDocument)
{
    // Two flags under m order the threads: held tells the test that the task owns DataMutex,
    // release tells the task to let go. The lock is taken on another thread because a thread that
    // owns a shared_mutex may not try to lock it again. The flags also make the waits proof
    // against early or spurious wake-ups.
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    std::thread task([&] {
        std::unique_lock<std::shared_mutex> lock(map.Doc().DataMutex());
        {
            std::lock_guard<std::mutex> g(m);
            held = true;
        }
        cv.notify_all();
        std::unique_lock<std::mutex> g(m);
        // Waiting gives up m but not DataMutex, so the document stays locked during the checks
        // below.
        cv.wait(g, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return held; });
    }
    {
        GLRecorder rec;
        map.View().OnDraw(&map.GL());
        // Looks at the calls and not just the primitives, so a lone state change would fail too.
        EXPECT_TRUE(rec.Calls().empty()) << rec.Trace();
        EXPECT_FALSE(map.View().onMouseWheel(0, 120, QPoint(1, 1)));
    }
    {
        std::lock_guard<std::mutex> g(m);
        release = true;
    }
    cv.notify_all();
    // The task's lock on DataMutex ends with its function; after the join the next draw is sure to
    // find it free.
    task.join();
    GLRecorder rec;
    map.View().OnDraw(&map.GL());
    EXPECT_NE(bottomPlane(rec.Primitives()), nullptr);
}

TEST_F(ViewItemTest, ModelPointMarker)
{
    GLRecorder rec;
    map.View().DrawMoveModelPoint();
    const auto prims = rec.Primitives();
    // Two points, 3 × 36 fan strips, three outlines.
    ASSERT_EQ(prims.size(), 2u + 108u + 3u);
    EXPECT_EQ(prims[0].mode, static_cast<GLenum>(GL_POINTS));
    EXPECT_DOUBLE_EQ(prims[0].pointSize, 11.0);
    EXPECT_DOUBLE_EQ(prims[0].vertices[0].color[0], 1.0);
    EXPECT_EQ(prims[1].mode, static_cast<GLenum>(GL_POINTS));
    EXPECT_NEAR(prims[1].vertices[0].color[3], 100.0 / 255.0, 1e-9);
    EXPECT_DOUBLE_EQ(prims[1].vertices[0].pos[2], 0.0002);
    EXPECT_DOUBLE_EQ(prims[1].lineWidth, 9.0) << "the second point's line width reaches GL";
    const double alphas[3] = {100, 99, 98};
    for (int k = 0; k < 3; ++k) {
        const GLRecordedPrimitive& strip = prims[2 + static_cast<std::size_t>(k) * 36];
        EXPECT_EQ(strip.mode, static_cast<GLenum>(GL_TRIANGLE_STRIP)) << "disc " << k;
        EXPECT_EQ(strip.vertices.size(), 3u) << "disc " << k;
        EXPECT_NEAR(strip.vertices[0].color[3], alphas[k] / 255.0, 1e-9) << "disc " << k;
        EXPECT_EQ(strip.frontMode, static_cast<GLenum>(GL_FILL)) << "disc " << k;
    }
    const double outline[3][3] = {{1, 0, 0}, {0, 0, 1}, {1, 1, 1}};
    for (int k = 0; k < 3; ++k) {
        const GLRecordedPrimitive& loop = prims[110 + static_cast<std::size_t>(k)];
        EXPECT_EQ(loop.mode, static_cast<GLenum>(GL_LINE_LOOP)) << "outline " << k;
        EXPECT_EQ(loop.vertices.size(), 37u) << "outline " << k;
        EXPECT_DOUBLE_EQ(loop.lineWidth, 3.0) << "outline " << k;
        for (int c = 0; c < 3; ++c)
            EXPECT_DOUBLE_EQ(loop.vertices[0].color[c], outline[k][c]) << "outline " << k;
    }
}

TEST_F(ViewItemTest, RemoveAllClearsModelPointState)
{
    EXPECT_FALSE(map.View().IsModelPoint());
    map.View().SetModelPoint(GPoint3d(0.25, -0.25, 0.1));
    ASSERT_TRUE(map.View().IsModelPoint());
    {
        GLRecorder rec;
        map.View().OnDraw(&map.GL());
        // The marker alone is 113 primitives, as ModelPointMarker counts them, and this small map
        // adds few, so 100 tells the two states apart.
        EXPECT_GT(rec.Primitives().size(), 100u) << "the marker is drawn";
    }
    map.View().RemoveAll();
    EXPECT_FALSE(map.View().IsModelPoint());
    {
        GLRecorder rec;
        map.View().OnDraw(&map.GL());
        EXPECT_LT(rec.Primitives().size(), 100u) << "no marker after RemoveAll";
    }
    // MoveModelPosition without a model point changes nothing.
    const GPoint3d probe(0.1, 0.2, 0.3);
    const GPoint3d before = map.GL().getEyeMatrix().Transform(probe);
    map.View().MoveModelPosition(30);
    const GPoint3d after = map.GL().getEyeMatrix().Transform(probe);
    EXPECT_EQ(before, after);
}

// Hidden data blocks and folders are skipped with all their elements.
TEST_F(ViewItemTest, HiddenBlocksAreNotDrawn)
{
    ASSERT_TRUE(map.Create(QSize(64, 48)));
    // Renders a new frame with a new recorder on every call, so the count reflects the flags as
    // they are at that moment.
    auto lines = [&] {
        GLRecorder rec(GLRecorder::Forward);
        map.Render();
        int n = 0;
        for (const GLRecordedPrimitive& p : rec.Primitives())
            n += p.mode == GL_LINES ? 1 : 0;
        return n;
    };
    ASSERT_EQ(lines(), 1) << "the road edge";
    ElmRDXFolderBlock* folder = dynamic_cast<ElmRDXFolderBlock*>(map.Doc().GetRDXElmDB().TopShape());
    ASSERT_NE(folder, nullptr);
    ElementRDXDataBlock* block = dynamic_cast<ElementRDXDataBlock*>(folder->TopShape());
    ASSERT_NE(block, nullptr);
    block->SetDraw(false);
    EXPECT_EQ(lines(), 0) << "block hidden";
    block->SetDraw(true);
    // Setting this bit hides the folder and clearing it shows it again, while the block's own draw
    // flag stays on.
    folder->SetFlag(0x80000);
    EXPECT_EQ(lines(), 0) << "folder hidden";
    folder->ClearFlag(0x80000);
    EXPECT_EQ(lines(), 1);

    // The block of every line, hidden at first, draws the line in its own colour when shown.
    ElementRDXDataBlock* all = nullptr;
    for (GLShape* s = folder->TopShape(); s; s = s->GetNextShape())
        if (s->GetName() == L"ライン")
            all = dynamic_cast<ElementRDXDataBlock*>(s);
    ASSERT_NE(all, nullptr);
    EXPECT_FALSE(all->IsDrawFlag());
    all->SetDraw(true);
    ASSERT_TRUE(VelkoraFillPrimitiveBlock(*all));
    GLRecorder rec(GLRecorder::Forward);
    map.Render();
    const std::vector<GLRecordedPrimitive> prims = rec.Primitives();
    std::vector<const GLRecordedPrimitive*> drawn;
    for (const GLRecordedPrimitive& p : prims)
        if (p.mode == GL_LINES)
            drawn.push_back(&p);
    // The order matters below: drawn[0] is the road edge and drawn[1] the line.
    ASSERT_EQ(drawn.size(), 2u) << "the road edge and the line";
    EXPECT_DOUBLE_EQ(drawn[1]->vertices[0].color[0], 128.0 / 255.0) << "grey";
    EXPECT_DOUBLE_EQ(drawn[1]->vertices[0].color[2], 128.0 / 255.0) << "grey";
    EXPECT_NE(drawn[0]->vertices[0].color[2], drawn[1]->vertices[0].color[2]) << "each in its own colour";
}

// A white line of width 0 (common in real maps) stays visible with feature rendering, where
// the band between its side lines fills no pixel.
TEST(WhiteLinePicture, ZeroWidthLineDrawsPixelsWithAndWithoutFeatureRendering)
{
    VelkoraTestGuiApp();
    struct Case
    {
        const char* name;
        const char* width;
        bool peculiar;
    };
    const Case cases[] = {
        {"width 0", "0", false},
        {"width 0, feature rendering", "0", true},
        {"width 0.5, feature rendering", "0.5", true},
    };
    for (const Case& c : cases) {
        VelkoraFixture f;
        //   +------------------4
        //   |  1 ---------- 2  |   the line across the middle of a 10 × 10 extent
        //   3------------------+
        f.Write(
            "point.csv", "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3",
            {"1,0,0,0,5,1,0,0,0,0", "2,0,0,0,5,9,0,0,0,0", "3,0,0,0,0,0,0,0,0,0", "4,0,0,0,10,10,0,0,0,0"});
        f.Write("line.csv", "ID,BPID,FPID,BLID,FLID", {"1,1,2,0,0"});
        // The leading std::string makes + join text; for width 0.5 the record is 1,1,0.5,W,0,0.
        f.Write("whiteline.csv", "ID,LID,Width,Color,Type,LinkID",
                {std::string("1,1,") + c.width + ",W,0,0"});
        f.Write("idx.csv", "No,Code,File", {"1,P001,whiteline.csv"});
        VelkoraRenderOptions o;
        o.folder = f.Folder();
        o.view = 4;
        o.size = QSize(120, 90);
        // With the plane off, the corner pixel read below is background, and the plane's own
        // pixels cannot be counted as the line.
        o.bottom = false;
        o.peculiar = c.peculiar;
        QImage image;
        std::string error;
        ASSERT_TRUE(VelkoraRenderImage(o, image, error)) << c.name << ": " << error;
        const QRgb background = image.pixel(0, 0);
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += image.pixel(x, y) != background ? 1 : 0;
        EXPECT_GT(drawn, 20) << c.name;
    }
}
