#include "VelkoraLoad.h"

#include "VistaDocItemVKV.h"

#include <Nimbus.h>
#include <Ortho.h>
#include <VKShape.h>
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
    for (int i = 0; i < n; ++i)
        tables[i] = std::move(*read.tables[static_cast<std::size_t>(i)].data);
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
    return VelkoraLoadFolderTask(doc, folder, version, m);
}
