#include "VelkoraLoad.h"

#include "VelkoraLoadedMap.h"
#include "VistaDocItemVKV.h"

#include <Nimbus.h>
#include <Ortho.h>
#include <VKShape.h>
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
#include <vector>

bool VelkoraLoadPointTask(VistaDocItemVKV& doc, const std::wstring& path, VelkoraLoadMonitor& monitor)
{
    std::unique_lock<std::shared_mutex> lock(doc.DataMutex());
    monitor.EnableCancel(true);
    monitor.SetTitle(L"Point.csv読込");
    monitor.SetRange(0, 10);
    monitor.SetPos(0);
    monitor.SetMsg(L"空間領域計算中...");

    VelkoraFileRead reader;
    VelkoraFileData data;
    const std::filesystem::path file(VelkoraToUtf8(path));
    reader.ReadFile(file, 1, &data, file.parent_path());
    doc.LoadDiagnostics() = data.Diagnostics();

    PointCloudPoints cloud;
    GArea3d extent;
    bool first = true;
    const int n = data.Count();
    const int step = n / 2;
    int next = step;
    int pos = 0;
    for (int j = 0; j < n; ++j) {
        if (const VKPointObj* p = dynamic_cast<const VKPointObj*>(data.Get(j))) {
            cloud.Add(PointWithRGB(p->Bx(), p->Ly(), p->H(), 255, 255, 255));
            if (first) {
                extent = GArea3d();
                extent.p0 = extent.p1 = GPoint3d(p->Bx(), p->Ly(), p->H());
                first = false;
            } else {
                extent.Expand(p->Bx(), p->Ly(), p->H());
            }
        }
        if (j >= next) {
            ++pos;
            monitor.SetPos(pos);
            next += step;
        }
    }
    if (monitor.IsCancel())
        return false;

    NormalizedPointArray& store = doc.GetNPoints();
    if (first) {
        store.SetPoints(cloud, true, nullptr, nullptr);
    } else {
        extent.Correct();
        store.SetPoints(cloud, true, &extent.p0, &extent.p1);
    }
    store.ChangeAxis();
    monitor.SetPos(9);
    return !monitor.IsCancel();
}

bool VelkoraLoadFolderTask(VistaDocItemVKV& doc, const std::wstring& folder, VelkoraFormatVersion version,
                           VelkoraLoadMonitor& monitor, bool parallel)
{
    std::unique_lock<std::shared_mutex> lock(doc.DataMutex());
    monitor.EnableCancel(true);
    monitor.SetTitle(L"データ読込");
    monitor.SetRange(0, 2);
    monitor.SetPos(0);
    monitor.SetMsg(L"Velkoraデータ読み込み中...");

    VelkoraReadOptions options;
    options.threads = parallel ? 0 : 1;
    options.cancel = monitor.CancelFlag();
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
    std::unique_ptr<VelkoraFileData[]> tables(new VelkoraFileData[static_cast<std::size_t>(std::max(n, 1))]);
    auto kept = std::make_shared<VelkoraLoadedMap>();
    kept->folder = folder;
    kept->version = read.layout;
    kept->count = n;
    kept->diagnostics = read.diagnostics;
    for (int i = 0; i < n; ++i) {
        VelkoraReadTable& t = read.tables[static_cast<std::size_t>(i)];
        kept->listing.push_back({t.fileName, t.path, t.fileTypeId, t.result});
        tables[i] = std::move(*t.data);
    }
    read.tables.clear();

    if (monitor.IsCancel()) {
        tables.reset();
        doc.RemoveVelkora();
        return false;
    }

    monitor.SetPos(1);
    monitor.SetMsg(L"Velkoraデータ構成中...");
    bool ok = false;
    try {
        ok = doc.AddVelkoraData(tables.get(), n);
    } catch (const std::bad_alloc&) {
        // A map too large for memory fails like any other build; the diagnostic says why.
        tables.reset();
        doc.RemoveVelkora();
        diagnostics.push_back(VelkoraDiagnostic{VelkoraSeverity::Error, L"", 0, 0,
                                                L"not enough memory for building the map",
                                                VelkoraDiagnosticCode::OutOfMemory});
    }
    if (ok) {
        // The tables stay for the questions asked of single records.
        doc.MakeChangeParam(&kept->param);
        kept->tables = std::move(tables);
        doc.SetLoadedMap(std::move(kept));
    }
    tables.reset();

    if (ok && !monitor.IsCancel()) {
        monitor.SetPos(2);
        monitor.SetMsg(L"Velkoraデータ色設定中...");
        doc.SetRDXDataColor(doc.GetLastFolder());
        doc.SetRDXArrowPoint(doc.GetAppConfig().RDQDataArrowSize());
        return true;
    }
    doc.RemoveVelkora();
    return false;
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
    {
        // Reading only: the view may draw the map meanwhile.
        std::shared_lock<std::shared_mutex> lock(doc.DataMutex());
        map = doc.LoadedMap();
        if (!map)
            return false;
        pick = VelkoraPickIndex::Build(doc.GetRDXElmDB(), map->param, map->tables.get(), map->count, 0,
                                       [&monitor] { return monitor.IsCancel(); });
        if (!pick || monitor.IsCancel())
            return false;
        monitor.SetPos(1);
        monitor.SetMsg(L"地図検査中...");
        graph = std::make_unique<VelkoraRefGraph>(map->QueryMap());
        if (monitor.IsCancel())
            return false;
        check = VelkoraCheckMap(*graph);
    }
    if (monitor.IsCancel())
        return false;
    {
        std::unique_lock<std::shared_mutex> lock(doc.DataMutex());
        if (doc.LoadedMap() == map) {
            map->pick = std::move(pick);
            map->graph = std::move(graph);
            map->check = std::move(check);
            map->checked = true;
        }
    }
    monitor.SetPos(2);
    return true;
}

bool VelkoraLoadMap(VistaDocItemVKV& doc, const std::wstring& folder, VelkoraFormatVersion version,
                    VelkoraLoadMonitor* monitor)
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
    if (!VelkoraLoadFolderTask(doc, folder, version, m))
        return false;
    VelkoraLoadInspectTask(doc, m);
    return true;
}
