// The objects read from one table, by position and by id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "VelkoraDiagnostic.h"
#include "VelkoraObj.h"

class VelkoraFileData
{
public:
    VelkoraFileData();
    ~VelkoraFileData();
    VelkoraFileData(const VelkoraFileData&) = delete;
    VelkoraFileData& operator=(const VelkoraFileData&) = delete;
    // Moving hands over the objects; the source is left empty as after Clear.
    VelkoraFileData(VelkoraFileData&& other);
    VelkoraFileData& operator=(VelkoraFileData&& other);

    // Appends obj and registers it under its id. Null is ignored. `line` is the record's
    // 1-based line in its file (0: unknown).
    void Add(std::unique_ptr<VKBaseObj> obj, int line = 0);
    int Count() const;
    VKBaseObj* Get(int index);
    const VKBaseObj* Get(int index) const;
    // The object last added under id, or null (id <= 0, id >= GetMaxId(), not registered).
    VKBaseObj* GetData(int id);
    const VKBaseObj* GetData(int id) const;
    // One more than the largest id added, 0 when none.
    int GetMaxId() const;
    // Deletes every object, empties the index and the diagnostics, sets ID to -1.
    void Clear();
    // Makes room for n more objects.
    void Reserve(int n);

    // 1-based line of the record at index in its file; 0 when unknown or out of range.
    int LineOf(int index) const;
    // Header names of the columns beyond the kind's own (empty for most tables).
    const std::vector<std::wstring>& ExtraColumns() const { return m_ExtraColumns; }
    // The text of those columns for the record at index (one per extra column; empty when
    // the record lacks it or there are no extra columns).
    std::vector<std::wstring> ExtraValues(int index) const;
    // Reader side: the extra header names, and the raw bytes of a record's extra fields.
    void SetExtraColumns(std::vector<std::wstring> names);
    void SetExtraText(int index, std::string bytes);

    int& ID() { return m_ID; }
    const int& ID() const { return m_ID; }
    std::wstring& FileName() { return m_FileName; }
    const std::wstring& FileName() const { return m_FileName; }
    // Diagnostics of the read that filled this table.
    std::vector<VelkoraDiagnostic>& Diagnostics() { return m_Diagnostics; }
    const std::vector<VelkoraDiagnostic>& Diagnostics() const { return m_Diagnostics; }

private:
    struct Index;
    int m_ID = -1;
    std::wstring m_FileName;
    std::vector<VKBaseObj*> m_Objects;
    std::vector<int> m_Lines; // parallel to m_Objects; empty while record i is on line i + 2
    std::vector<std::wstring> m_ExtraColumns;
    std::vector<std::string> m_ExtraText; // parallel to m_Objects when there are extra columns
    Index* m_Index;
    std::vector<VelkoraDiagnostic> m_Diagnostics;
};
