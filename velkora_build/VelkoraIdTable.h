#pragma once

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

// A table indexed by map id with a nominal length (one more than the largest id). Dense ids
// are held in an array; sparse or huge ids in a hash map, so that memory follows the number
// of entries and not the size of the ids. Lookups are constant-time either way.
template <class T>
class VelkoraIdTable
{
public:
    // Makes the table at least `length` long for about `entries` entries.
    void Reserve(int length, int entries)
    {
        if (length <= m_length)
            return;
        const long long denseLimit = 2LL * entries + 65536;
        if (!m_useSparse && length <= denseLimit) {
            m_dense.resize(static_cast<std::size_t>(length), T());
        } else if (!m_useSparse) {
            // Move what the array holds into the map.
            for (std::size_t i = 0; i < m_dense.size(); ++i) {
                if (m_dense[i] != T())
                    m_sparse.emplace(static_cast<int>(i), m_dense[i]);
            }
            m_dense.clear();
            m_dense.shrink_to_fit();
            m_useSparse = true;
        }
        m_length = length;
    }

    int Length() const { return m_length; }

    // Stores `value` at `id` when 0 <= id < Length(); a later value replaces an earlier one.
    void Set(int id, T value)
    {
        if (id < 0 || id >= m_length)
            return;
        if (m_useSparse)
            m_sparse[id] = value;
        else
            m_dense[static_cast<std::size_t>(id)] = value;
    }

    // The value at `id`, or T() when `id` is outside the table or holds nothing.
    T Get(int id) const
    {
        if (id < 0 || id >= m_length)
            return T();
        if (m_useSparse) {
            auto it = m_sparse.find(id);
            return it == m_sparse.end() ? T() : it->second;
        }
        return m_dense[static_cast<std::size_t>(id)];
    }

    // Calls f(id, value) for every entry, ids ascending.
    template <class F>
    void ForEachAscending(F f) const
    {
        if (!m_useSparse) {
            for (std::size_t i = 0; i < m_dense.size(); ++i) {
                if (m_dense[i] != T())
                    f(static_cast<int>(i), m_dense[i]);
            }
            return;
        }
        std::vector<std::pair<int, T>> entries(m_sparse.begin(), m_sparse.end());
        std::sort(entries.begin(), entries.end(),
                  [](const std::pair<int, T>& a, const std::pair<int, T>& b) { return a.first < b.first; });
        for (const auto& e : entries)
            f(e.first, e.second);
    }

    // Bytes held by the entries (for tests of the sparse case).
    std::size_t Footprint() const
    {
        return m_dense.capacity() * sizeof(T) +
               m_sparse.size() * (sizeof(T) + sizeof(int) + 2 * sizeof(void*));
    }

private:
    int m_length = 0;
    bool m_useSparse = false;
    std::vector<T> m_dense;
    std::unordered_map<int, T> m_sparse;
};
