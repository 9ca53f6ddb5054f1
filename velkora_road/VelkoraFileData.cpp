#include "VelkoraFileData.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>

namespace {
constexpr int64_t kGrowthStep = 5000;
// Dense slots are kept while they stay within this many slots per object (or this floor).
constexpr int64_t kDenseFloor = 1 << 16;
constexpr int64_t kDensePerObject = 8;
} // namespace

// Id index: a dense array of slots grown in steps of 5000 for compact ids, and a hash map
// for ids far beyond the objects held, so that memory follows the number of objects.
struct VelkoraFileData::Index
{
    std::vector<int> slots;
    std::unordered_map<int, int> sparse;
    int64_t sparseMin = INT64_MAX; // smallest id in sparse
    int64_t used = 0;              // one more than the largest id added

    void Clear()
    {
        std::fill(slots.begin(), slots.end(), -1);
        sparse.clear();
        sparseMin = INT64_MAX;
        used = 0;
    }

    void Set(int id, int position, int64_t objectCount)
    {
        const int64_t i = id;
        if (i >= static_cast<int64_t>(slots.size())) {
            const int64_t capacity = kGrowthStep * ((i + 1) / kGrowthStep + 1);
            if (capacity <= std::max(kDenseFloor, kDensePerObject * objectCount)) {
                slots.resize(static_cast<size_t>(capacity), -1);
                // Move sparse entries that now fall into the dense range.
                if (sparseMin < capacity) {
                    sparseMin = INT64_MAX;
                    for (auto it = sparse.begin(); it != sparse.end();) {
                        if (it->first < capacity) {
                            slots[static_cast<size_t>(it->first)] = it->second;
                            it = sparse.erase(it);
                        } else {
                            sparseMin = std::min<int64_t>(sparseMin, it->first);
                            ++it;
                        }
                    }
                }
            }
        }
        if (i < static_cast<int64_t>(slots.size()))
            slots[static_cast<size_t>(i)] = position;
        else {
            sparse[id] = position;
            sparseMin = std::min(sparseMin, i);
        }
        used = std::max(used, i + 1);
    }

    int Find(int id) const
    {
        if (id <= 0 || id >= used)
            return -1;
        if (static_cast<size_t>(id) < slots.size())
            return slots[static_cast<size_t>(id)];
        auto it = sparse.find(id);
        return it == sparse.end() ? -1 : it->second;
    }
};

VelkoraFileData::VelkoraFileData() : m_Index(new Index) {}

VelkoraFileData::~VelkoraFileData()
{
    for (VKBaseObj* o : m_Objects)
        delete o;
    delete m_Index;
}

void VelkoraFileData::Add(VKBaseObj* obj)
{
    if (!obj)
        return;
    m_Objects.push_back(obj);
    const int position = static_cast<int>(m_Objects.size()) - 1;
    if (obj->ID() < 0)
        return;
    m_Index->Set(obj->ID(), position, static_cast<int64_t>(m_Objects.size()));
}

int VelkoraFileData::Count() const { return static_cast<int>(m_Objects.size()); }

VKBaseObj* VelkoraFileData::Get(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_Objects[static_cast<size_t>(index)];
}

const VKBaseObj* VelkoraFileData::Get(int index) const
{
    return const_cast<VelkoraFileData*>(this)->Get(index);
}

VKBaseObj* VelkoraFileData::GetData(int id)
{
    const int p = m_Index->Find(id);
    if (p < 0 || p >= Count())
        return nullptr;
    return m_Objects[static_cast<size_t>(p)];
}

const VKBaseObj* VelkoraFileData::GetData(int id) const
{
    return const_cast<VelkoraFileData*>(this)->GetData(id);
}

int VelkoraFileData::GetMaxId() const
{
    // An id of INT_MAX would need INT_MAX + 1; the count saturates at INT_MAX.
    return static_cast<int>(std::min<int64_t>(m_Index->used, INT_MAX));
}

void VelkoraFileData::Clear()
{
    for (VKBaseObj* o : m_Objects)
        delete o;
    m_Objects.clear();
    m_Index->Clear();
    m_Diagnostics.clear();
    m_ID = -1;
}

void VelkoraFileData::Reserve(int n)
{
    if (n > 0)
        m_Objects.reserve(m_Objects.size() + static_cast<size_t>(n));
}
