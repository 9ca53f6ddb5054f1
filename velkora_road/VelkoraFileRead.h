// Lists the tables of a map folder and reads each into a VelkoraFileData.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "VelkoraDiagnostic.h"
#include "VelkoraFileData.h"

// Result codes of listing and reading.
enum VelkoraResult
{
    VelkoraOk = 0,
    VelkoraNoFolder = 1,     // listing: no path, or not an existing folder
    VelkoraMissing = 2,      // listing: idx.csv missing; reading: table file missing
    VelkoraNoPoint = 3,      // listing: point.csv missing
    VelkoraCannotOpen = 4,   // idx.csv or the table cannot be opened
    VelkoraBadKind = 5,      // listing: unknown code in idx.csv; reading: bad file type id
    VelkoraBadArgument = -1, // reading: no data, index out of range, or not even a header line
};

class VelkoraFileRead
{
public:
    VelkoraFileRead();
    ~VelkoraFileRead();
    VelkoraFileRead(const VelkoraFileRead&) = delete;
    VelkoraFileRead& operator=(const VelkoraFileRead&) = delete;

    // Lists a 1.10 folder: the primitive tables that exist, then the lines of idx.csv.
    // Appends to the list; returns a result code.
    int SetSelectFolder(const wchar_t* folder);
    // Lists a folder of the English-named layout (point.csv, no idx.csv): the primitive
    // tables that exist, then roadedge.csv ... railroad_crossing.csv where present.
    int SetSelectFolderByNames(const wchar_t* folder);
    // Lists the 25 fixed tables of a 1.00 folder, present or not (a missing one reads as 2).
    // Each name is found under its UTF-8 spelling first, then under its CP932 spelling.
    int SetSelectFolder100(const wchar_t* folder);
    // The same on native paths.
    int SetSelectFolder(const std::filesystem::path& folder);
    int SetSelectFolderByNames(const std::filesystem::path& folder);
    int SetSelectFolder100(const std::filesystem::path& folder);

    int GetCount() const;
    // File type id of the listed table, or -1 when index is out of range.
    int GetFileID(int index) const;
    // Full path of the listed table (empty when out of range).
    std::filesystem::path GetFilePath(int index) const;
    // File name of the listed table as the user sees it (decoded; empty when out of range).
    std::wstring GetFileName(int index) const;

    // Reads the listed table at index into data; -1 when index is out of range.
    int ReadFile(int index, VelkoraFileData* data) const;
    // Reads one table file of the given kind into data (adds to it).
    int ReadFile(const wchar_t* path, int fileTypeId, VelkoraFileData* data) const;
    int ReadFile(const std::filesystem::path& path, int fileTypeId, VelkoraFileData* data) const;
    // The same for a table of `folder`: refused when its resolved path lies outside it. It stops
    // soon after *cancel turns true (when given); data then stays empty.
    int ReadFile(const std::filesystem::path& path, int fileTypeId, VelkoraFileData* data,
                 const std::filesystem::path& folder, const std::atomic<bool>* cancel = nullptr) const;
    // Reads every listed table, tables[i] receiving table i (count must be GetCount(); null
    // entries are skipped), on up to `threads` threads (0: all cores). Large tables are split
    // across threads; the result equals reading the tables one by one. Returns the codes.
    std::vector<int> ReadAll(VelkoraFileData* const* tables, int count, int threads = 0) const;
    // Runs a freeing job somewhere else (a background thread, say).
    using FreeLater = std::function<void(std::function<void()>)>;
    // The same, stopping soon after *cancel turns true (the tables then hold no record, only
    // their diagnostics), and calling progress(tables done, tables) as tables finish (on any
    // reading thread, one call at a time). The records of a cancelled read are freed by a job
    // handed to freeLater when it is given, else before the call returns.
    std::vector<int> ReadAll(VelkoraFileData* const* tables, int count, int threads,
                             const std::atomic<bool>* cancel, const std::function<void(int, int)>& progress,
                             const FreeLater& freeLater = {}) const;

    // Threads a single ReadFile may use for a large table (0: all cores, 1: none; default 0).
    void SetThreadCount(int threads);

    // Diagnostics of the listing calls.
    const std::vector<VelkoraDiagnostic>& GetDiagnostics() const;

private:
    struct Impl;
    Impl* m;
};
