// What the reader found wrong while listing a folder or reading a table.
#pragma once

#include <string>

enum class VelkoraSeverity
{
    Warning,
    Error
};

struct VelkoraDiagnostic
{
    VelkoraSeverity Severity = VelkoraSeverity::Warning;
    std::wstring FileName; // last path component of the file concerned
    int Line = 0;          // 1-based line number, 0 for the whole file
    int Id = 0;            // record id where one applies, else 0
    std::wstring Reason;
};
