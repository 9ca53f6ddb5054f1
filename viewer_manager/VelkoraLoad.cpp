#include "VelkoraLoad.h"

#include "VelkoraMemory.h"
#include "VistaDocItemVKV.h"

#include <Nimbus.h>
#include <Ortho.h>
#include <VKShape.h>
#include <VelkoraBuild.h>
#include <VelkoraReaper.h>
#include <VelkoraRoad.h>

#include <algorithm>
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
    return d;
}

} // namespace

namespace {

bool loadPoints(VistaDocItemVKV& doc, const std::wstring& path, VelkoraLoadMonitor& monitor)
{
    VelkoraWaitFreed();
    monitor.EnableCancel(true);
    monitor.SetTitle(L"Point.csv読込");
    monitor.SetRange(0, 10);
    monitor.SetPos(0);
    monitor.SetMsg(L"空間領域計算中...");

    VelkoraFileRead reader;
    VelkoraFileData data;
    reader.ReadFile(path.c_str(), 1, &data);
    doc.LoadDiagnostics() = data.Diagnostics();

    PointCloudPoints cloud;
    GArea3d extent;
    bool first = true;
    const int n = data.Count();
    const int step = n / 2;
    int next = step;
    int pos = 0;
    const std::atomic<bool>* cancel = monitor.CancelFlag();
    for (int j = 0; j < n; ++j) {
        if ((j & 4095) == 0 && cancel && cancel->load())
            return false;
        const VKBaseObj* obj = data.Get(j);
        const VKPointObj* p = obj && typeid(*obj) == typeid(VKPointObj)
                                  ? static_cast<const VKPointObj*>(obj)
                                  : dynamic_cast<const VKPointObj*>(obj);
        if (p) {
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

// A cancelled load's tables are freed behind its end.
void freeLater(std::unique_ptr<VelkoraFileData[]> tables)
{
    std::shared_ptr<VelkoraFileData[]> held(tables.release());
    VelkoraFreeLater([held]() mutable { held.reset(); });
}

} // namespace

bool VelkoraLoadPointTask(VistaDocItemVKV& doc, const std::wstring& path, VelkoraLoadMonitor& monitor)
{
    std::unique_lock<std::shared_mutex> lock(doc.DataMutex());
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

bool loadFolder(VistaDocItemVKV& doc, const std::wstring& folder, short version, VelkoraLoadMonitor& monitor,
                bool parallel)
{
    // What a cancelled load left to be freed is back before this one takes its own.
    VelkoraWaitFreed();
    monitor.EnableCancel(true);
    monitor.SetTitle(L"データ読込");
    monitor.SetRange(0, VelkoraFolderProgressEnd);
    monitor.SetPos(0);
    monitor.SetMsg(L"Velkoraデータ読み込み中...");

    VelkoraFileRead reader;
    if (version == VelkoraFormat110)
        reader.SetSelectFolder(folder.c_str());
    else if (version == VelkoraFormat100)
        reader.SetSelectFolder100(folder.c_str());
    else if (version == VelkoraFormatNames)
        reader.SetSelectFolderByNames(folder.c_str());
    else {
        doc.RemoveVelkora();
        return false;
    }
    const int n = reader.GetCount();
    std::unique_ptr<VelkoraFileData[]> tables(new VelkoraFileData[static_cast<std::size_t>(std::max(n, 1))]);
    {
        std::vector<VelkoraFileData*> targets(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            targets[static_cast<std::size_t>(i)] = &tables[i];
        if (!parallel)
            reader.SetThreadCount(1);
        reader.ReadAll(targets.data(), n, parallel ? 0 : 1);
    }
    std::vector<VelkoraDiagnostic>& diagnostics = doc.LoadDiagnostics();
    diagnostics.insert(diagnostics.end(), reader.GetDiagnostics().begin(), reader.GetDiagnostics().end());
    for (int i = 0; i < n; ++i)
        diagnostics.insert(diagnostics.end(), tables[i].Diagnostics().begin(), tables[i].Diagnostics().end());

    if (monitor.IsCancel()) {
        freeLater(std::move(tables));
        doc.RemoveVelkora();
        return false;
    }

    monitor.SetPos(VelkoraFolderProgressBuild);
    monitor.SetMsg(L"Velkoraデータ構成中...");
    VelkoraBuildOptions options;
    options.threads = parallel ? 0 : 1;
    options.cancel = monitor.CancelFlag();
    options.releaseTables = true;
    int shown = VelkoraFolderProgressBuild;
    options.progress = [&](long long done, long long total) {
        const int span = VelkoraFolderProgressColour - VelkoraFolderProgressBuild - 1;
        const int pos =
            VelkoraFolderProgressBuild + (total > 0 ? static_cast<int>(done * span / total) : span);
        if (pos != shown) {
            shown = pos;
            monitor.SetPos(pos);
        }
    };
    VelkoraBuildStatus status;
    const bool ok = doc.AddVelkoraData(tables.get(), n, options, &status);
    if (status.cancelled)
        freeLater(std::move(tables));
    tables.reset();
    if (status.outOfMemory)
        diagnostics.push_back(outOfMemory(status.outOfMemoryFile));

    if (ok && !monitor.IsCancel()) {
        monitor.SetPos(VelkoraFolderProgressColour);
        monitor.SetMsg(L"Velkoraデータ色設定中...");
        doc.SetRDXDataColor(doc.GetLastFolder());
        doc.SetRDXArrowPoint(doc.GetAppConfig().RDQDataArrowSize());
        monitor.SetPos(VelkoraFolderProgressEnd);
        return true;
    }
    doc.RemoveVelkora();
    return false;
}

} // namespace

bool VelkoraLoadFolderTask(VistaDocItemVKV& doc, const std::wstring& folder, short version,
                           VelkoraLoadMonitor& monitor, bool parallel)
{
    std::unique_lock<std::shared_mutex> lock(doc.DataMutex());
    try {
        return loadFolder(doc, folder, version, monitor, parallel);
    } catch (const std::bad_alloc&) {
        // Out of memory outside the element build (which tells its table itself).
        doc.RemoveVelkora();
        const std::filesystem::path name = std::filesystem::path(folder).filename();
        doc.LoadDiagnostics().push_back(outOfMemory(name.empty() ? folder : name.wstring()));
        return false;
    }
}

bool VelkoraLoadMap(VistaDocItemVKV& doc, const std::wstring& folder, short version,
                    VelkoraLoadMonitor* monitor)
{
    VelkoraLoadMonitor none;
    VelkoraLoadMonitor& m = monitor ? *monitor : none;
    doc.RemoveAll();
    const std::wstring point = folder + L"/point.csv";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(point), ec))
        return false;
    if (!VelkoraLoadPointTask(doc, point, m))
        return false;
    const bool ok = VelkoraLoadFolderTask(doc, folder, version, m);
    VelkoraReleaseFreeMemory();
    return ok;
}

const VelkoraDiagnostic* VelkoraFindOutOfMemory(const std::vector<VelkoraDiagnostic>& diagnostics)
{
    for (const VelkoraDiagnostic& d : diagnostics) {
        if (d.Severity == VelkoraSeverity::Error && d.Reason.rfind(kOutOfMemory, 0) == 0)
            return &d;
    }
    return nullptr;
}

short VelkoraParseFormat(const std::wstring& text)
{
    if (text == L"1.00")
        return VelkoraFormat100;
    if (text == L"1.10")
        return VelkoraFormat110;
    if (text == L"names")
        return VelkoraFormatNames;
    return -1;
}
