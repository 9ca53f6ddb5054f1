/*
 * Keeps the data of one map document in a private holder and drives its loading. LoadFilePoint
 * comes first, because the point store fixes the coordinates that the element build and the arrow
 * sizes are converted with; LoadVelkoraFolder then runs the folder task, calls the hook, arms the
 * follow-up jobs and asks for a repaint. The remove methods stop those jobs before they touch the
 * data and hand large structures to the reaper thread. The data mutex is handed out here but not
 * locked: loading tasks and the view do that.
 */
#include "VistaDocItemVKV.h"

#include "VelkoraFollowUp.h"
#include "VelkoraLoad.h"
#include "VelkoraLoadedMap.h"
#include "VelkoraMemory.h"
#include "VistaVKV.h"
#include "VistaViewItemVKV.h"

#include <Figura.h>
#include <Nimbus.h>
#include <VKShape.h>
#include <VelkoraBuild.h>
#include <VelkoraReaper.h>

#include <filesystem>
#include <mutex>
#include <new>

// Private state of the document. Members are destroyed in reverse order, so whatever a follow-up
// job uses has to be declared above followUp.
struct VistaDocItemVKV::Holder
{
    explicit Holder(VistaDocItemVKV& doc) : followUp(doc) {}

    NormalizedPointArray points;
    GLShapeDrawing elements;
    VelkoraTaskRunner runner;
    std::function<void()> folderLoaded;
    std::mutex hookMutex;
    std::function<void(int)> inspectHook;
    mutable std::shared_mutex mutex;
    std::vector<VelkoraDiagnostic> diagnostics;
    std::shared_ptr<VelkoraLoadedMap> loaded;
    long long records = 0;
    // Guards the three fields below, which describe one kept table: the path it was read from, its
    // read result and its records. A null pointTable means that nothing is kept, whatever the
    // result says.
    std::mutex pointTableMutex;
    std::filesystem::path pointTablePath;
    int pointTableResult = 0;
    std::unique_ptr<VelkoraFileData> pointTable;
    VelkoraFollowUp followUp; // last: it ends before the map goes
};

VistaDocItemVKV::VistaDocItemVKV() : m_holder(new Holder(*this))
{
    VelkoraBoundMallocArenas();
    // The element table starts with the default colours, as the manager sets them at start-up.
    GLColorTable& dst = m_holder->elements.Property().ColorTable();
    const GLColorTable& src = VistaVKV::Instance().Property().ColorTable();
    for (short i = 0; i < src.Count(); ++i) {
        if (const GLColorInfo* c = src.Get(i))
            dst.Add(c->GetName(), c->Get(), c->GetAlpha());
    }
    // The job captures the holder, not the document. That pointer stays valid for it because
    // followUp is itself part of the holder and ends before the other members go.
    Holder* holder = m_holder;
    holder->followUp.AddJob(L"inspect", [holder](const VelkoraFollowUpContext& c) {
        auto tell = [holder](int stage) {
            // Under the mutex: once a new hook is set, the old one is not called any more.
            std::lock_guard<std::mutex> lock(holder->hookMutex);
            // The hook runs with hookMutex held, so it must not call SetInspectHook itself:
            // std::mutex is not recursive.
            if (holder->inspectHook)
                holder->inspectHook(stage);
        };
        class Monitor : public VelkoraCancelFlagMonitor
        {
        public:
            Monitor(const std::atomic<bool>& cancel, std::function<void(int)> tell)
                : VelkoraCancelFlagMonitor(cancel), m_tell(std::move(tell))
            {}
            void SetPos(int pos) override
            {
                // Only the stages on the way pass through here. The final one is told after the
                // task has returned, because its result decides between done and stopped.
                if (pos < VelkoraInspectDone)
                    m_tell(pos);
            }

        private:
            std::function<void(int)> m_tell;
        };
        Monitor monitor(c.cancel, tell);
        tell(VelkoraLoadInspectTask(c.doc, monitor) ? VelkoraInspectDone : VelkoraInspectStopped);
    });
}

VistaDocItemVKV::~VistaDocItemVKV() { delete m_holder; }

NormalizedPointArray& VistaDocItemVKV::GetNPoints() { return m_holder->points; }

const NormalizedPointArray& VistaDocItemVKV::GetNPoints() const { return m_holder->points; }

GLShapeDrawing& VistaDocItemVKV::GetRDXElmDB() { return m_holder->elements; }

const GLShapeDrawing& VistaDocItemVKV::GetRDXElmDB() const { return m_holder->elements; }

VistaVKV& VistaDocItemVKV::GetAppVKV() const
{
    if (VistaVKV* app = dynamic_cast<VistaVKV*>(GetApp()))
        return *app;
    return VistaVKV::Instance();
}

AppConfig& VistaDocItemVKV::GetAppConfig() const { return GetAppVKV().GetAppConfig(); }

Manager* VistaDocItemVKV::GetManager() const { return GetAppVKV().GetManager(); }

VistaViewItemVKV* VistaDocItemVKV::GetViewVKV() const
{
    return dynamic_cast<VistaViewItemVKV*>(GetViewItem(0));
}

std::shared_mutex& VistaDocItemVKV::DataMutex() const { return m_holder->mutex; }

VelkoraFollowUp& VistaDocItemVKV::FollowUp() { return m_holder->followUp; }

std::vector<VelkoraDiagnostic>& VistaDocItemVKV::LoadDiagnostics() { return m_holder->diagnostics; }

const std::vector<VelkoraDiagnostic>& VistaDocItemVKV::LoadDiagnostics() const
{
    return m_holder->diagnostics;
}

// Returns a shared owner: a caller that holds it keeps the tables and the picking index alive
// after RemoveVelkora has dropped the document's reference.
std::shared_ptr<VelkoraLoadedMap> VistaDocItemVKV::LoadedMap() const { return m_holder->loaded; }

void VistaDocItemVKV::SetLoadedMap(std::shared_ptr<VelkoraLoadedMap> map)
{
    m_holder->loaded = std::move(map);
}
long long& VistaDocItemVKV::LoadRecordCount() { return m_holder->records; }

void VistaDocItemVKV::KeepPointTable(const std::filesystem::path& path, int result,
                                     std::unique_ptr<VelkoraFileData> table)
{
    // Called before the lock is taken, since DropPointTable locks the same mutex. It also sends a
    // former table to the reaper thread, where the assignment below would let go of it on the
    // spot.
    DropPointTable();
    std::lock_guard<std::mutex> lock(m_holder->pointTableMutex);
    m_holder->pointTablePath = path;
    m_holder->pointTableResult = result;
    m_holder->pointTable = std::move(table);
}

// Hands the kept table over once: a match moves it out, so a second call gives null. On a mismatch
// the table stays kept and result is not written.
std::unique_ptr<VelkoraFileData> VistaDocItemVKV::TakePointTable(const std::filesystem::path& path,
                                                                 int& result)
{
    std::lock_guard<std::mutex> lock(m_holder->pointTableMutex);
    if (!m_holder->pointTable)
        return nullptr;
    std::error_code ec;
    // Equal spelling is enough; otherwise the file system is asked whether both paths name one
    // file, as data/point.csv and data/../data/point.csv do. An error there goes into ec and
    // counts as a different file.
    const bool same =
        path == m_holder->pointTablePath || std::filesystem::equivalent(path, m_holder->pointTablePath, ec);
    if (!same)
        return nullptr;
    result = m_holder->pointTableResult;
    m_holder->pointTablePath.clear();
    return std::move(m_holder->pointTable);
}

void VistaDocItemVKV::DropPointTable()
{
    // Emptied under the lock, freed after its release. The shared_ptr around the table makes the
    // closure copyable, which a captured unique_ptr would prevent.
    std::unique_ptr<VelkoraFileData> table;
    {
        std::lock_guard<std::mutex> lock(m_holder->pointTableMutex);
        table = std::move(m_holder->pointTable);
        m_holder->pointTablePath.clear();
    }
    // A million records take a while to free: not on the caller's way.
    if (table)
        VelkoraFreeLater(
            [held = std::shared_ptr<VelkoraFileData>(std::move(table))]() mutable { held.reset(); });
}

void VistaDocItemVKV::SetTaskRunner(VelkoraTaskRunner runner) { m_holder->runner = std::move(runner); }

void VistaDocItemVKV::SetInspectHook(std::function<void(int stage)> hook)
{
    std::lock_guard<std::mutex> lock(m_holder->hookMutex);
    m_holder->inspectHook = std::move(hook);
}

void VistaDocItemVKV::SetFolderLoadedHook(std::function<void()> hook)
{
    m_holder->folderLoaded = std::move(hook);
}

namespace {

// The task lives on the caller's stack, so a runner must have finished with it before it returns.
bool runTask(const VelkoraTaskRunner& runner, VelkoraLoadTask& task)
{
    if (runner)
        return runner(task);
    VelkoraLoadMonitor monitor;
    return task.Loop(monitor);
}

} // namespace

bool VistaDocItemVKV::LoadFilePoint(const std::wstring& path)
{
    std::error_code ec;
    // Checked before anything is removed: a wrong path leaves the loaded points and the running
    // jobs as they are. With ec a file system error gives false instead of an exception.
    if (path.empty() || !std::filesystem::is_regular_file(std::filesystem::path(path), ec))
        return false;
    RemovePoints();
    VelkoraPointTask task(*this, path);
    return runTask(m_holder->runner, task);
}

bool VistaDocItemVKV::LoadVelkoraFolder(const std::wstring& folder, VelkoraFormatVersion version)
{
    VelkoraFolderTask task(*this, folder, version);
    const bool ok = runTask(m_holder->runner, task);
    // The read tables (and a cancelled build) are gone: hand their memory back, on the reaper
    // thread (behind what a cancelled or failed load left it to free), so that the window
    // draws the map at once.
    VelkoraFreeLater([] { VelkoraReleaseFreeMemory(); });
    VelkoraMemoryStage("trimmed");
    if (ok) {
        if (m_holder->folderLoaded)
            m_holder->folderLoaded();
        VelkoraMemoryStage("panes");
        // Armed before the redraw is asked for, because the view reports the drawn picture to
        // followUp and that report starts the jobs.
        m_holder->followUp.Arm(folder, version);
        if (VistaViewItemVKV* view = GetViewVKV())
            view->UpdateView();
        VelkoraMemoryStage("updated");
    }
    return true;
}

bool VistaDocItemVKV::MakeChangeParam(ChangeParam* out) const
{
    return VelkoraMakeChangeParam(m_holder->points, out);
}

bool VistaDocItemVKV::AddVelkoraData(VelkoraFileData* tables, int count)
{
    if (!tables)
        return false;
    ChangeParam param;
    if (!MakeChangeParam(&param))
        return false;
    return VelkoraBuildElements(m_holder->elements, param, tables, count);
}

bool VistaDocItemVKV::AddVelkoraData(VelkoraFileData* tables, int count, const VelkoraBuildOptions& options,
                                     VelkoraBuildStatus* status)
{
    if (!tables)
        return false;
    ChangeParam param;
    if (!MakeChangeParam(&param))
        return false;
    return VelkoraBuildElements(m_holder->elements, param, tables, count, options, status);
}

bool VistaDocItemVKV::SetShapeFlagRDXElmDB(unsigned int flag)
{
    return VelkoraApplyShapeFlag(m_holder->elements, flag, true);
}

bool VistaDocItemVKV::ClearShapeFlagRDXElmDB(unsigned int flag)
{
    return VelkoraApplyShapeFlag(m_holder->elements, flag, false);
}

// The size is converted from map units to drawing units first; a failed conversion also returns
// false, with no arrow changed.
bool VistaDocItemVKV::SetRDXArrowPoint(double size, const std::atomic<bool>* cancel)
{
    double s = 0.0;
    if (!m_holder->points.ToNormalValue(size, s))
        return false;
    return VelkoraSetArrowPoints(m_holder->elements, s, cancel);
}

bool VistaDocItemVKV::SetRDXDataColor(ElmRDXFolderBlock* folder, const std::atomic<bool>* cancel)
{
    return VelkoraSetDataColor(folder, m_holder->elements.Property().ColorTable(), cancel);
}

ElmRDXFolderBlock* VistaDocItemVKV::GetLastFolder() { return VelkoraLastFolder(m_holder->elements); }

void VistaDocItemVKV::RemoveAll()
{
    RemovePoints();
    RemoveVelkora();
}

void VistaDocItemVKV::RemovePoints()
{
    m_holder->followUp.CancelAndWait();
    DropPointTable();
    m_holder->points.RemoveAll();
}

void VistaDocItemVKV::RemoveVelkora()
{
    m_holder->followUp.CancelAndWait();
    // The kept tables and the picking index go with the tree they belong to.
    if (std::shared_ptr<VelkoraLoadedMap> map = std::move(m_holder->loaded))
        VelkoraFreeLater([map = std::move(map)]() mutable { map.reset(); });
    // The table is empty at once; freeing a large map's elements (a sixth of a second at scale
    // 100) happens on the reaper thread, and the next load waits for it before it reads.
    std::vector<GLShape*> shapes;
    // Detaching needs memory for the list of shapes. When that fails, the table is emptied in
    // place on the calling thread: slower, but it ends up just as empty.
    try {
        shapes = m_holder->elements.DetachAll();
    } catch (const std::bad_alloc&) {
        m_holder->elements.RemoveAll();
        return;
    }
    if (shapes.empty())
        return;
    // From here the closure alone holds the shapes, as raw pointers: it has to run exactly once,
    // or they leak or are deleted twice.
    VelkoraFreeLater([shapes = std::move(shapes)] {
        for (GLShape* s : shapes)
            delete s;
    });
}
