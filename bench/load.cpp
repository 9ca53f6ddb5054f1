// Time from the load command to the first frame and peak memory of one load.
//
// Maps come from VELKORA_LOAD_MAPS = "SCALE=FOLDER;SCALE=FOLDER;..." (1.10 layout). Every map
// gets two benchmarks, one reading its tables one after the other and one reading them on
// several threads. Peak memory is the process's peak resident set, so run one benchmark per
// process (scripts/bench.d/load.sh does) for a figure that belongs to that benchmark alone.
// "reload" loads the map ten times in a row, each with the inspection that follows it in the
// viewer, and compares the resident memory after the tenth load with that after the first.

#include "BenchSupport.h"
#include <benchmark/benchmark.h>

#include <Figura.h>
#include <Lumen.h>
#include <Nimbus.h>
#include <VelkoraLoad.h>
#include <VelkoraMemory.h>
#include <VelkoraReaper.h>
#include <VistaDocItemVKV.h>
#include <VistaVKV.h>
#include <VistaViewItemVKV.h>

#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int countShapes(GLShape* shape)
{
    int n = 0;
    for (; shape; shape = shape->GetNextShape()) {
        ++n;
        if (auto* block = dynamic_cast<GLShapeBlock*>(shape))
            n += countShapes(block->TopShape());
    }
    return n;
}

// One document with an offscreen view, as the viewer holds them.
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
        ready = view.CreateOffscreen(QSize(800, 600));
        view.OnInitialUpdate(&token);
        GLColorTable& dst = doc.GetRDXElmDB().Property().ColorTable();
        const GLColorTable& src = VistaVKV::Instance().Property().ColorTable();
        dst.Clear();
        for (short i = 0; i < src.Count(); ++i)
            if (const GLColorInfo* c = src.Get(i))
                dst.Add(c->GetName(), c->Get(), c->GetAlpha());
    }
};

void BM_Load(benchmark::State& state, std::wstring folder, bool parallel)
{
    static Scene* scene = new Scene; // lives to the end of the process
    if (!scene->ready) {
        state.SkipWithError("no offscreen OpenGL view");
        return;
    }
    VelkoraLoadMonitor monitor;
    const std::wstring point = folder + L"/point.csv";
    int shapes = 0;
    using Clock = std::chrono::steady_clock;
    double pointMs = 0, folderMs = 0, frameMs = 0;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        scene->doc.RemoveAll();
        scene->view.RemoveAll();
        if (!VelkoraLoadPointTask(scene->doc, point, monitor)) {
            state.SkipWithError("point.csv did not load");
            return;
        }
        const Clock::time_point t1 = Clock::now();
        VelkoraLoadFolderTask(scene->doc, folder, VelkoraFormat110, monitor, parallel);
        const Clock::time_point t2 = Clock::now();
        Lumen& lumen = scene->view.GetGLView();
        lumen.SetHomePosition(2);
        lumen.Home();
        QImage frame = lumen.RenderOffscreen(QSize(800, 600));
        const Clock::time_point t3 = Clock::now();
        pointMs += ms(t0, t1);
        folderMs += ms(t1, t2);
        frameMs += ms(t2, t3);
        benchmark::DoNotOptimize(frame.constBits());
        if (frame.isNull()) {
            state.SkipWithError("no frame");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["point_ms"] = pointMs / n;
    state.counters["folder_ms"] = folderMs / n;
    state.counters["frame_ms"] = frameMs / n;
    shapes = countShapes(scene->doc.GetRDXElmDB().TopShape());
    state.counters["shapes"] = shapes;
    state.counters["points"] = scene->doc.GetNPoints().GetPointCount();
    state.counters["peak_rss_MiB"] = BenchPeakRssMiB();
}

void BM_Reload(benchmark::State& state, std::wstring folder)
{
    static Scene* scene = new Scene;
    if (!scene->ready) {
        state.SkipWithError("no offscreen OpenGL view");
        return;
    }
    VelkoraLoadMonitor monitor;
    const std::wstring point = folder + L"/point.csv";
    constexpr int kLoads = 10;
    const double mib = 1024.0 * 1024.0;
    double first = 0, last = 0;
    for (auto _ : state) {
        for (int k = 0; k < kLoads; ++k) {
            scene->doc.RemoveAll();
            scene->view.RemoveAll();
            if (!VelkoraLoadPointTask(scene->doc, point, monitor)) {
                state.SkipWithError("point.csv did not load");
                return;
            }
            VelkoraLoadFolderTask(scene->doc, folder, VelkoraFormat110, monitor, true);
            VelkoraLoadInspectTask(scene->doc, monitor);
            VelkoraWaitFreed(); // the map before this one is gone
            VelkoraReleaseFreeMemory();
            const double rss = static_cast<double>(VelkoraResidentBytes()) / mib;
            if (k == 0)
                first = rss;
            last = rss;
        }
    }
    state.counters["rss_first_MiB"] = first;
    state.counters["rss_tenth_MiB"] = last;
    state.counters["growth_pct"] = first > 0 ? (last / first - 1.0) * 100.0 : 0.0;
    state.counters["peak_rss_MiB"] = BenchPeakRssMiB();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const auto maps = BenchMaps("VELKORA_LOAD_MAPS");
    if (maps.empty()) {
        std::fprintf(stderr, "load: set VELKORA_LOAD_MAPS=SCALE=FOLDER;... (scripts/bench.d/load.sh does)\n");
        return 2;
    }
    for (const auto& [scale, folder] : maps) {
        for (bool parallel : {false, true}) {
            const std::string name = "BM_Load/scale:" + scale + (parallel ? "/parallel" : "/sequential");
            benchmark::RegisterBenchmark(name.c_str(), BM_Load,
                                         QString::fromLocal8Bit(folder.c_str()).toStdWString(), parallel)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(1.0);
        }
        const std::string name = "BM_Reload/scale:" + scale;
        benchmark::RegisterBenchmark(name.c_str(), BM_Reload,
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
