// The viewer in-process on one map folder (VELKORA_GUI_MAP), under a display:
//   first  from the folder on the command line to the first picture of the map and one more
//          repaint of it (counter shown_ms: to the first picture alone, when the viewer drew
//          it from its batches before the window was exposed; folder_ms: the same from the
//          moment the load began reading the folder, without the start of the program)
//   wheel  twenty wheel steps towards the middle of the view, each with its repaint
//   drag   twenty drag frames (left-button pan), each with its repaint
// from the whole map seen from the south, and again from street level (200 m across)
// with the peak memory of the process. Settings go to a temporary folder.

#include <VelkoraMemory.h>
#include "BenchSupport.h"
#include "BenchView.h"
#include "CMainFrame.h"
#include "CVelkoraViewerApp.h"
#include "ViewerOptions.h"

#include <Lumen.h>
#include <LumenBatch.h>
#include <Manager.h>
#include <Nimbus.h>
#include <VistaDocItemVKV.h>
#include <VistaViewItemVKV.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::unique_ptr<CVelkoraViewerApp> g_app;
double g_firstSeconds = 0.0;
double g_shownSeconds = 0.0;
double g_folderSeconds = 0.0;

Lumen& lumen() { return g_app->GetMainFrame()->GetManager().GetViewItem()->GetGLView(); }

// Renders the view now, as a paint of its window does.
void repaint()
{
    lumen().PaneWnd()->repaint();
    QApplication::processEvents();
}

bool startViewer()
{
    if (g_app)
        return true;
    const char* folder = std::getenv("VELKORA_GUI_MAP");
    if (!folder)
        return false;
    ViewerOptions options;
    options.folder = QString::fromLocal8Bit(folder).toStdWString();
    options.version = VelkoraFormatDetect;
    const Clock::time_point t0 = Clock::now();
    VelkoraMemoryStage("begin");
    g_app = std::make_unique<CVelkoraViewerApp>();
    if (!g_app->InitInstance(options) || !QTest::qWaitForWindowExposed(g_app->GetMainFrame()))
        return false;
    // The map is on screen when the view's last frame drew its kinds at the view's size.
    const QWidget* pane = lumen().PaneWnd();
    const bool shown = LumenBatchCache::Of(&lumen()).LastFrame().kinds > 0 &&
                       lumen().LastRenderedImage().size() == pane->size();
    g_shownSeconds = seconds(t0);
    g_folderSeconds = VelkoraSecondsSinceLoadStart();
    VelkoraMemoryStage("shown");
    repaint();
    g_firstSeconds = seconds(t0);
    if (!shown) {
        g_shownSeconds = g_firstSeconds;
        g_folderSeconds = VelkoraSecondsSinceLoadStart();
    }
    return g_app->GetMainFrame()->GetManager().IsLoadData();
}

// The view the steps start from: the whole map from the south, or straight above the middle of
// the map, low enough that 200 m fill the width of the view (street level).
void startView(bool street)
{
    Lumen& gl = lumen();
    gl.SetHomePosition(2);
    if (street)
        BenchStreetView(gl, g_app->GetMainFrame()->GetManager().GetViewItem()->GetDocItemVKV()->GetNPoints());
    repaint();
}

void BM_First(benchmark::State& state)
{
    for (auto _ : state) {
        if (!startViewer()) {
            state.SkipWithError("the map could not be opened");
            return;
        }
        state.SetIterationTime(g_firstSeconds);
    }
    state.counters["shown_ms"] = g_shownSeconds * 1000.0;
    state.counters["folder_ms"] = g_folderSeconds * 1000.0;
    state.counters["peak_MB"] = BenchPeakRssMiB();
}

void BM_Wheel(benchmark::State& state, bool street)
{
    if (!startViewer()) {
        state.SkipWithError("the map could not be opened");
        return;
    }
    QWidget* pane = lumen().PaneWnd();
    for (auto _ : state) {
        startView(street);
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < 20; ++i) {
            const QPointF at(pane->width() / 2.0, pane->height() / 2.0);
            QWheelEvent wheel(at, pane->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(pane, &wheel);
            repaint();
        }
        state.SetIterationTime(seconds(t0) / 20.0);
    }
    state.counters["peak_MB"] = BenchPeakRssMiB();
}

void mouse(QWidget* pane, QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, at, pane->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(pane, &e);
}

void BM_Drag(benchmark::State& state, bool street)
{
    if (!startViewer()) {
        state.SkipWithError("the map could not be opened");
        return;
    }
    QWidget* pane = lumen().PaneWnd();
    for (auto _ : state) {
        startView(street);
        QPointF at(pane->width() / 2.0, pane->height() / 2.0);
        mouse(pane, QEvent::MouseButtonPress, at, Qt::LeftButton);
        at += QPointF(25, 0); // beyond the drag threshold: navigation starts
        mouse(pane, QEvent::MouseMove, at, Qt::LeftButton);
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < 20; ++i) {
            at += QPointF(8, 3);
            mouse(pane, QEvent::MouseMove, at, Qt::LeftButton);
            repaint();
        }
        state.SetIterationTime(seconds(t0) / 20.0);
        mouse(pane, QEvent::MouseButtonRelease, at, Qt::NoButton);
        QApplication::processEvents();
    }
    state.counters["peak_MB"] = BenchPeakRssMiB();
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--immediate") == 0) {
            LumenBatchCache::SetImmediate(true);
            for (int k = i; k + 1 < argc; ++k)
                argv[k] = argv[k + 1];
            --argc;
            break;
        }
    QApplication app(argc, argv);
    if (!std::getenv("VELKORA_GUI_MAP")) {
        std::fprintf(stderr, "gui: set VELKORA_GUI_MAP to a map folder\n");
        return 2;
    }
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    benchmark::RegisterBenchmark("first", BM_First)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    const struct
    {
        const char* name;
        void (*run)(benchmark::State&, bool);
        bool street;
    } steps[] = {
        {"wheel", BM_Wheel, false},
        {"drag", BM_Drag, false},
        {"street_wheel", BM_Wheel, true},
        {"street_drag", BM_Drag, true},
    };
    for (const auto& s : steps)
        benchmark::RegisterBenchmark(s.name, s.run, s.street)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2)
            ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_app.reset();
    return 0;
}
