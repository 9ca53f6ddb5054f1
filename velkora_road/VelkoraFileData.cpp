/*
 * Keeps one table's objects in the order they were added and owns them through raw pointers that
 * it deletes itself. Source lines and undecoded extra-column text sit in vectors parallel to the
 * object list and stay empty while there is nothing to record. Look-up by id goes through a
 * separate index that maps an id to a position in the object list; the first look-up builds it,
 * and later additions then update it.
 */
#include "VelkoraFileData.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "VelkoraText.h"

namespace {
constexpr int64_t kGrowthStep = 5000;
// Dense slots are kept while they stay within this many slots per object (or this floor).
constexpr int64_t kDenseFloor = 1 << 16;
constexpr int64_t kDensePerObject = 8;
} // namespace

// Id index: a dense array of slots grown in steps of 5000 for compact ids, and a hash map
// for ids far beyond the objects held, so that memory follows the number of objects. It is
// made on the first look-up by id (most tables are never asked by id: their users keep an
// index of their own).
struct VelkoraFileData::Index
{
    std::vector<int> slots;
    std::unordered_map<int, int> sparse;
    // Lets Set skip the scan of the map when no sparse id falls below the new dense capacity.
    int64_t sparseMin = INT64_MAX; // smallest id in sparse
    int64_t used = 0;              // one more than the largest id added
    std::atomic<bool> built{false};
    std::mutex building;

    void Clear()
    {
        // Swapping with a temporary releases the memory, which clear() would keep as capacity.
        std::vector<int>().swap(slots);
        sparse.clear();
        sparseMin = INT64_MAX;
        used = 0;
        built = false;
    }

    void Build(const std::vector<VKBaseObj*>& objects)
    {
        std::lock_guard<std::mutex> lock(building);
        // A thread that waited for the lock finds the index already built here and leaves it
        // alone.
        if (built.load(std::memory_order_relaxed))
            return;
        // Add has already tracked this bound, so it is put back afterwards and a look-up never
        // changes what GetMaxId returns.
        const int64_t used0 = used;
        for (size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]->ID() >= 0)
                Set(objects[i]->ID(), static_cast<int>(i), static_cast<int64_t>(i) + 1);
        }
        used = used0;
        built.store(true, std::memory_order_release);
    }

    // An id lives either in slots or in sparse, never in both. A repeated id overwrites the
    // earlier position, so the object added last is the one found.
    void Set(int id, int position, int64_t objectCount)
    {
        const int64_t i = id;
        if (i >= static_cast<int64_t>(slots.size())) {
            // Rounds up to a multiple of 5000 above the id: 4998 gives 5000, 4999 gives 10000. Id
            // 70000 needs 75000 slots, over the floor of 65536, so it goes to the map until 9375
            // objects are held.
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
        // Id 0 is never found, although Set stores it.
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

// The fresh index is swapped into the source by the assignment, which leaves the source empty but
// usable.
VelkoraFileData::VelkoraFileData(VelkoraFileData&& other) : m_Index(new Index) { *this = std::move(other); }

VelkoraFileData& VelkoraFileData::operator=(VelkoraFileData&& other)
{
    if (this == &other)
        return *this;
    Clear();
    m_ID = other.m_ID;
    m_FileName = std::move(other.m_FileName);
    m_Objects.swap(other.m_Objects);
    m_Lines.swap(other.m_Lines);
    m_ExtraColumns.swap(other.m_ExtraColumns);
    m_ExtraText.swap(other.m_ExtraText);
    m_Diagnostics.swap(other.m_Diagnostics);
    std::swap(m_Index, other.m_Index);
    other.Clear();
    other.m_FileName.clear();
    return *this;
}

// A null object is ignored. One with a negative ID is kept and reachable by position, but not by
// id.
void VelkoraFileData::Add(std::unique_ptr<VKBaseObj> owned, int line)
{
    if (!owned)
        return;
    // The pointer is stored before ownership is released, so a failed push_back still frees the
    // object.
    m_Objects.push_back(owned.get());
    VKBaseObj* obj = owned.release();
    // Lines are kept only once one is not the one after the header and the records before it.
    if (m_Lines.empty() && line != static_cast<int>(m_Objects.size()) + 1) {
        m_Lines.reserve(m_Objects.capacity());
        for (size_t i = 0; i + 1 < m_Objects.size(); ++i)
            m_Lines.push_back(static_cast<int>(i) + 2);
    }
    if (!m_Lines.empty() || line != static_cast<int>(m_Objects.size()) + 1)
        m_Lines.push_back(line);
    if (!m_ExtraColumns.empty())
        m_ExtraText.resize(m_Objects.size());
    const int position = static_cast<int>(m_Objects.size()) - 1;
    if (obj->ID() < 0)
        return;
    if (m_Index->built.load(std::memory_order_relaxed))
        m_Index->Set(obj->ID(), position, static_cast<int64_t>(m_Objects.size()));
    else
        m_Index->used = std::max<int64_t>(m_Index->used, int64_t{obj->ID()} + 1);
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
    // The acquire load pairs with the release store in Build, so a thread that sees the flag set
    // also sees the finished index.
    if (!m_Index->built.load(std::memory_order_acquire))
        m_Index->Build(m_Objects);
    const int p = m_Index->Find(id);
    if (p < 0 || p >= Count())
        return nullptr;
    return m_Objects[static_cast<size_t>(p)];
}

const VKBaseObj* VelkoraFileData::GetData(int id) const
{
    return const_cast<VelkoraFileData*>(this)->GetData(id);
}

// Returns one more than the largest id added, or 0 when there is none.
int VelkoraFileData::GetMaxId() const
{
    // An id of INT_MAX would need INT_MAX + 1; the count saturates at INT_MAX.
    return static_cast<int>(std::min<int64_t>(m_Index->used, INT_MAX));
}

// Pointers handed out earlier become invalid. The file name is kept.
void VelkoraFileData::Clear()
{
    for (VKBaseObj* o : m_Objects)
        delete o;
    m_Objects.clear();
    m_Lines.clear();
    m_ExtraColumns.clear();
    m_ExtraText.clear();
    m_Index->Clear();
    m_Diagnostics.clear();
    m_ID = -1;
}

// Here n counts further objects, on top of those already held.
void VelkoraFileData::Reserve(int n)
{
    if (n > 0) {
        m_Objects.reserve(m_Objects.size() + static_cast<size_t>(n));
        if (!m_Lines.empty())
            m_Lines.reserve(m_Lines.size() + static_cast<size_t>(n));
    }
}

int VelkoraFileData::LineOf(int index) const
{
    if (index < 0 || index >= Count())
        return 0;
    if (m_Lines.empty())
        return index + 2;
    return static_cast<size_t>(index) < m_Lines.size() ? m_Lines[static_cast<size_t>(index)] : 0;
}

// Yields one value per extra column: with three columns, "a,,c" gives a, empty, c, and "a" gives a
// and two empties. Surplus text is ignored.
std::vector<std::wstring> VelkoraFileData::ExtraValues(int index) const
{
    std::vector<std::wstring> values(m_ExtraColumns.size());
    if (index < 0 || index >= static_cast<int>(m_ExtraText.size()))
        return values;
    std::string_view rest(m_ExtraText[static_cast<size_t>(index)]);
    for (size_t k = 0; k < values.size() && !rest.empty(); ++k) {
        const size_t comma = rest.find(',');
        values[k] = VelkoraDecodeText(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return values;
}

// An empty list of names also drops the stored text.
void VelkoraFileData::SetExtraColumns(std::vector<std::wstring> names)
{
    m_ExtraColumns = std::move(names);
    m_ExtraText.resize(m_ExtraColumns.empty() ? 0 : m_Objects.size());
}

// Text is ignored until extra columns are set, so SetExtraColumns must come first.
void VelkoraFileData::SetExtraText(int index, std::string bytes)
{
    if (m_ExtraColumns.empty() || index < 0 || index >= Count())
        return;
    m_ExtraText.resize(m_Objects.size());
    m_ExtraText[static_cast<size_t>(index)] = std::move(bytes);
}
