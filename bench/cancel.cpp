// Cancel latency of a load: how long after a cancel request the load lets go, at moments spread
// over the whole load of one map folder (VELKORA_CANCEL_MAP).
//
// The document loads as the viewer loads it: the point task, then the folder task, each run on a
// worker thread of its own by the document's task runner (the viewer's wait dialog closes when
// that worker says it is done), then the follow-up inspection (picking index, reference graph,
// map checks), which a new load or closing the map stops and waits for. A load without
// cancel times the stages; then each run cancels at one moment and reports the time from the
// request to the worker's end and to the load call's return on the caller's thread (for the
// inspection: until the stop-and-wait returns), by the stage the load was in when the request came.
//
// VELKORA_CANCEL_MOMENTS: moments per stage (default 4). VELKORA_CANCEL_STAGES: the stages to
// cancel in (names as printed, comma-separated; default all). VELKORA_CANCEL_VERBOSE=1 prints
// every run.

#include "BenchSupport.h"

#include <Figura.h>
#include <VelkoraFollowUp.h>
#include <VelkoraLoad.h>
#include <VelkoraLoadedMap.h>
#include <VelkoraReaper.h>
#include <VistaDocItemVKV.h>
#include <VistaVKV.h>

#include <QGuiApplication>
#include <QObject>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Stages in load order.
enum Stage : int
{
    Idle,
    Point,
    Read,
    Post, // the reader's tables finish, the load takes them over
    BuildEarly,
    BuildMiddle,
    BuildLate,
    Colour,
    Index,
    Check, // reference graph and map checks
    StageCount
};

const char* const kStageNames[StageCount] = {"idle",        "point",        "read",       "post-read",
                                             "build-early", "build-middle", "build-late", "colour",
                                             "index",       "graph+check"};

// The stage a task's title and position tell.
class StageMonitor : public VelkoraLoadMonitor
{
public:
    explicit StageMonitor(const std::atomic<bool>& cancel, std::atomic<int>& stage)
        : m_cancel(cancel), m_stage(stage)
    {}
    void SetTitle(const std::wstring& title) override
    {
        m_folder = title != L"Point.csv読込";
        m_stage = m_folder ? Read : Point;
    }
    void SetPos(int pos) override
    {
        if (!m_folder)
            return;
        const int span = VelkoraFolderProgressColour - VelkoraFolderProgressBuild;
        if (pos <= 0)
            m_stage = Read;
        else if (pos < VelkoraFolderProgressBuild)
            m_stage = Post;
        else if (pos < VelkoraFolderProgressBuild + span / 3)
            m_stage = BuildEarly;
        else if (pos < VelkoraFolderProgressBuild + 2 * span / 3)
            m_stage = BuildMiddle;
        else if (pos < VelkoraFolderProgressColour)
            m_stage = BuildLate;
        else
            m_stage = Colour;
    }
    bool IsCancel() const override { return m_cancel.load(); }
    const std::atomic<bool>* CancelFlag() const override { return &m_cancel; }

private:
    const std::atomic<bool>& m_cancel;
    std::atomic<int>& m_stage;
    bool m_folder = false;
};

// One document loading as the viewer loads it, with a cancel request that another thread may
// make at any moment.
class Load
{
public:
    Load()
    {
        m_doc.Init(&VistaVKV::Instance(), &m_token);
        m_doc.SetTaskRunner([this](VelkoraLoadTask& task) { return runTask(task); });
        m_doc.SetInspectHook([this](int stage) {
            if (stage == VelkoraInspectIndex)
                m_stage = Index;
            else if (stage == VelkoraInspectCheck)
                m_stage = Check;
        });
    }
    ~Load() { m_doc.RemoveAll(); }

    struct Result
    {
        int stage = Idle;      // where the cancel found the load (Idle: not cancelled)
        double latencyMs = 0;  // from the request to the worker's end
        double returnedMs = 0; // from the request to the load call's return on the caller's thread
        bool loaded = false;   // the whole load ran to its end
        bool clean = true;     // a cancelled load left no element, no kept map and no index
    };

    // Loads the folder; with a stage other than Idle a cancel is asked for `afterMs` after the
    // load entered that stage. `marks` (when given) gets the start of every stage, in ms from
    // the start of the load.
    Result Run(const std::wstring& folder, int cancelStage, double afterMs,
               std::array<double, StageCount>* marks)
    {
        m_doc.RemoveAll();
        VelkoraWaitFreed();
        m_cancel = false;
        m_stage = Idle;
        m_lateOk = false;
        Result result;
        const Clock::time_point t0 = Clock::now();
        std::atomic<bool> ended{false};
        std::thread canceller;
        if (cancelStage != Idle)
            canceller = std::thread([&] {
                while (m_stage.load() < cancelStage && !ended)
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                const Clock::time_point at =
                    Clock::now() + std::chrono::microseconds(static_cast<long long>(afterMs * 1000));
                while (Clock::now() < at && !ended)
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                if (!ended)
                    result = cancelNow();
            });
        std::thread marker;
        if (marks) {
            marks->fill(-1);
            marker = std::thread([&] {
                while (!ended) {
                    const int s = m_stage.load();
                    if ((*marks)[static_cast<size_t>(s)] < 0)
                        (*marks)[static_cast<size_t>(s)] = msBetween(t0, Clock::now());
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
            });
        }
        bool ok = m_doc.LoadFilePoint(folder + L"/point.csv") && !m_cancel;
        if (ok) {
            m_doc.LoadVelkoraFolder(folder, VelkoraFormatDetect);
            ok = !m_cancel && m_doc.LoadedMap() != nullptr;
        }
        const Clock::time_point returned = Clock::now();
        if (ok) {
            // What the first picture of the map does.
            m_doc.FollowUp().OnPictureDrawn();
            while (m_doc.FollowUp().IsPending())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::shared_ptr<VelkoraLoadedMap> map = m_doc.LoadedMap();
            result.loaded = map && map->checked && !m_cancel;
        }
        m_lastMs = msBetween(t0, Clock::now());
        ended = true;
        if (canceller.joinable())
            canceller.join();
        if (marker.joinable())
            marker.join();
        if (result.stage != Idle)
            result.returnedMs = result.stage < Index ? msBetween(m_asked, returned) : result.latencyMs;
        std::shared_ptr<VelkoraLoadedMap> map = m_doc.LoadedMap();
        if (result.stage != Idle && result.stage < Index) {
            // A stage that ended OK although asked to cancel (the request came too late) keeps
            // its map; else nothing stays.
            result.clean = m_lateOk || (!m_doc.GetRDXElmDB().TopShape() && !map);
        } else if (result.stage >= Index) {
            // The inspection keeps all it made or nothing.
            result.clean = map && map->checked == (map->pick != nullptr);
        }
        return result;
    }

    // How long the last load took, from its start to its end (or to the end of its cancel).
    double LastMs() const { return m_lastMs; }

private:
    bool runTask(VelkoraLoadTask& task)
    {
        // The worker of a wait dialog: the dialog ends when the worker says it is done.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_running = true;
        m_done = false;
        bool ok = false;
        std::thread worker([&] {
            StageMonitor monitor(m_cancel, m_stage);
            const bool result = task.Loop(monitor);
            std::lock_guard<std::mutex> end(m_mutex);
            ok = result;
            m_lateOk = m_lateOk || (result && m_cancel);
            m_ended = Clock::now();
            m_done = true;
            m_wake.notify_all();
        });
        m_wake.wait(lock, [this] { return m_done; });
        m_running = false;
        lock.unlock();
        worker.join();
        return ok;
    }

    Result cancelNow()
    {
        Result r;
        std::unique_lock<std::mutex> lock(m_mutex);
        const int stage = m_stage.load();
        if (stage == Index || stage == Check) {
            lock.unlock();
            // A new load or closing the map: the inspection stops, and the caller waits for it.
            m_cancel = true;
            const Clock::time_point asked = Clock::now();
            m_doc.FollowUp().CancelAndWait();
            r.stage = stage;
            r.latencyMs = msBetween(asked, Clock::now());
            return r;
        }
        if (!m_running || m_done)
            return r; // between two stages: nothing to cancel
        const Clock::time_point asked = Clock::now();
        m_asked = asked;
        m_cancel = true;
        m_wake.wait(lock, [this] { return m_done; });
        r.stage = stage;
        r.latencyMs = msBetween(asked, m_ended);
        return r;
    }

    QObject m_token;
    VistaDocItemVKV m_doc;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_stage{Idle};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_running = false;
    bool m_done = false;
    bool m_lateOk = false;
    double m_lastMs = 0;
    Clock::time_point m_asked;
    Clock::time_point m_ended;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const char* folderEnv = std::getenv("VELKORA_CANCEL_MAP");
    if (!folderEnv) {
        std::fprintf(stderr, "cancel: set VELKORA_CANCEL_MAP to a map folder\n");
        return 2;
    }
    const std::wstring folder = QString::fromLocal8Bit(folderEnv).toStdWString();
    const int perStage = std::max(
        1, std::atoi(std::getenv("VELKORA_CANCEL_MOMENTS") ? std::getenv("VELKORA_CANCEL_MOMENTS") : "4"));
    const bool verbose = std::getenv("VELKORA_CANCEL_VERBOSE") != nullptr;
    const char* only = std::getenv("VELKORA_CANCEL_STAGES");

    Load load;
    std::array<double, StageCount> marks{};
    // The first load warms the page cache and the heap; the second one is timed.
    Load::Result whole = load.Run(folder, Idle, 0, nullptr);
    if (whole.loaded)
        whole = load.Run(folder, Idle, 0, &marks);
    const double total = load.LastMs();
    if (!whole.loaded) {
        std::fprintf(stderr, "cancel: the map did not load\n");
        return 1;
    }
    std::printf("load %.0f ms:", total);
    for (int s = Point; s < StageCount; ++s)
        std::printf(" %s %.0f", kStageNames[s], marks[static_cast<size_t>(s)]);
    std::printf("\n");

    // Moments spread over each stage's span in the timed load.
    std::vector<std::pair<int, double>> moments; // stage, ms after its start
    for (int s = Point; s < StageCount; ++s) {
        const double begin = marks[static_cast<size_t>(s)];
        if (begin < 0)
            continue;
        double end = total;
        for (int n = s + 1; n < StageCount; ++n)
            if (marks[static_cast<size_t>(n)] >= 0) {
                end = marks[static_cast<size_t>(n)];
                break;
            }
        if (only && !std::strstr(only, kStageNames[s]))
            continue;
        for (int k = 0; k < perStage; ++k)
            moments.emplace_back(s, (end - begin) * (k + 0.5) / perStage);
    }

    std::map<int, std::vector<double>> byStage, backByStage;
    int unclean = 0;
    for (const auto& [stage, after] : moments) {
        const Load::Result r = load.Run(folder, stage, after, nullptr);
        if (r.stage == Idle)
            continue;
        byStage[r.stage].push_back(r.latencyMs);
        backByStage[r.stage].push_back(r.returnedMs);
        if (!r.clean)
            ++unclean;
        if (verbose)
            std::printf("run %s + %.0f ms: cancelled in %s, %.1f ms, returned %.1f ms%s\n",
                        kStageNames[stage], after, kStageNames[r.stage], r.latencyMs, r.returnedMs,
                        r.clean ? "" : " (left something behind)");
    }

    // "worker": until the stage's worker ended (the wait dialog then closes); "returned": until
    // the load call came back on the caller's thread (what the window waits for).
    std::printf("%-13s %5s %14s %11s %16s %13s\n", "stage", "runs", "worker med ms", "worker max",
                "returned med ms", "returned max");
    std::vector<double> all, allBack;
    auto row = [](const char* name, const std::vector<double>& a, const std::vector<double>& b) {
        std::printf("%-13s %5zu %14.1f %11.1f %16.1f %13.1f\n", name, a.size(), median(a),
                    *std::max_element(a.begin(), a.end()), median(b), *std::max_element(b.begin(), b.end()));
    };
    for (const auto& [stage, list] : byStage) {
        row(kStageNames[stage], list, backByStage[stage]);
        all.insert(all.end(), list.begin(), list.end());
        allBack.insert(allBack.end(), backByStage[stage].begin(), backByStage[stage].end());
    }
    if (!all.empty())
        row("all", all, allBack);
    if (unclean > 0)
        std::printf("%d cancelled runs left something behind\n", unclean);
    std::printf("peak %.0f MiB\n", BenchPeakRssMiB());
    return 0;
}
