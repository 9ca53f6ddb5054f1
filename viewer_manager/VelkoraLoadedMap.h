#pragma once
// What a load keeps beside the element tree: the read tables (for the records' fields and
// references), the conversion to drawing coordinates and the picking index.

#include "VelkoraPickIndex.h"
#include "VistaDocItemVKV.h"

#include <VelkoraCheck.h>
#include <VelkoraDiagnostic.h>
#include <VelkoraRefGraph.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class VelkoraFileData;

struct VelkoraLoadedTable
{
    std::wstring fileName; // as listed
    std::filesystem::path path;
    int fileTypeId = -1;
    int result = -1; // read result (0: read)
};

struct VelkoraLoadedMap
{
    VelkoraLoadedMap();
    ~VelkoraLoadedMap();
    VelkoraLoadedMap(const VelkoraLoadedMap&) = delete;
    VelkoraLoadedMap& operator=(const VelkoraLoadedMap&) = delete;

    std::wstring folder;
    int version = 1;                           // the layout read
    std::shared_ptr<VelkoraFileData[]> tables; // in listing order (the extra blocks share them)
    int count = 0;
    std::vector<VelkoraLoadedTable> listing;    // one per table
    std::vector<VelkoraDiagnostic> diagnostics; // the listing's, then every table's
    ChangeParam param;
    std::unique_ptr<VelkoraPickIndex> pick;
    std::unique_ptr<VelkoraRefGraph> graph; // references forward and inverse
    VelkoraCheckResult check;               // the map checker's problems
    bool checked = false;

    // The status bar text for the cursor at a window pixel: the map coordinates of the ground
    // under it (the height of the nearest map point within 6 pixels, else `groundZ`, drawing
    // units) and that point's id. Empty without an index or when the ray misses the ground.
    std::wstring CursorText(const VelkoraPickCamera& camera, double x, double y, double groundZ) const;

    // The query map of the kept tables (their data must outlive what is built on it).
    VelkoraQueryMap QueryMap() const;

    // The first table listed under fileName, or -1.
    int FindTable(const std::wstring& fileName) const;
    // The first table of a file type id, or -1.
    int FindKind(int fileTypeId) const;
    // Drawing coordinates back to map coordinates (Bx, Ly, H).
    GPoint3d ToMap(const GPoint3d& drawing) const;
};

// A length or coordinate in metres as the status bar shows it: three decimals.
std::wstring VelkoraFixed3(double v);
