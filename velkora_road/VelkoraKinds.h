// Table kinds: file type ids, index codes and the fixed table names of each layout.
#pragma once

#include <span>
#include <string_view>

struct VelkoraKind
{
    int FileTypeId;
    const wchar_t* Code;        // code in idx.csv ("R001" ...), or the fixed file name for 1-9
    const char* ClassName;      // "VKPointObj" ...
    const wchar_t* Name100;     // file name in the 1.00 layout, or null
    const wchar_t* EnglishName; // file name in the English-named layout, or null
};

struct VelkoraTableEntry
{
    const wchar_t* FileName;
    int FileTypeId;
};

// Every kind with a table (ids 1-9 and 11-37), in id order.
std::span<const VelkoraKind> VelkoraKinds();
// The kind of a file type id, or null when the id has no table.
const VelkoraKind* VelkoraFindKind(int fileTypeId);
// True for 1-9 and 11-37.
bool VelkoraIsTableKind(int fileTypeId);
// File type id of an idx.csv code (exact, case-sensitive), or -1.
int VelkoraCodeToFileTypeId(std::wstring_view code);

// The nine primitive tables in id order ("point.csv" 1 ... "lane.csv" 9).
std::span<const VelkoraTableEntry> VelkoraPrimitiveTables();
// The 25 tables of a 1.00 folder in reading order.
std::span<const VelkoraTableEntry> VelkoraTableList100();
// The feature tables of the English-named layout in listing order.
std::span<const VelkoraTableEntry> VelkoraTableListByNames();
