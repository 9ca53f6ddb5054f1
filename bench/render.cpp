// Map loading and repaint benchmark on one map folder (VELKORA_RENDER_MAP):
//   load       read + build + colours + arrow heads (VelkoraLoadMap), with the peak memory after it
//   read       the table reading alone (all tables, all cores)
//   immediate  one 1280x800 headless repaint of the map view from the south, call by call
//   batched    the same repaint from the view's batches (the window's path); the first
//              picture after the load (batches captured) is its first_ms counter
//   limit      what the immediate repaint draws, from client vertex arrays, one glDrawArrays
//              per primitive type, through the same offscreen repaint
//   street     batched and immediate repaints of a view 200 m across, from straight above the
//              middle of the map
// --immediate draws every repaint call by call (the batched cases then measure that too).

#include "BenchSupport.h"
#include "BenchView.h"
#include <VelkoraRender.h>
#include <VelkoraViewerManager.h>

#include <Brushwork.h>
#include <Figura.h>
#include <Lumen.h>
#include <LumenBatch.h>
#include <Nimbus.h>
#include <VelkoraRoad.h>

#include <QGuiApplication>
#include <QImage>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const QSize kSize(1280, 800);

// Empty when the variable is not set; main tests for that and stops before a benchmark is
// registered.
std::wstring mapFolder()
{
    const char* env = std::getenv("VELKORA_RENDER_MAP");
    return env ? QString::fromLocal8Bit(env).toStdWString() : std::wstring();
}

// ---- capture of what a repaint draws ---------------------------------------------------

struct Vertex
{
    // Position and colour are interleaved, and ArrayDrawer hands this layout to GL as it is: three
    // floats, then four bytes, with sizeof(Vertex) as the stride. A change of types or order here
    // must be made there too.
    float x, y, z;
    unsigned char r, g, b, a;
};

// current gathers the vertices between one Begin and End; capEnd then breaks them into plain
// points, pairs and triples in the three lists above it. The colour outlives a Begin and End pair,
// as GL's current colour does.
struct Capture
{
    std::vector<Vertex> points, lines, triangles;
    std::vector<Vertex> current;
    GLenum mode = 0;
    unsigned char color[4] = {0, 0, 0, 255};
};
// Global because the functions put into the GL table are plain functions and have no argument that
// could carry the capture.
Capture g_capture;

// Clamps to 0..1 first, since converting a double outside the range of a byte is undefined. The
// added 0.5 rounds: 0.5 becomes 127.5 + 0.5 = 128.
unsigned char toByte(double v)
{
    return static_cast<unsigned char>(v <= 0 ? 0 : (v >= 1 ? 255 : v * 255.0 + 0.5));
}

void capBegin(GLenum mode)
{
    g_capture.mode = mode;
    g_capture.current.clear();
}

// Reduces each GL mode to separate points, segments or triangles, so that one array per kind is
// enough for the replay. Vertices left over at the end are dropped, as GL does: five vertices in
// GL_TRIANGLES give one triangle.
void capEnd()
{
    Capture& c = g_capture;
    const std::vector<Vertex>& v = c.current;
    const std::size_t n = v.size();
    auto tri = [&](std::size_t a, std::size_t b, std::size_t d) {
        c.triangles.push_back(v[a]);
        c.triangles.push_back(v[b]);
        c.triangles.push_back(v[d]);
    };
    auto seg = [&](std::size_t a, std::size_t b) {
        c.lines.push_back(v[a]);
        c.lines.push_back(v[b]);
    };
    switch (c.mode) {
    case GL_POINTS:
        c.points.insert(c.points.end(), v.begin(), v.end());
        break;
    case GL_LINES:
        // The test adds to i instead of subtracting from n, because n is unsigned and n - 1 would
        // wrap to a huge number for an empty primitive.
        for (std::size_t i = 0; i + 1 < n; i += 2)
            seg(i, i + 1);
        break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
        for (std::size_t i = 0; i + 1 < n; ++i)
            seg(i, i + 1);
        // Closes the loop: four vertices give three segments and this fourth. With two vertices it
        // would only repeat the one segment there is.
        if (c.mode == GL_LINE_LOOP && n > 2)
            seg(n - 1, 0);
        break;
    case GL_TRIANGLES:
        for (std::size_t i = 0; i + 2 < n; i += 3)
            tri(i, i + 1, i + 2);
        break;
    case GL_TRIANGLE_STRIP:
        // Each vertex after the second adds a triangle, so five give three. Every other one winds
        // the opposite way, which does not change its fill, as ArrayDrawer sets one mode for front
        // and back.
        for (std::size_t i = 0; i + 2 < n; ++i)
            tri(i, i + 1, i + 2);
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        // All triangles share vertex 0. That covers a polygon exactly because GL_POLYGON asks for
        // a convex one.
        for (std::size_t i = 1; i + 1 < n; ++i)
            tri(0, i, i + 1);
        break;
    case GL_QUADS:
        // Splits along the diagonal from the first to the third corner, so one quad counts as two
        // in the triangles counter.
        for (std::size_t i = 0; i + 3 < n; i += 4) {
            tri(i, i + 1, i + 2);
            tri(i, i + 2, i + 3);
        }
        break;
    default:
        break;
    }
    c.current.clear();
}

// A vertex takes the colour that is current at this moment, so a colour call affects only the
// vertices after it. Coordinates are narrowed to float here.
void capVertex3d(GLdouble x, GLdouble y, GLdouble z)
{
    Capture& c = g_capture;
    c.current.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), c.color[0],
                         c.color[1], c.color[2], c.color[3]});
}

void capVertex2d(GLdouble x, GLdouble y) { capVertex3d(x, y, 0.0); }

void capColor4d(GLdouble r, GLdouble g, GLdouble b, GLdouble a)
{
    g_capture.color[0] = toByte(r);
    g_capture.color[1] = toByte(g);
    g_capture.color[2] = toByte(b);
    g_capture.color[3] = toByte(a);
}

void capColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { capColor4d(r, g, b, a); }

void capColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
{
    g_capture.color[0] = r;
    g_capture.color[1] = g;
    g_capture.color[2] = b;
    g_capture.color[3] = a;
}

// Draws the captured primitives from client arrays: one call per primitive type.
class ArrayDrawer : public LumenDrawEvent
{
public:
    // Draws by kind, triangles first, then lines and points, so the order in which the repaint
    // mixed the kinds is not kept. The client arrays are switched off again for whatever draws
    // next.
    void OnDraw(Lumen*) override
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        draw(GL_TRIANGLES, g_capture.triangles);
        draw(GL_LINES, g_capture.lines);
        draw(GL_POINTS, g_capture.points);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

private:
    static void draw(GLenum mode, const std::vector<Vertex>& v)
    {
        // Without this, v[0] below would reach into an empty vector.
        if (v.empty())
            return;
        // GL gets pointers into the vector's own storage and reads them during glDrawArrays, so
        // the vector must not change in between.
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &v[0].x);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &v[0].r);
        glDrawArrays(mode, 0, static_cast<GLsizei>(v.size()));
    }
};

// Written once, when sharedMap makes its view, and reported by BM_Batched.
double g_firstMs = 0.0;
bool g_immediateOnly = false;

// The cases switch modes through this function alone, so with --immediate even a request for
// batches stays call by call.
void setImmediate(bool on) { LumenBatchCache::SetImmediate(on || g_immediateOnly); }

// The map view loaded once and shared by the repaint, limit and street cases; its first
// picture is timed.
VelkoraOffscreenMap* sharedMap()
{
    // The initializer runs on the first call only, so the load falls to whichever case needs the
    // map first, before its timed loop. The view is never freed, and a failed load ends the
    // process, as the cases that call this cannot go on without a map.
    static VelkoraOffscreenMap* map = [] {
        auto* m = new VelkoraOffscreenMap;
        if (!m->Create(kSize) || !m->Load(mapFolder(), VelkoraFormat110)) {
            std::fprintf(stderr, "render: cannot load %s\n",
                         QString::fromStdWString(mapFolder()).toStdString().c_str());
            std::exit(1);
        }
        m->GL().SetHomePosition(2);
        // Set before the clock starts, so the first picture includes making the batches unless
        // --immediate is given.
        setImmediate(false);
        const auto t0 = std::chrono::steady_clock::now();
        m->Render();
        g_firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        return m;
    }();
    return map;
}

// Reads the statistics of the last frame, so it must run before anything else repaints the view.
void countDrawn(benchmark::State& state, VelkoraOffscreenMap* map)
{
    const LumenBatchCache::FrameStats& f = LumenBatchCache::Of(&map->GL()).LastFrame();
    state.counters["triangles"] = static_cast<double>(f.drawn.triangles);
    state.counters["segments"] = static_cast<double>(f.drawn.segments);
    state.counters["points"] = static_cast<double>(f.drawn.points);
    state.counters["calls"] = static_cast<double>(f.drawn.calls);
    state.counters["tiles_culled"] = static_cast<double>(f.tilesCulled);
    state.counters["tiles_drawn"] = static_cast<double>(f.tilesDrawn);
}

void BM_Load(benchmark::State& state)
{
    const std::wstring folder = mapFolder();
    std::size_t elements = 0;
    for (auto _ : state) {
        // Held by pointer so that it can be deleted while the timer is paused; a local object
        // would be freed inside the timed part.
        VistaDocItemVKV* doc = new VistaDocItemVKV;
        if (!VelkoraLoadMap(*doc, folder, VelkoraFormat110)) {
            delete doc;
            state.SkipWithError("load failed");
            return;
        }
        state.PauseTiming();
        // Counting and freeing the map are not part of the load.
        elements = 0;
        for (const VelkoraBlockInfo& b : VelkoraListDataBlocks(doc->GetRDXElmDB()))
            elements += static_cast<std::size_t>(b.elements);
        delete doc;
        state.ResumeTiming();
    }
    state.counters["elements"] = static_cast<double>(elements);
    // A peak does not fall when maps are freed. This case is registered first, so it normally
    // reports before sharedMap has loaded a map of its own.
    state.counters["peak_MB"] = BenchPeakRssMiB();
}

// Reading alone (every table on all cores), to tell the read from the build in the load.
void BM_Read(benchmark::State& state)
{
    const std::wstring folder = mapFolder();
    long long records = 0;
    for (auto _ : state) {
        VelkoraFileRead reader;
        reader.SetSelectFolder(folder.c_str());
        const int n = reader.GetCount();
        // Allocating the table objects is timed with the reading; counting and deleting them is
        // not.
        std::vector<VelkoraFileData*> tables(static_cast<std::size_t>(n));
        for (auto& t : tables)
            t = new VelkoraFileData;
        reader.ReadAll(tables.data(), n, 0);
        state.PauseTiming();
        records = 0;
        for (VelkoraFileData* t : tables) {
            records += t->Count();
            delete t;
        }
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(records);
}

// home picks the viewing position. The view is shared, so mode and position are put back at the
// end and the next case does not inherit them.
void BM_Immediate(benchmark::State& state, int home)
{
    VelkoraOffscreenMap* map = sharedMap();
    map->GL().SetHomePosition(home);
    setImmediate(true);
    // An untimed repaint takes the cost of the switch, so the loop measures repaints of an
    // unchanged view.
    map->Render();
    for (auto _ : state) {
        QImage img = map->Render();
        benchmark::DoNotOptimize(img.constBits());
    }
    setImmediate(false);
    map->GL().SetHomePosition(2);
    state.counters["peak_MB"] = BenchPeakRssMiB();
}

void BM_Batched(benchmark::State& state, int home)
{
    VelkoraOffscreenMap* map = sharedMap();
    map->GL().SetHomePosition(home);
    setImmediate(false);
    // Untimed for the same reason as in BM_Immediate: work caused by the new position or mode
    // stays out of the loop.
    map->Render();
    for (auto _ : state) {
        QImage img = map->Render();
        benchmark::DoNotOptimize(img.constBits());
    }
    countDrawn(state, map);
    state.counters["first_ms"] = g_firstMs;
    // 1048576 is 1024 × 1024, so 3145728 bytes show as 3.
    state.counters["batch_MB"] = static_cast<double>(LumenBatchCache::Of(&map->GL()).Bytes()) / 1048576.0;
    state.counters["peak_MB"] = BenchPeakRssMiB();
    map->GL().SetHomePosition(2);
}

// Straight above the middle of the map, low enough that 200 m fill the width of the view.
void streetView(VelkoraOffscreenMap* map) { BenchStreetView(map->GL(), map->Doc().GetNPoints()); }

void BM_Street(benchmark::State& state, bool immediate)
{
    VelkoraOffscreenMap* map = sharedMap();
    streetView(map);
    setImmediate(immediate);
    map->Render();
    for (auto _ : state) {
        QImage img = map->Render();
        benchmark::DoNotOptimize(img.constBits());
    }
    // The counts come from the batch cache, so they are reported only for the batched case, and
    // before the picture below repaints the view.
    if (!immediate)
        countDrawn(state, map);
    // Optional picture of the measured view. The two endings keep the batched and the immediate
    // case from overwriting each other's file.
    if (const char* shot = std::getenv("VELKORA_RENDER_SHOT"))
        map->Render().save(QString::fromLocal8Bit(shot) + (immediate ? "-immediate.png" : "-batched.png"));
    setImmediate(false);
    map->GL().SetHomePosition(2);
}

// Works in two steps: one repaint of the shared map is recorded through a replaced GL table, then
// the record is drawn in a separate view with ArrayDrawer. The timed loop no longer touches the
// map, so it shows what drawing the bare primitives costs.
void BM_Limit(benchmark::State& state)
{
    VelkoraOffscreenMap* map = sharedMap();
    map->GL().SetHomePosition(2);
    // Call by call, so that the vertices pass through the table installed below.
    setImmediate(true);
    map->Render();
    // Capture one repaint's primitives.
    g_capture = Capture();
    // Starts as a copy of the real table and replaces only the calls that carry primitives and
    // colours; the others, such as matrices and widths, still reach GL.
    BrushworkGL table = BrushworkGL::Real();
    table.Begin = capBegin;
    table.End = capEnd;
    table.Vertex3d = capVertex3d;
    table.Vertex2d = capVertex2d;
    table.Color4d = capColor4d;
    table.Color4f = capColor4f;
    table.Color4ub = capColor4ub;
    const BrushworkGL* previous = BrushworkGL::Install(&table);
    map->Render();
    // table is a local variable, so the previous table must be back in place before this function
    // returns.
    BrushworkGL::Install(previous);
    setImmediate(false);

    Lumen view;
    if (!view.CreateOffscreen(kSize)) {
        state.SkipWithError("no offscreen context");
        return;
    }
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    view.getPerspectiveParam(fovy, aspect, zNear, zFar);
    view.setPerspectiveParam(fovy, aspect, zNear / 2.0, zFar);
    view.SetHomePosition(2);
    ArrayDrawer drawer;
    view.AddDrawEvent(&drawer);
    // Untimed first repaint, as in the other cases.
    view.RenderOffscreen(kSize);
    for (auto _ : state) {
        QImage img = view.RenderOffscreen(kSize);
        benchmark::DoNotOptimize(img.constBits());
    }
    // The lists hold vertices: 3000 entries are 1000 triangles, and two entries make a segment.
    state.counters["triangles"] = static_cast<double>(g_capture.triangles.size() / 3);
    state.counters["segments"] = static_cast<double>(g_capture.lines.size() / 2);
    state.counters["points"] = static_cast<double>(g_capture.points.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--immediate") == 0) {
            // Takes the option out of argv, because the benchmark library does not know it. The
            // later arguments move down one place: {prog, --immediate, x} becomes {prog, x}.
            g_immediateOnly = true;
            for (int k = i; k + 1 < argc; ++k)
                argv[k] = argv[k + 1];
            --argc;
            break;
        }
    QGuiApplication app(argc, argv);
    if (mapFolder().empty()) {
        std::fprintf(stderr, "render: set VELKORA_RENDER_MAP to a map folder\n");
        return 2;
    }
    // The cases with a full load or read have a fixed count; the repaints run until their minimum
    // time is reached, for which the library may call a function more than once.
    benchmark::RegisterBenchmark("load", BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("read", BM_Read)->Unit(benchmark::kMillisecond)->Iterations(3);
    // The last argument is handed on as home; 2 here and 4 in the "_above" cases.
    benchmark::RegisterBenchmark("immediate", BM_Immediate, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("batched", BM_Batched, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("immediate_above", BM_Immediate, 4)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    benchmark::RegisterBenchmark("batched_above", BM_Batched, 4)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("limit", BM_Limit)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("street", BM_Street, false)->Unit(benchmark::kMillisecond)->MinTime(1.0);
    benchmark::RegisterBenchmark("street_immediate", BM_Street, true)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
