#pragma once
// The content of the pane "属性" for one record: where it is, its fields, computed values,
// what it references and what references it.

#include <string>
#include <vector>

struct VelkoraLoadedMap;

struct VelkoraRecordLink
{
    std::wstring field;    // column that names the target (or, for a referrer, names this record)
    std::wstring fileName; // table of the other record
    int id = 0;            // its id
    std::wstring text;     // "FNID → node 12 → point 33 (x, y, z)" and the like
    bool missing = false;  // the target is in no table
};

struct VelkoraRecordView
{
    bool found = false;
    std::wstring blockName; // data block name, or the kind's name for records without element
    std::wstring fileName;
    int fileTypeId = 0;
    int id = 0;
    int line = 0; // 1-based line in its table file, 0 when unknown
    std::vector<std::pair<std::wstring, std::wstring>> fields;
    std::vector<std::pair<std::wstring, std::wstring>> computed;
    std::vector<VelkoraRecordLink> references;
    std::vector<VelkoraRecordLink> referrers;

    // Tab-separated text: one line per row, section, name and value.
    std::wstring ToText() const;
};

// Describes record id of the table file (the first listed under that name); found is false
// when the map has no such record or is not yet inspected.
VelkoraRecordView VelkoraDescribeRecord(const VelkoraLoadedMap& map, const std::wstring& fileName, int id);
