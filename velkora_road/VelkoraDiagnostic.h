// What the reader found wrong while listing a folder or reading a table.
#pragma once

#include <string>

enum class VelkoraSeverity
{
    Warning,
    Error,
    Note // worth telling, nothing wrong (a layout read other than the one asked for)
};

// What a diagnostic is about, for callers that act on it.
enum class VelkoraDiagnosticCode
{
    Other,
    BadLine,          // a record or index line with missing fields, or an empty line
    UnknownCode,      // idx.csv names a kind code that does not exist; the listing ends there
    RefusedPath,      // idx.csv names a path that leaves the folder
    MissingTable,     // a listed table file does not exist
    NotRegularFile,   // a table (or idx.csv) that is a directory, FIFO, device ...
    OutsideFolder,    // a table whose resolved path lies outside the map folder
    DuplicateEntry,   // idx.csv names a file already listed
    NumberOutOfRange, // an integer outside its field's range; the field reads 0
    NotANumber,       // a numeric field that is no number or not finite
    OutOfMemory,      // not enough memory to read a table
    Truncated,        // the file changed size while read; read up to the size first seen
    NoFolder,         // no folder given, or not an existing folder
    CannotOpen,       // a file that cannot be opened or read
    EmptyTable,       // a table without even a header line
    BadKind,          // a file type id without a table
    BinaryData,       // NUL bytes in a text table
    LeftOut,          // further diagnostics of a table were left out
    LayoutChanged,    // the folder was read in another layout than asked for
    Cancelled,        // reading stopped on request
};

struct VelkoraDiagnostic
{
    VelkoraSeverity Severity = VelkoraSeverity::Warning;
    std::wstring FileName; // last path component of the file concerned
    int Line = 0;          // 1-based line number, 0 for the whole file
    int Id = 0;            // record id where one applies, else 0
    std::wstring Reason;
    VelkoraDiagnosticCode Code = VelkoraDiagnosticCode::Other;
    int Column = 0; // 1-based field number, 0 when none
};
