#pragma once

#include "AppConfig.h"

#include <GPoint3d.h>
#include <VelkoraChangeParam.h>
#include <Vista.h>

#include <VelkoraDiagnostic.h>
#include <VelkoraReadFolder.h>

#include <atomic>
#include <functional>
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

class ElmRDXFolderBlock;
class GLShapeDrawing;
class Manager;
class NormalizedPointArray;
class VelkoraFileData;
class VelkoraLoadTask;
struct VelkoraLoadedMap;
class VistaViewItemVKV;
class VistaVKV;

// Runs one loading stage (for example behind a wait dialog) and returns true when it ended
// with OK. The default runner calls the task on the calling thread.
using VelkoraTaskRunner = std::function<bool(VelkoraLoadTask& task)>;

// The map document: the point store that fixes the drawing coordinates and the element table.
class VelkoraFollowUp;
struct VelkoraBuildOptions;
struct VelkoraBuildStatus;

class VistaDocItemVKV : public VistaDocItem
{
public:
    VistaDocItemVKV();
    ~VistaDocItemVKV() override;
    VistaDocItemVKV(const VistaDocItemVKV&) = delete;
    VistaDocItemVKV& operator=(const VistaDocItemVKV&) = delete;

    NormalizedPointArray& GetNPoints();
    const NormalizedPointArray& GetNPoints() const;
    GLShapeDrawing& GetRDXElmDB();
    const GLShapeDrawing& GetRDXElmDB() const;

    // The application this item is attached to (the library's VistaVKV when not attached).
    VistaVKV& GetAppVKV() const;
    AppConfig& GetAppConfig() const;
    Manager* GetManager() const;
    // The first view item of this document item, or null.
    VistaViewItemVKV* GetViewVKV() const;

    // Loading entry points. LoadFilePoint fails when no file exists at `path`; otherwise it
    // empties the point store and runs the point task through the task runner.
    // LoadVelkoraFolder runs the folder task in the layout (Detect: the one the folder holds);
    // after a task that ended OK it calls the folder-loaded hook, arms the follow-up jobs and
    // redraws the view. It returns true in every case.
    bool LoadFilePoint(const std::wstring& path);
    bool LoadVelkoraFolder(const std::wstring& folder, VelkoraFormatVersion version);

    void SetTaskRunner(VelkoraTaskRunner runner);
    void SetFolderLoadedHook(std::function<void()> hook);

    // Builds the element tree from `count` read tables (an array).
    bool AddVelkoraData(VelkoraFileData* tables, int count);
    bool AddVelkoraData(VelkoraFileData* tables, int count, const VelkoraBuildOptions& options,
                        VelkoraBuildStatus* status);
    bool MakeChangeParam(ChangeParam* out) const;

    // Display flags over the whole tree: the high bits on the folder and its blocks, the full
    // value on the elements. False when the table's first shape is not a folder.
    bool SetShapeFlagRDXElmDB(unsigned int flag);
    bool ClearShapeFlagRDXElmDB(unsigned int flag);

    // Recomputes the arrow heads of lanes, line and area elements for `size` map units.
    // False when *cancel turned true on the way (some are left as they were).
    bool SetRDXArrowPoint(double size, const std::atomic<bool>* cancel = nullptr);

    // Gives every data block of `folder` the colour of its kind; false when *cancel turned
    // true on the way.
    bool SetRDXDataColor(ElmRDXFolderBlock* folder, const std::atomic<bool>* cancel = nullptr);
    // The last folder among the element table's top shapes, or null.
    ElmRDXFolderBlock* GetLastFolder();

    // These first stop the follow-up jobs (and wait for a running one to let go).
    void RemoveAll();
    void RemovePoints();
    void RemoveVelkora();

    // Held exclusively by a loading task while it writes the point store and the element
    // table; the view takes it shared (without waiting) before it reads either.
    std::shared_mutex& DataMutex() const;

    // Jobs that run after the first picture of every map (VelkoraFollowUp.h). The first one
    // builds the picking index and checks the map (VelkoraLoadInspectTask).
    VelkoraFollowUp& FollowUp();
    // Told on the follow-up worker how the inspection goes: VelkoraInspectIndex,
    // VelkoraInspectCheck, then VelkoraInspectDone, or VelkoraInspectStopped when it was
    // cancelled or found no map.
    void SetInspectHook(std::function<void(int stage)> hook);

    // What the reader reported during the last load: the point table, then the folder's listing
    // and every table in listing order. Written by the loading tasks.
    std::vector<VelkoraDiagnostic>& LoadDiagnostics();
    const std::vector<VelkoraDiagnostic>& LoadDiagnostics() const;
    // Records read by the last folder task over all its tables.
    long long& LoadRecordCount();

    // What the last load kept beside the element tree (read tables, picking index); null when
    // no map is loaded. Set by the loading tasks, emptied with the element table.
    std::shared_ptr<VelkoraLoadedMap> LoadedMap() const;
    void SetLoadedMap(std::shared_ptr<VelkoraLoadedMap> map);

    // The point table the point task read (its records, its read result), kept for the folder
    // task that follows so that point.csv is read once. The folder task takes it when the path
    // is the one it lists; the next point task, RemovePoints and RemoveAll drop it.
    void KeepPointTable(const std::filesystem::path& path, int result,
                        std::unique_ptr<VelkoraFileData> table);
    std::unique_ptr<VelkoraFileData> TakePointTable(const std::filesystem::path& path, int& result);
    void DropPointTable();

private:
    struct Holder;
    Holder* m_holder;
};
