#include "VelkoraLoad.h"

#include "VelkoraFollowUp.h"
#include "VelkoraMemory.h"
#include "VelkoraLoadedMap.h"
#include "VistaDocItemVKV.h"

#include <Figura.h>
#include <Nimbus.h>
#include <Ortho.h>
#include <VKShape.h>
#include <VelkoraBuild.h>
#include <VelkoraReaper.h>
#include <VelkoraThreads.h>
#include <VelkoraQuery.h>
#include <VelkoraRoad.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

const wchar_t kOutOfMemory[] = L"not enough memory for ";

VelkoraDiagnostic outOfMemory(const std::wstring& file)
{
    VelkoraDiagnostic d;
    d.Severity = VelkoraSeverity::Error;
    d.FileName = file;
    d.Reason = kOutOfMemory + file;
    d.Code = VelkoraDiagnosticCode::OutOfMemory;
    return d;
}

} // namespace

namespace {

bool fillPointStore(VistaDocItemVKV& doc, const VelkoraFileData& data, VelkoraLoadMonitor& monitor);

bool loadPoints(VistaDocItemVKV& doc, const std::wstring& path, VelkoraLoadMonitor& monitor)
{
    VelkoraWaitFreed();
    monitor.EnableCancel(true);
    monitor.SetTitle(L"Point.csv読込");
    monitor.SetRange(0, 10);
    monitor.SetPos(0);
    monitor.SetMsg(L"空間領域計算中...");

    doc.DropPointTable();
    VelkoraFileRead reader;
    auto data = std::make_unique<VelkoraFileData>();
    const std::filesystem::path file(VelkoraToUtf8(path));
    VelkoraMarkLoadStart();
    VelkoraMemoryStage("start");
    const int result = reader.ReadFile(file, 1, data.get(), file.parent_path(), monitor.CancelFlag());
    VelkoraMemoryStage("point read");
    doc.LoadDiagnostics() = data->Diagnostics();
    const bool stored = fillPointStore(doc, *data, monitor);
    VelkoraMemoryStage("point store");
    if (stored) {
        // The folder task takes the records instead of reading point.csv again.
        doc.KeepPointTable(file, result, std::move(data));
        return true;
    }
    // Cancelled: the records read go behind the task's end.
    VelkoraFreeLater([held = std::shared_ptr<VelkoraFileData>(std::move(data))]() mutable { held.reset(); });
    return false;
}

// The map positions (Bx, Ly, H) of a point table's point records, in table order, and their
// extent, gathered on every core (the records lie all over the heap: one thread waits on memory
// most of the time). Each thread writes its own range of the result; a range holding records
// that are no points is closed up afterwards. False on cancel.
bool gatherPoints(const VelkoraFileData& data, std::vector<GPoint3d>& out, GArea3d& extent,
                  const std::atomic<bool>* cancel)
{
    const int n = data.Count();
    const int threads =
        std::max(1, std::min<int>(static_cast<int>(std::thread::hardware_concurrency()), n / 65536 + 1));
    out.assign(static_cast<std::size_t>(n), GPoint3d());
    std::vector<int> kept(static_cast<std::size_t>(threads), 0);
    std::vector<GArea3d> extents(static_cast<std::size_t>(threads));
    std::atomic<bool> stopped{false};
    auto from = [&](int t) { return static_cast<int>(static_cast<long long>(n) * t / threads); };
    auto gather = [&](int t) {
        const int begin = from(t), end = from(t + 1);
        int at = begin;
        GArea3d& box = extents[static_cast<std::size_t>(t)];
        for (int j = begin; j < end; ++j) {
            if (((j - begin) & 4095) == 0 && ((cancel && cancel->load()) || stopped.load())) {
                stopped = true;
                return;
            }
            const VKBaseObj* obj = data.Get(j);
            const VKPointObj* p = obj && typeid(*obj) == typeid(VKPointObj)
                                      ? static_cast<const VKPointObj*>(obj)
                                      : dynamic_cast<const VKPointObj*>(obj);
            if (!p)
                continue;
            const GPoint3d q(p->Bx(), p->Ly(), p->H());
            if (at == begin)
                box.p0 = box.p1 = q;
            else
                box.Expand(q.x, q.y, q.z);
            out[static_cast<std::size_t>(at++)] = q;
        }
        kept[static_cast<std::size_t>(t)] = at - begin;
    };
    VelkoraForEachOnThreads(static_cast<std::size_t>(threads), threads,
                            [&](std::size_t t) { gather(static_cast<int>(t)); });
    if (stopped)
        return false;
    std::size_t total = 0;
    bool any = false;
    for (int t = 0; t < threads; ++t) {
        const std::size_t k = static_cast<std::size_t>(kept[static_cast<std::size_t>(t)]);
        const std::size_t begin = static_cast<std::size_t>(from(t));
        if (total != begin)
            std::copy(out.begin() + static_cast<std::ptrdiff_t>(begin),
                      out.begin() + static_cast<std::ptrdiff_t>(begin + k),
                      out.begin() + static_cast<std::ptrdiff_t>(total));
        total += k;
        if (k == 0)
            continue;
        const GArea3d& box = extents[static_cast<std::size_t>(t)];
        if (!any) {
            extent = box;
            any = true;
        } else {
            extent.Expand(box.p0.x, box.p0.y, box.p0.z);
            extent.Expand(box.p1.x, box.p1.y, box.p1.z);
        }
    }
    out.resize(total);
    return true;
}

// The point store from a read point table, normalized, x and y exchanged. False on cancel.
bool fillPointStore(VistaDocItemVKV& doc, const VelkoraFileData& data, VelkoraLoadMonitor& monitor)
{
    std::vector<GPoint3d> points;
    GArea3d extent;
    if (!gatherPoints(data, points, extent, monitor.CancelFlag()))
        return false;
    // A step for each half of the records.
    const int n = data.Count();
    const int step = n / 2;
    int next = step;
    int pos = 0;
    for (int j = 0; j < n; ++j) {
        if (j >= next) {
            ++pos;
            monitor.SetPos(pos);
            next += step;
        }
    }
    if (monitor.IsCancel())
        return false;

    NormalizedPointArray& store = doc.GetNPoints();
    if (points.empty()) {
        store.SetPoints(std::move(points), 255, 255, 255, true, nullptr, nullptr);
    } else {
        extent.Correct();
        store.SetPoints(std::move(points), 255, 255, 255, true, &extent.p0, &extent.p1);
    }
    store.ChangeAxis();
    monitor.SetPos(9);
    return !monitor.IsCancel();
}

// A cancelled load's tables are freed behind its end.
void freeLater(std::shared_ptr<VelkoraFileData[]> tables)
{
    VelkoraFreeLater([held = std::move(tables)]() mutable { held.reset(); });
}

} // namespace

bool VelkoraLoadPointTask(VistaDocItemVKV& doc, const std::wstring& path, VelkoraLoadMonitor& monitor)
{
    std::unique_lock<std::shared_mutex> lock(doc.DataMutex());
    const VelkoraGrowScope growing;
    try {
        if (loadPoints(doc, path, monitor))
            return true;
    } catch (const std::bad_alloc&) {
        doc.LoadDiagnostics().push_back(outOfMemory(std::filesystem::path(path).filename().wstring()));
    }
    doc.GetNPoints().RemoveAll();
    return false;
}

namespace {

// With keep, the read tables stay with the map (VistaDocItemVKV::LoadedMap) for the questions
// asked of single records; else the build frees them as it goes.
// Without extraRows the hidden rows of every area and line ("エリア", "ライン") are left out.
bool buildFromRead(VistaDocItemVKV& doc, VelkoraReadResult& read, VelkoraLoadMonitor& monitor, bool parallel,
                   bool keep, bool extraRows = true);

bool loadFolder(VistaDocItemVKV& doc, const std::wstring& folder, VelkoraFormatVersion version,
                VelkoraLoadMonitor& monitor, bool parallel, bool keep)
{
    // What a cancelled load left to be freed is back before this one takes its own.
    VelkoraWaitFreed();
    monitor.EnableCancel(true);
    monitor.SetTitle(L"データ読込");
    monitor.SetRange(0, VelkoraFolderProgressEnd);
    monitor.SetPos(0);
    monitor.SetMsg(L"Velkoraデータ読み込み中...");

    VelkoraReadOptions options;
    options.threads = parallel ? 0 : 1;
    options.cancel = monitor.CancelFlag();
    options.freeLater = [](std::function<void()> free) { VelkoraFreeLater(std::move(free)); };
    // point.csv as the point task read it, if it did.
    options.readBefore = [&doc](const std::filesystem::path& path, int fileTypeId, int& result) {
        return fileTypeId == 1 ? doc.TakePointTable(path, result) : nullptr;
    };
    int shownRead = 0;
    options.progress = [&](int done, int listed) {
        const int pos = listed > 0 ? done * (VelkoraFolderProgressBuild - 1) / listed : 0;
        if (pos != shownRead) {
            shownRead = pos;
            monitor.SetPos(pos);
        }
    };
    // A monitor without a flag is watched, so that the reader stops soon after a cancel.
    std::atomic<bool> cancel{false}, reading{true};
    std::thread watch;
    if (!options.cancel) {
        options.cancel = &cancel;
        watch = std::thread([&] {
            while (reading && !monitor.IsCancel())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            cancel = monitor.IsCancel();
        });
    }
    VelkoraReadResult read =
        VelkoraReadFolder(std::filesystem::path(VelkoraToUtf8(folder)), version, options);
    reading = false;
    if (watch.joinable())
        watch.join();
    // Not taken (another folder, or no point table listed): it goes.
    doc.DropPointTable();
    VelkoraMemoryStage("read");
    // A load that keeps nothing for the panes has no data list to show the hidden rows in.
    return buildFromRead(doc, read, monitor, parallel, keep, keep);
}

// The element tree of a read folder: its tables' elements, colours and arrow heads.
bool buildFromRead(VistaDocItemVKV& doc, VelkoraReadResult& read, VelkoraLoadMonitor& monitor, bool parallel,
                   bool keep, bool extraRows)
{
    // The point task told what it found in point.csv already.
    std::vector<VelkoraDiagnostic>& diagnostics = doc.LoadDiagnostics();
    const std::vector<VelkoraDiagnostic> told = diagnostics;
    for (const VelkoraDiagnostic& d : read.diagnostics) {
        const bool again = std::any_of(told.begin(), told.end(), [&](const VelkoraDiagnostic& t) {
            return t.FileName == d.FileName && t.Line == d.Line && t.Column == d.Column &&
                   t.Reason == d.Reason;
        });
        if (!again)
            diagnostics.push_back(d);
    }
    doc.LoadRecordCount() = read.RecordCount();
    const int n = static_cast<int>(read.tables.size());
    std::shared_ptr<VelkoraFileData[]> tables(new VelkoraFileData[static_cast<std::size_t>(std::max(n, 1))]);
    auto kept = std::make_shared<VelkoraLoadedMap>();
    kept->version = read.layout;
    if (!read.tables.empty())
        kept->folder = read.tables.front().path.parent_path().wstring();
    kept->count = n;
    kept->diagnostics = read.diagnostics;
    for (int i = 0; i < n; ++i) {
        VelkoraReadTable& t = read.tables[static_cast<std::size_t>(i)];
        kept->listing.push_back({t.fileName, t.path, t.fileTypeId, t.result});
        tables[i] = std::move(*t.data);
    }
    read.tables.clear();

    if (monitor.IsCancel()) {
        freeLater(std::move(tables));
        doc.RemoveVelkora();
        return false;
    }

    monitor.SetPos(VelkoraFolderProgressBuild);
    monitor.SetMsg(L"Velkoraデータ構成中...");
    VelkoraBuildOptions building;
    building.threads = parallel ? 0 : 1;
    building.cancel = monitor.CancelFlag();
    building.releaseTables = !keep;
    building.extraRows = extraRows;
    if (keep)
        building.tablesOwner = tables;
    int shown = VelkoraFolderProgressBuild;
    building.progress = [&](long long done, long long total) {
        const int span = VelkoraFolderProgressColour - VelkoraFolderProgressBuild - 1;
        const int pos =
            VelkoraFolderProgressBuild + (total > 0 ? static_cast<int>(done * span / total) : span);
        if (pos != shown) {
            shown = pos;
            monitor.SetPos(pos);
        }
    };
    VelkoraBuildStatus status;
    const bool ok = doc.AddVelkoraData(tables.get(), n, building, &status);
    VelkoraMemoryStage("build");
    if (status.cancelled)
        freeLater(std::move(tables));
    if (keep && ok && !status.cancelled) {
        doc.MakeChangeParam(&kept->param);
        kept->tables = std::move(tables);
        doc.SetLoadedMap(std::move(kept));
    }
    tables.reset();
    if (status.outOfMemory)
        diagnostics.push_back(outOfMemory(status.outOfMemoryFile));

    if (ok && !monitor.IsCancel()) {
        monitor.SetPos(VelkoraFolderProgressColour);
        monitor.SetMsg(L"Velkoraデータ色設定中...");
        const std::atomic<bool>* cancel = monitor.CancelFlag();
        doc.SetRDXDataColor(doc.GetLastFolder(), cancel);
        if (!monitor.IsCancel())
            doc.SetRDXArrowPoint(doc.GetAppConfig().RDQDataArrowSize(), cancel);
        if (!monitor.IsCancel()) {
            monitor.SetPos(VelkoraFolderProgressEnd);
            VelkoraMemoryStage("colour");
            return true;
        }
    }
    // Failed, or cancelled once the map stood: the elements and the kept tables go behind the
    // task's end, without keeping the dialog up.
    doc.RemoveVelkora();
    return false;
}

} // namespace

namespace {

bool loadFolderLocked(VistaDocItemVKV& doc, const std::wstring& folder, VelkoraFormatVersion version,
                      VelkoraLoadMonitor& monitor, bool parallel, bool keep)
{
    std::unique_lock<std::shared_mutex> lock(doc.DataMutex());
    const VelkoraGrowScope growing;
    try {
        return loadFolder(doc, folder, version, monitor, parallel, keep);
    } catch (const std::bad_alloc&) {
        // Out of memory outside the element build (which tells its table itself).
        doc.RemoveVelkora();
        const std::filesystem::path name = std::filesystem::path(folder).filename();
        doc.LoadDiagnostics().push_back(outOfMemory(name.empty() ? folder : name.wstring()));
        return false;
    }
}

} // namespace

bool VelkoraLoadFolderTask(VistaDocItemVKV& doc, const std::wstring& folder, VelkoraFormatVersion version,
                           VelkoraLoadMonitor& monitor, bool parallel)
{
    return loadFolderLocked(doc, folder, version, monitor, parallel, true);
}

bool VelkoraLoadRead(VistaDocItemVKV& doc, VelkoraReadResult& read, VelkoraLoadMonitor* monitor)
{
    VelkoraLoadMonitor none;
    VelkoraLoadMonitor& m = monitor ? *monitor : none;
    doc.RemoveAll();
    std::unique_lock<std::shared_mutex> lock(doc.DataMutex());
    const VelkoraGrowScope growing;
    try {
        VelkoraWaitFreed();
        doc.LoadDiagnostics().clear();
        const VelkoraFileData* points = nullptr;
        for (const VelkoraReadTable& t : read.tables) {
            if (t.fileTypeId == 1 && t.data) {
                points = t.data.get();
                break;
            }
        }
        if (!points || !fillPointStore(doc, *points, m) || doc.GetNPoints().GetPointCount() <= 0) {
            doc.GetNPoints().RemoveAll();
            return false;
        }
        m.SetTitle(L"データ読込");
        m.SetRange(0, VelkoraFolderProgressEnd);
        const bool ok = buildFromRead(doc, read, m, true, false);
        lock.unlock();
        VelkoraReleaseFreeMemory();
        return ok;
    } catch (const std::bad_alloc&) {
        doc.GetNPoints().RemoveAll();
        doc.RemoveVelkora();
        doc.LoadDiagnostics().push_back(outOfMemory(L"point.csv"));
        return false;
    }
}

bool VelkoraLoadInspectTask(VistaDocItemVKV& doc, VelkoraLoadMonitor& monitor)
{
    std::shared_ptr<VelkoraLoadedMap> map;
    std::unique_ptr<VelkoraPickIndex> pick;
    monitor.EnableCancel(true);
    monitor.SetTitle(L"データ検査");
    monitor.SetRange(0, 2);
    monitor.SetPos(0);
    monitor.SetMsg(L"選択用索引作成中...");
    std::unique_ptr<VelkoraRefGraph> graph;
    VelkoraCheckResult check;
    // A cancelled inspection lets go at once: what it made is freed behind it.
    auto dropped = [&] {
        if (pick || graph) {
            std::shared_ptr<VelkoraPickIndex> p(std::move(pick));
            std::shared_ptr<VelkoraRefGraph> g(std::move(graph));
            VelkoraFreeLater([p, g]() mutable {
                p.reset();
                g.reset();
            });
        }
        return false;
    };
    {
        // Reading only: the view may draw the map meanwhile.
        std::shared_lock<std::shared_mutex> lock(doc.DataMutex(), std::defer_lock);
        while (!lock.try_lock()) {
            if (monitor.IsCancel())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        map = doc.LoadedMap();
        if (!map)
            return false;
        const auto cancelled = [&monitor] { return monitor.IsCancel(); };
        pick = VelkoraPickIndex::Build(doc.GetRDXElmDB(), map->param, map->tables.get(), map->count, 0,
                                       cancelled);
        if (!pick || monitor.IsCancel())
            return dropped();
        VelkoraMemoryStage("pick");
        monitor.SetPos(1);
        monitor.SetMsg(L"地図検査中...");
        graph = std::make_unique<VelkoraRefGraph>(map->QueryMap(), 0, true, cancelled);
        if (graph->Cancelled() || monitor.IsCancel())
            return dropped();
        VelkoraMemoryStage("graph");
        check = VelkoraCheckMap(*graph, 0, cancelled);
        if (check.Cancelled)
            return dropped();
        VelkoraMemoryStage("check");
    }
    if (monitor.IsCancel())
        return dropped();
    {
        std::unique_lock<std::shared_mutex> lock(doc.DataMutex(), std::defer_lock);
        while (!lock.try_lock()) {
            if (monitor.IsCancel())
                return dropped();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (doc.LoadedMap() == map) {
            map->pick = std::move(pick);
            map->graph = std::move(graph);
            map->check = std::move(check);
            map->checked = true;
        }
    }
    dropped(); // what the map it was made for, now gone, did not take
    // What building them used on the way goes back to the system.
    VelkoraReleaseFreeMemory();
    monitor.SetPos(2);
    return true;
}

bool VelkoraLoadMap(VistaDocItemVKV& doc, const std::wstring& folder, VelkoraFormatVersion version,
                    VelkoraLoadMonitor* monitor, bool keep)
{
    VelkoraLoadMonitor none;
    VelkoraLoadMonitor& m = monitor ? *monitor : none;
    doc.RemoveAll();
    // The point table is read whatever it is (the reader refuses what is no regular file),
    // so that its diagnostics tell why a folder without points shows nothing.
    if (!VelkoraLoadPointTask(doc, folder + L"/point.csv", m))
        return false;
    if (doc.GetNPoints().GetPointCount() <= 0)
        return false;
    VelkoraMemoryStage("points");
    const bool ok = loadFolderLocked(doc, folder, version, m, true, keep);
    VelkoraReleaseFreeMemory();
    VelkoraMemoryStage("loaded");
    if (ok && keep)
        doc.FollowUp().Arm(folder, static_cast<short>(version));
    return ok;
}

const VelkoraDiagnostic* VelkoraFindOutOfMemory(const std::vector<VelkoraDiagnostic>& diagnostics)
{
    for (const VelkoraDiagnostic& d : diagnostics) {
        if (d.Code == VelkoraDiagnosticCode::OutOfMemory)
            return &d;
    }
    return nullptr;
}
