// The objects read from one table, by position and by id.
#pragma once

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

    // Takes ownership of obj and appends it; registers it under its id. Null is ignored.
    void Add(VKBaseObj* obj);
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
    Index* m_Index;
    std::vector<VelkoraDiagnostic> m_Diagnostics;
};
