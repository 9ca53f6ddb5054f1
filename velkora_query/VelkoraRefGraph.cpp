#include "VelkoraRefGraph.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "VelkoraColumns.h"
#include "VelkoraReadFolder.h"
#include "VelkoraKinds.h"
#include "VelkoraObj.h"
#include "VelkoraParallel.h"

using namespace velkora_query_detail;

namespace {

// Column names as in VelkoraColumns; kind 0: every feature kind.
const VelkoraRefRule kRules[] = {
    {2, "BPID", 1},     {2, "FPID", 1},  {2, "BLID", 2},    {2, "FLID", 2},   {3, "SLID", 2},
    {3, "ELID", 2},     {4, "PID", 1},   {5, "VID", 4},     {6, "PID1", 1},   {6, "PID2", 1},
    {6, "PID3", 1},     {6, "PID4", 1},  {7, "PID", 1},     {8, "PID", 1},    {9, "DID", 7},
    {9, "BLID", 9},     {9, "FLID", 9},  {9, "BNID", 8},    {9, "FNID", 8},   {9, "BLID2", 9},
    {9, "BLID3", 9},    {9, "BLID4", 9}, {9, "FLID2", 9},   {9, "FLID3", 9},  {9, "FLID4", 9},
    {9, "ClossID", 14}, {17, "TLID", 4}, {17, "SignID", 4}, {19, "BdID", 19}, {0, "LID", 2},
    {0, "AID", 3},      {0, "VID", 4},   {0, "PLID", 5},    {0, "BID", 6},    {0, "LinkID", 9},
};

constexpr int kMaxKind = 38;
constexpr uint32_t kNone = UINT32_MAX;

// Reference columns of every kind, resolved once from the rules and the column tables.
struct RefColumnTable
{
    std::vector<VelkoraRefColumn> columns[kMaxKind];
    RefColumnTable()
    {
        for (int kind = 1; kind < kMaxKind; ++kind) {
            const auto cols = VelkoraColumns(kind);
            for (size_t c = 0; c < cols.size(); ++c) {
                const VelkoraRefRule* match = nullptr;
                for (const VelkoraRefRule& r : kRules) {
                    if (std::strcmp(r.Column, cols[c].Name) != 0)
                        continue;
                    if (r.FileTypeId == kind) {
                        match = &r;
                        break;
                    }
                    if (r.FileTypeId == 0 && kind >= 11 && !match)
                        match = &r;
                }
                if (match)
                    columns[kind].push_back({static_cast<int>(c), cols[c].Name, match->Target});
            }
        }
    }
};

const RefColumnTable& RefTable()
{
    static const RefColumnTable table;
    return table;
}

int RecordLine(const VelkoraFileData& data, int index)
{
    const int line = data.LineOf(index);
    // Tables filled without line numbers: every line after the header is one record.
    return line > 0 ? line : index + 2;
}

} // namespace

std::span<const VelkoraRefRule> VelkoraRefRules() { return kRules; }

VelkoraQueryMap VelkoraQueryMapOf(const VelkoraReadResult& read, const std::filesystem::path& folder)
{
    VelkoraQueryMap map;
    map.Folder = folder;
    map.Layout = VelkoraLayoutName(read.layout);
    map.Diagnostics = read.diagnostics;
    for (const VelkoraReadTable& r : read.tables) {
        VelkoraQueryTable t;
        t.FileName = r.fileName;
        t.Path = r.path;
        t.FileTypeId = r.fileTypeId;
        t.Result = r.result;
        t.Data = r.data.get();
        map.Tables.push_back(std::move(t));
    }
    return map;
}

std::span<const VelkoraRefColumn> VelkoraRefColumns(int fileTypeId)
{
    if (fileTypeId <= 0 || fileTypeId >= kMaxKind)
        return {};
    return RefTable().columns[fileTypeId];
}

struct VelkoraRefGraph::Impl
{
    struct TableIndex
    {
        int kind = -1;
        int count = 0;
        long long base = 0; // global number of the first record
        std::span<const VelkoraRefColumn> refs;
        std::vector<int> ids;          // count x refs: the field values
        std::vector<uint32_t> targets; // count x refs: global number of the target, or kNone
        std::vector<int> dense;        // id -> record, -1 none
        std::unordered_map<int, int> sparse;
    };

    VelkoraQueryMap map;
    std::vector<TableIndex> tables;
    std::vector<int> byKind[kMaxKind];
    std::vector<long long> bases; // per table, for the global -> key lookup
    long long total = 0;
    std::vector<uint32_t> invStart; // total + 1
    std::vector<uint64_t> inv;      // global source << 8 | slot
    int threads = 1;

    int FindIn(const TableIndex& t, int id) const
    {
        if (id <= 0)
            return -1;
        if (static_cast<size_t>(id) < t.dense.size())
            return t.dense[static_cast<size_t>(id)];
        if (t.sparse.empty())
            return -1;
        auto it = t.sparse.find(id);
        return it == t.sparse.end() ? -1 : it->second;
    }

    VelkoraRecordKey ResolveKey(int kind, int id, int prefer) const
    {
        if (id <= 0 || kind <= 0 || kind >= kMaxKind)
            return {};
        if (prefer >= 0 && prefer < static_cast<int>(tables.size()) &&
            tables[static_cast<size_t>(prefer)].kind == kind) {
            const int r = FindIn(tables[static_cast<size_t>(prefer)], id);
            if (r >= 0)
                return {prefer, r};
        }
        for (int t : byKind[kind]) {
            if (t == prefer)
                continue;
            const int r = FindIn(tables[static_cast<size_t>(t)], id);
            if (r >= 0)
                return {t, r};
        }
        return {};
    }

    uint32_t Global(VelkoraRecordKey k) const
    {
        return static_cast<uint32_t>(tables[static_cast<size_t>(k.Table)].base + k.Index);
    }
    VelkoraRecordKey KeyOf(uint32_t g) const
    {
        const auto it = std::upper_bound(bases.begin(), bases.end(), static_cast<long long>(g));
        // The last table whose base is not above g holds it (an empty table never does).
        const int table = static_cast<int>(it - bases.begin()) - 1;
        return {table, static_cast<int>(g - tables[static_cast<size_t>(table)].base)};
    }
    bool Holds(VelkoraRecordKey k) const
    {
        return k.Table >= 0 && k.Table < static_cast<int>(tables.size()) && k.Index >= 0 &&
               k.Index < tables[static_cast<size_t>(k.Table)].count;
    }

    void IndexIds(TableIndex& t, const VelkoraFileData& data)
    {
        int maxId = 0;
        for (int i = 0; i < t.count; ++i)
            maxId = std::max(maxId, data.Get(i)->ID());
        const long long denseLimit = std::max<long long>(1 << 16, 8LL * t.count);
        if (maxId < denseLimit)
            t.dense.assign(static_cast<size_t>(maxId) + 1, -1);
        for (int i = 0; i < t.count; ++i) {
            const int id = data.Get(i)->ID();
            if (id <= 0)
                continue;
            if (static_cast<size_t>(id) < t.dense.size())
                t.dense[static_cast<size_t>(id)] = i;
            else
                t.sparse[id] = i;
        }
    }

    void ResolveRange(int table, int begin, int end)
    {
        TableIndex& t = tables[static_cast<size_t>(table)];
        const VelkoraFileData& data = *map.Tables[static_cast<size_t>(table)].Data;
        const size_t n = t.refs.size();
        for (int i = begin; i < end; ++i) {
            const std::vector<VelkoraFieldValue> fields = VelkoraFields(*data.Get(i));
            for (size_t k = 0; k < n; ++k) {
                const size_t c = static_cast<size_t>(t.refs[k].Column);
                const int* v = c < fields.size() ? std::get_if<int>(&fields[c]) : nullptr;
                const int id = v ? *v : 0;
                const size_t at = static_cast<size_t>(i) * n + k;
                t.ids[at] = id;
                const VelkoraRecordKey target = ResolveKey(t.refs[k].Target, id, table);
                t.targets[at] = target.Valid() ? Global(target) : kNone;
            }
        }
    }

    void Build()
    {
        const int nt = static_cast<int>(map.Tables.size());
        tables.resize(static_cast<size_t>(nt));
        bases.resize(static_cast<size_t>(nt));
        for (int i = 0; i < nt; ++i) {
            const VelkoraQueryTable& q = map.Tables[static_cast<size_t>(i)];
            TableIndex& t = tables[static_cast<size_t>(i)];
            t.kind = q.FileTypeId;
            t.count = q.Data ? q.Data->Count() : 0;
            t.base = total;
            bases[static_cast<size_t>(i)] = total;
            total += t.count;
            t.refs = VelkoraRefColumns(t.kind);
            if (q.Data && t.kind > 0 && t.kind < kMaxKind)
                byKind[t.kind].push_back(i);
        }
        // Global record numbers are 32-bit; larger maps keep their records but lose the graph.
        if (total >= static_cast<long long>(kNone)) {
            for (TableIndex& t : tables)
                t.refs = {};
        }

        // Id indexes, the largest tables first.
        std::vector<int> order(static_cast<size_t>(nt));
        for (int i = 0; i < nt; ++i)
            order[static_cast<size_t>(i)] = i;
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return tables[static_cast<size_t>(a)].count > tables[static_cast<size_t>(b)].count;
        });
        ParallelTasks(nt, threads, [&](int k) {
            const int i = order[static_cast<size_t>(k)];
            if (map.Tables[static_cast<size_t>(i)].Data)
                IndexIds(tables[static_cast<size_t>(i)], *map.Tables[static_cast<size_t>(i)].Data);
        });

        // Forward references in pieces.
        struct Piece
        {
            int table, begin, end;
        };
        constexpr int kGrain = 8192;
        std::vector<Piece> pieces;
        for (int i = 0; i < nt; ++i) {
            TableIndex& t = tables[static_cast<size_t>(i)];
            if (t.refs.empty() || t.count == 0)
                continue;
            t.ids.assign(static_cast<size_t>(t.count) * t.refs.size(), 0);
            t.targets.assign(t.ids.size(), kNone);
            for (int b = 0; b < t.count; b += kGrain)
                pieces.push_back({i, b, std::min(t.count, b + kGrain)});
        }
        ParallelTasks(static_cast<int>(pieces.size()), threads, [&](int p) {
            const Piece& pc = pieces[static_cast<size_t>(p)];
            ResolveRange(pc.table, pc.begin, pc.end);
        });

        // Inverse: count per target, place, then order each target's list.
        invStart.assign(static_cast<size_t>(total) + 1, 0);
        ParallelTasks(static_cast<int>(pieces.size()), threads, [&](int p) {
            const Piece& pc = pieces[static_cast<size_t>(p)];
            const TableIndex& t = tables[static_cast<size_t>(pc.table)];
            const size_t n = t.refs.size();
            for (size_t at = static_cast<size_t>(pc.begin) * n; at < static_cast<size_t>(pc.end) * n; ++at)
                if (t.targets[at] != kNone)
                    std::atomic_ref<uint32_t>(invStart[t.targets[at] + 1])
                        .fetch_add(1, std::memory_order_relaxed);
        });
        for (size_t g = 1; g < invStart.size(); ++g)
            invStart[g] += invStart[g - 1];
        inv.assign(invStart.back(), 0);
        std::vector<uint32_t> cursor(invStart.begin(), invStart.end() - 1);
        ParallelTasks(static_cast<int>(pieces.size()), threads, [&](int p) {
            const Piece& pc = pieces[static_cast<size_t>(p)];
            const TableIndex& t = tables[static_cast<size_t>(pc.table)];
            const size_t n = t.refs.size();
            for (int i = pc.begin; i < pc.end; ++i)
                for (size_t k = 0; k < n; ++k) {
                    const uint32_t target = t.targets[static_cast<size_t>(i) * n + k];
                    if (target == kNone)
                        continue;
                    const uint32_t pos =
                        std::atomic_ref<uint32_t>(cursor[target]).fetch_add(1, std::memory_order_relaxed);
                    inv[pos] = (static_cast<uint64_t>(t.base + i) << 8) | k;
                }
        });
        ParallelRanges(total, 65536, threads, [&](long long b, long long e) {
            for (long long g = b; g < e; ++g) {
                auto first = inv.begin() + invStart[static_cast<size_t>(g)];
                auto last = inv.begin() + invStart[static_cast<size_t>(g) + 1];
                if (last - first > 1)
                    std::sort(first, last);
            }
        });
    }
};

VelkoraRefGraph::VelkoraRefGraph(VelkoraQueryMap map, int threads) : m(std::make_unique<Impl>())
{
    m->map = std::move(map);
    m->threads = ThreadCount(threads);
    m->Build();
}

VelkoraRefGraph::~VelkoraRefGraph() = default;
VelkoraRefGraph::VelkoraRefGraph(VelkoraRefGraph&&) noexcept = default;
VelkoraRefGraph& VelkoraRefGraph::operator=(VelkoraRefGraph&&) noexcept = default;

const VelkoraQueryMap& VelkoraRefGraph::Map() const { return m->map; }
int VelkoraRefGraph::TableCount() const { return static_cast<int>(m->tables.size()); }
const VelkoraQueryTable& VelkoraRefGraph::Table(int table) const
{
    return m->map.Tables[static_cast<size_t>(table)];
}

int VelkoraRefGraph::RecordCount(int table) const
{
    if (table < 0 || table >= TableCount())
        return 0;
    return m->tables[static_cast<size_t>(table)].count;
}

long long VelkoraRefGraph::RecordCount() const { return m->total; }

const VKBaseObj* VelkoraRefGraph::Object(VelkoraRecordKey key) const
{
    if (!m->Holds(key))
        return nullptr;
    return m->map.Tables[static_cast<size_t>(key.Table)].Data->Get(key.Index);
}

int VelkoraRefGraph::LineOf(VelkoraRecordKey key) const
{
    if (!m->Holds(key))
        return 0;
    return RecordLine(*m->map.Tables[static_cast<size_t>(key.Table)].Data, key.Index);
}

std::span<const int> VelkoraRefGraph::TablesOfKind(int fileTypeId) const
{
    if (fileTypeId <= 0 || fileTypeId >= kMaxKind)
        return {};
    return m->byKind[fileTypeId];
}

VelkoraRecordKey VelkoraRefGraph::Find(int table, int id) const
{
    if (table < 0 || table >= TableCount())
        return {};
    const int r = m->FindIn(m->tables[static_cast<size_t>(table)], id);
    return r < 0 ? VelkoraRecordKey{} : VelkoraRecordKey{table, r};
}

VelkoraRecordKey VelkoraRefGraph::Resolve(int fileTypeId, int id, int preferTable) const
{
    return m->ResolveKey(fileTypeId, id, preferTable);
}

std::vector<VelkoraRef> VelkoraRefGraph::References(VelkoraRecordKey key) const
{
    std::vector<VelkoraRef> out;
    if (!m->Holds(key))
        return out;
    const auto& t = m->tables[static_cast<size_t>(key.Table)];
    const size_t n = t.refs.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t at = static_cast<size_t>(key.Index) * n + k;
        if (t.ids[at] <= 0)
            continue;
        VelkoraRef r;
        r.Slot = static_cast<int>(k);
        r.Field = t.refs[k].Name;
        r.TargetKind = t.refs[k].Target;
        r.TargetId = t.ids[at];
        if (t.targets[at] != kNone)
            r.Target = m->KeyOf(t.targets[at]);
        out.push_back(r);
    }
    return out;
}

std::vector<VelkoraReferrer> VelkoraRefGraph::Referrers(VelkoraRecordKey key) const
{
    std::vector<VelkoraReferrer> out;
    if (!m->Holds(key) || m->invStart.empty())
        return out;
    const uint32_t g = m->Global(key);
    for (uint32_t p = m->invStart[g]; p < m->invStart[g + 1]; ++p) {
        VelkoraReferrer r;
        r.Source = m->KeyOf(static_cast<uint32_t>(m->inv[p] >> 8));
        r.Slot = static_cast<int>(m->inv[p] & 0xFF);
        r.Field = m->tables[static_cast<size_t>(r.Source.Table)].refs[static_cast<size_t>(r.Slot)].Name;
        out.push_back(r);
    }
    return out;
}

int VelkoraRefGraph::RefValue(VelkoraRecordKey key, int slot) const
{
    if (!m->Holds(key))
        return 0;
    const auto& t = m->tables[static_cast<size_t>(key.Table)];
    if (slot < 0 || static_cast<size_t>(slot) >= t.refs.size())
        return 0;
    return t.ids[static_cast<size_t>(key.Index) * t.refs.size() + static_cast<size_t>(slot)];
}

VelkoraRecordKey VelkoraRefGraph::RefTarget(VelkoraRecordKey key, int slot) const
{
    if (!m->Holds(key))
        return {};
    const auto& t = m->tables[static_cast<size_t>(key.Table)];
    if (slot < 0 || static_cast<size_t>(slot) >= t.refs.size())
        return {};
    const uint32_t g = t.targets[static_cast<size_t>(key.Index) * t.refs.size() + static_cast<size_t>(slot)];
    return g == kNone ? VelkoraRecordKey{} : m->KeyOf(g);
}

int VelkoraRefGraph::Threads() const { return m->threads; }

size_t VelkoraRefGraph::MemoryBytes() const
{
    size_t bytes = m->invStart.capacity() * sizeof(uint32_t) + m->inv.capacity() * sizeof(uint64_t);
    for (const auto& t : m->tables) {
        bytes += t.ids.capacity() * sizeof(int) + t.targets.capacity() * sizeof(uint32_t);
        bytes += t.dense.capacity() * sizeof(int) + t.sparse.size() * (sizeof(std::pair<int, int>) + 16);
    }
    return bytes;
}
