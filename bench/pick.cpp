// Picking on a loaded map seen from the viewer's start position (from the south, 1280 × 800):
// the index build, a pick and the cursor coordinates at 1000 random pixels (mean and worst),
// and the index's memory; picks at 1000 pixels of a street-level view (200 m across, from
// above the middle of the map) too, as street_* counters.
//
// Maps come from VELKORA_PICK_MAPS = "SCALE=FOLDER;SCALE=FOLDER;..." (1.10 layout).

#include "BenchSupport.h"
#include "BenchView.h"
#include <benchmark/benchmark.h>

#include <Figura.h>
#include <Lumen.h>
#include <Nimbus.h>
#include <VelkoraFollowUp.h>
#include <VelkoraLoad.h>
#include <VelkoraLoadedMap.h>
#include <VelkoraPickIndex.h>
#include <VistaDocItemVKV.h>
#include <VistaVKV.h>
#include <VistaViewItemVKV.h>

#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include <time.h>

namespace {

constexpr int kWidth = 1280, kHeight = 800;

// The address of token joins the pair: doc gets it in Init and the view gets the same one in
// OnInitialUpdate. It is declared first, so it is destroyed after doc and view.
struct Scene
{
    QObject token;
    VistaDocItemVKV doc;
    VistaViewItemVKV view;
    bool ready = false;

    Scene()
    {
        doc.Init(&VistaVKV::Instance(), &token);
        view.Init(&VistaVKV::Instance(), nullptr);
        // ready keeps the result of the creation, because a constructor has no return value to
        // report it with; BM_Pick tests it before it touches the view.
        ready = view.CreateOffscreen(QSize(kWidth, kHeight));
        view.OnInitialUpdate(&token);
    }
};

using Clock = std::chrono::steady_clock;

// Takes the earlier time first: the result is b - a in microseconds, fractions kept, and negative
// if the two are swapped.
double us(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// CPU time of this thread in microseconds: a worst case that a preemption on a busy machine
// does not inflate.
double cpuUs()
{
    // Seconds and nanoseconds are joined into one number: 2 s and 500 ns give 2000000.5. Only
    // differences between two calls on the same thread mean anything.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

// Loads one map, takes two cameras from the same view, then in each iteration builds a fresh index
// and sends 1000 picks through it per camera. Sums and maxima are gathered by hand, because the
// benchmark's own time covers the build and all the picks together.
void BM_Pick(benchmark::State& state, std::wstring folder)
{
    // Made on the first call and shared by the cases of all maps, so what one map leaves in it is
    // there when the next begins. As it is never deleted, its destructor cannot run after the
    // QGuiApplication in main is gone.
    static Scene* scene = new Scene; // lives to the end of the process
    if (!scene->ready) {
        state.SkipWithError("no offscreen OpenGL view");
        return;
    }
    // The view may still hold the map of the previous case, so it is emptied before the next one
    // is loaded.
    scene->view.RemoveAll();
    if (!VelkoraLoadMap(scene->doc, folder, VelkoraFormat110)) {
        state.SkipWithError("the map did not load");
        return;
    }
    // Waiting here keeps the follow-up work out of the timings below, and it comes before the
    // loaded map and its index are looked at.
    scene->doc.FollowUp().RunAndWait();
    const std::shared_ptr<VelkoraLoadedMap> map = scene->doc.LoadedMap();
    if (!map || !map->pick) {
        state.SkipWithError("no picking index");
        return;
    }
    Lumen& lumen = scene->view.GetGLView();
    lumen.SetHomePosition(2);
    lumen.Home();
    benchmark::DoNotOptimize(lumen.RenderOffscreen(QSize(kWidth, kHeight)).constBits());
    // This camera has to be taken before BenchStreetView moves the same view; after that the start
    // position could no longer be read from it.
    const VelkoraPickCamera camera = VelkoraPickCamera::FromView(lumen);
    BenchStreetView(lumen, scene->doc.GetNPoints());
    benchmark::DoNotOptimize(lumen.RenderOffscreen(QSize(kWidth, kHeight)).constBits());
    const VelkoraPickCamera street = VelkoraPickCamera::FromView(lumen);
    GPoint3d mn, mx;
    scene->doc.GetNPoints().GetNormalizedMinMax(mn, mx);

    double buildMs = 0;
    std::size_t bytes = 0, prims = 0;
    double pickSum = 0, pickMax = 0, cursorSum = 0, cursorMax = 0, pickCpuMax = 0, cursorCpuMax = 0;
    int hits = 0, near = 0, samples = 0;
    double streetSum = 0, streetMax = 0, streetCpuMax = 0;
    int streetHits = 0, streetSamples = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        // The picks below use this index, not map->pick, which serves only for the check above and
        // the element count. The time is added in milliseconds, so 2500 us count as 2.5.
        std::unique_ptr<VelkoraPickIndex> index =
            VelkoraPickIndex::Build(scene->doc.GetRDXElmDB(), map->param, map->tables.get(), map->count);
        buildMs += us(t0, Clock::now()) / 1000.0;
        bytes = index->MemoryBytes();
        prims = index->PrimitiveCount();

        // The fixed seed gives each iteration and each map the same pixels, so their figures can
        // be compared. Coordinates are fractional, from 0 up to 1279 across and 799 down.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> rx(0, kWidth - 1), ry(0, kHeight - 1);
        for (int i = 0; i < 1000; ++i) {
            const double x = rx(rng), y = ry(rng);
            // The CPU clock is read outside the wall clock, before a and after b, so the CPU span
            // of a pick also holds the wall clock reads. The reading cb ends the pick and starts
            // the cursor text.
            const double ca = cpuUs();
            const Clock::time_point a = Clock::now();
            const VelkoraPickHit hit = index->Pick(camera, x, y, 6.0);
            const Clock::time_point b = Clock::now();
            const double cb = cpuUs();
            // The smaller of the two z values is passed, whichever of the two corners holds it.
            const std::wstring text = map->CursorText(camera, x, y, std::min(mn.z, mx.z));
            const Clock::time_point c = Clock::now();
            const double cc = cpuUs();
            pickCpuMax = std::max(pickCpuMax, cb - ca);
            cursorCpuMax = std::max(cursorCpuMax, cc - cb);
            benchmark::DoNotOptimize(text.data());
            hits += hit ? 1 : 0;
            // Counts the texts that contain this character; find returns npos for the others.
            near += text.find(L"点") != std::wstring::npos ? 1 : 0;
            pickSum += us(a, b);
            pickMax = std::max(pickMax, us(a, b));
            cursorSum += us(b, c);
            cursorMax = std::max(cursorMax, us(b, c));
            ++samples;
        }
        // The same seed again, so the street picks fall on the same pixels as the picks above and
        // differ only in the camera.
        std::mt19937 streetRng(7);
        for (int i = 0; i < 1000; ++i) {
            const double x = rx(streetRng), y = ry(streetRng);
            const double ca = cpuUs();
            const Clock::time_point a = Clock::now();
            const VelkoraPickHit hit = index->Pick(street, x, y, 6.0);
            const Clock::time_point b = Clock::now();
            streetCpuMax = std::max(streetCpuMax, cpuUs() - ca);
            streetHits += hit ? 1 : 0;
            streetSum += us(a, b);
            streetMax = std::max(streetMax, us(a, b));
            ++streetSamples;
        }
    }
    // The build is averaged over iterations and the picks over samples, 1000 per camera and
    // iteration. Bytes and primitives are overwritten each time, so they describe the last index
    // built.
    const double n = static_cast<double>(state.iterations());
    state.counters["build_ms"] = buildMs / n;
    state.counters["pick_mean_us"] = pickSum / samples;
    state.counters["pick_max_us"] = pickMax;
    state.counters["cursor_mean_us"] = cursorSum / samples;
    state.counters["cursor_max_us"] = cursorMax;
    state.counters["pick_cpu_max_us"] = pickCpuMax;
    state.counters["cursor_cpu_max_us"] = cursorCpuMax;
    state.counters["index_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["primitives"] = static_cast<double>(prims);
    state.counters["elements"] = map->pick->ElementCount();
    // A share lies between 0 and 1: 250 hits in 1000 picks give 0.25.
    state.counters["hit_share"] = static_cast<double>(hits) / samples;
    state.counters["point_share"] = static_cast<double>(near) / samples;
    state.counters["street_pick_mean_us"] = streetSum / streetSamples;
    state.counters["street_pick_max_us"] = streetMax;
    state.counters["street_pick_cpu_max_us"] = streetCpuMax;
    state.counters["street_hit_share"] = static_cast<double>(streetHits) / streetSamples;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while QGuiApplication is constructed, so the variable must be
    // set before that. A value from the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const auto maps = BenchMaps("VELKORA_PICK_MAPS");
    if (maps.empty()) {
        std::fprintf(stderr, "pick: set VELKORA_PICK_MAPS=SCALE=FOLDER;... (scripts/bench.d/pick.sh does)\n");
        return 2;
    }
    for (const auto& [scale, folder] : maps) {
        const std::string name = "BM_Pick/scale:" + scale;
        // Each map becomes a benchmark of its own, registered before the run starts. One iteration
        // is enough, as it already makes 2000 picks.
        benchmark::RegisterBenchmark(name.c_str(), BM_Pick,
                                     QString::fromLocal8Bit(folder.c_str()).toStdWString())
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
