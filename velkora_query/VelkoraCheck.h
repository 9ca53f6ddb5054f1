// The map checker: every fault of a read map, each with where it is found.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "VelkoraRefGraph.h"

enum class VelkoraProblemSeverity
{
    Error,
    Warning,
    Note
};

enum class VelkoraProblemCode
{
    BadLine,      // the reader read a line in part or skipped it
    UnknownCode,  // idx.csv names an unknown kind code
    RefusedPath,  // idx.csv names a file outside the folder
    MissingTable, // a listed table file does not exist
    UnknownFile,  // a file in the folder that the layout does not name
    DuplicateId,  // two records of one table with one ID
    BadId,        // an ID of 0 or less
    DanglingRef,  // an id field naming a record that its table does not hold
    BrokenChain,  // a line chain in a cycle, an outline that never closes, lines not linked back
    Topology,     // following lanes whose nodes or back links do not agree
    Degenerate,   // a line on one point, a lane on one point, an area of < 3 points, a pole of length <= 0
    BadValue,     // a coordinate that is not finite or lies beyond 10^7
    OddValue,     // width 0, a lane over 10 km, a type outside the known values
    Reader,       // another finding of the reader (a table it could not read, binary data ...)
};

// "error", "warning", "note".
const char* VelkoraSeverityName(VelkoraProblemSeverity severity);
// "bad-line", "unknown-code" ... "odd-value", "reader". "reader".
const char* VelkoraProblemCodeName(VelkoraProblemCode code);
// Every code, in the order above.
std::span<const VelkoraProblemCode> VelkoraProblemCodes();

struct VelkoraProblem
{
    VelkoraProblemSeverity Severity = VelkoraProblemSeverity::Error;
    VelkoraProblemCode Code = VelkoraProblemCode::BadLine;
    std::wstring File;       // table file name (decoded), or idx.csv, or the unknown file
    int Line = 0;            // 1-based line in File, 0 for the whole file
    int Id = 0;              // the record's ID, 0 when no record is concerned
    std::wstring Text;       // short English text
    std::wstring RefFile;    // where a reference is concerned: the table it names (else empty)
    int RefId = 0;           // and the id it names
    VelkoraRecordKey Record; // the record where the problem is found (not Valid() for files)
};

struct VelkoraCheckResult
{
    std::vector<VelkoraProblem> Problems; // sorted by file, line, code, id, text
    int Tables = 0;                       // tables read
    long long Records = 0;
    int Errors = 0, Warnings = 0, Notes = 0;
    bool Cancelled = false; // stopped on request: no problem is listed
};

// Checks every table of the graph's map on `threads` threads (0: all cores). `cancelled` (safe
// to call from any thread) is polled every few thousand records; once it returns true the check
// ends soon with an empty result marked Cancelled (so does a cancelled graph).
VelkoraCheckResult VelkoraCheckMap(const VelkoraRefGraph& graph, int threads = 0,
                                   const std::function<bool()>& cancelled = {});

// "problem <severity> <code> <file>:<line> id <id> <text>" (UTF-8, no line end).
std::string VelkoraFormatProblem(const VelkoraProblem& p);
// One JSON object: severity, code, file, line, id, text, and ref_file, ref_id where a
// reference is concerned.
std::string VelkoraFormatProblemJson(const VelkoraProblem& p);
// "checked <tables> tables, <records> records: <e> errors, <w> warnings, <n> notes".
std::string VelkoraFormatCheckSummary(const VelkoraCheckResult& r);
// {"checked_tables":…,"records":…,"errors":…,"warnings":…,"notes":…}
std::string VelkoraFormatCheckSummaryJson(const VelkoraCheckResult& r);
