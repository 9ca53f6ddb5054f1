// One call that lists and reads every table of a map folder.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VelkoraDiagnostic.h"
#include "VelkoraFileData.h"
#include "VelkoraFileRead.h"

// Layouts of a map folder; Detect chooses by what the folder holds.
enum VelkoraFormatVersion
{
    VelkoraFormatDetect = -1,
    VelkoraFormat100 = 0,   // 25 fixed table names, Japanese
    VelkoraFormat110 = 1,   // idx.csv names the feature tables by kind code
    VelkoraFormatNames = 2, // point.csv and English-named feature tables, no idx.csv
};

struct VelkoraReadOptions
{
    int threads = 0;                           // reading threads, 0: all cores
    const std::atomic<bool>* cancel = nullptr; // polled while reading; true stops soon
    // Asked layouts that the folder plainly contradicts (1.10 without idx.csv, 1.00 with an
    // idx.csv and no 1.00 table) are read as what the folder holds, with a note.
    bool followContent = false;
    // Called as tables finish: (tables done, tables listed); on any reading thread, one call
    // at a time.
    std::function<void(int, int)> progress;
    // List only: no table is read (each has result VelkoraBadArgument and no records).
    bool listOnly = false;
    // Where the records of a cancelled read are freed: given the freeing job, it runs it (on a
    // thread of its own, say) so that the cancel returns at once. Null: freed before returning.
    VelkoraFileRead::FreeLater freeLater;
    // A table read before (the point table of a load's point task, say): asked for each listed
    // table, with its path and file type; the records it returns (and its result) are taken in
    // place of reading the file again. Null, or a null return: the table is read.
    std::function<std::unique_ptr<VelkoraFileData>(const std::filesystem::path& path, int fileTypeId,
                                                   int& result)>
        readBefore;
};

struct VelkoraReadTable
{
    std::wstring fileName;      // as the user sees it (decoded)
    std::filesystem::path path; // native path
    int fileTypeId = 0;
    int result = VelkoraOk;                // VelkoraResult of reading it
    std::unique_ptr<VelkoraFileData> data; // never null; empty when not read
};

struct VelkoraReadResult
{
    VelkoraFormatVersion layout = VelkoraFormat110;       // the layout read (never Detect)
    VelkoraFormatVersion requested = VelkoraFormatDetect; // the layout asked for
    int listing = VelkoraOk;                              // VelkoraResult of the listing
    bool cancelled = false;
    // In listing order; missing tables are listed with their result and a diagnostic.
    std::vector<VelkoraReadTable> tables;
    // The listing's diagnostics, then every table's, in listing order. A table a 1.00
    // folder lacks is a note: every table of that layout is optional.
    std::vector<VelkoraDiagnostic> diagnostics;
    size_t listingDiagnostics = 0; // how many of them come from the listing

    // Records read over all tables.
    long long RecordCount() const;
};

// The layout a folder holds: idx.csv → 1.10; else a table of the 1.00 list under its
// Japanese name (UTF-8 or CP932) → 1.00; else the English names.
VelkoraFormatVersion VelkoraDetectLayout(const std::filesystem::path& folder);
// The layout a folder is read in when `asked` is asked for (Detect detects; with
// followContent, a layout the folder plainly contradicts gives way to what it holds).
VelkoraFormatVersion VelkoraChooseLayout(const std::filesystem::path& folder, VelkoraFormatVersion asked,
                                         bool followContent);

// Lists the folder in the layout and reads every listed table.
VelkoraReadResult VelkoraReadFolder(const std::filesystem::path& folder,
                                    VelkoraFormatVersion layout = VelkoraFormatDetect,
                                    const VelkoraReadOptions& options = {});

// Why the listing failed or ended early, naming the idx.csv line where there is one
// ("listing ended at idx.csv line 3: unknown code ..."); empty when it succeeded.
std::string VelkoraListingProblem(const VelkoraReadResult& result);
// "warning <file>:<line> <reason>" (UTF-8) per warning and error, at most `limit` of them, then
// "... and N more warnings"; notes are left out.
std::vector<std::string> VelkoraDiagnosticLines(const std::vector<VelkoraDiagnostic>& diagnostics,
                                                size_t limit = 20);

// "1.00", "1.10", "names" (and "detect" for Detect).
const char* VelkoraLayoutName(VelkoraFormatVersion layout);
// "1.00", "1.10" or "names"; false for anything else (out unchanged).
bool VelkoraParseLayout(std::string_view text, VelkoraFormatVersion& out);
bool VelkoraParseLayout(std::wstring_view text, VelkoraFormatVersion& out);
