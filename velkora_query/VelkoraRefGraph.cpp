/*
 * Indexes the tables of a read map by ID and resolves each id field to the record it names, so
 * that later lookups need no search by id. Records get global numbers in table order, and
 * reference fields (slots) are numbered the same way; Build fills the ID indexes first, then one
 * 32-bit word per slot. BuildInverse turns those words round into a list of referring slots per
 * record, during construction or at the first Referrers call. Both spread their passes over
 * threads, which are joined before the next pass begins. A cancelled build is emptied, so readers
 * see no tables rather than a half-filled index.
 */
#include "VelkoraRefGraph.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "VelkoraColumns.h"
#include "VelkoraIntFields.h"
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

// One past the highest kind: arrays by kind have entries 0 to 37, and entry 0 stays empty.
constexpr int kMaxKind = 38;
constexpr int kMaxColumns = 32; // more than any kind has

// Reference columns of every kind, resolved once from the rules and the column tables.
struct RefColumnTable
{
    // In column order, not rule order. The position in this vector is the slot number used
    // throughout, so it decides the layout of refSlots.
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
                    // A rule of the kind itself wins and ends the search; a kind 0 rule is kept as
                    // a fallback for kinds from 11 on. SignID in kind 17 takes its own rule, to
                    // kind 4, while a LID column of any kind from 11 on falls back to kind 2.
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
    // Built at the first use, which C++ guards between threads, and kept to the end of the
    // program, so the spans handed out stay valid.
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
        // A borrowed pointer: the read result keeps ownership and must outlive the map and a graph
        // built from it.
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
    // A field value with no target record (not 0): by its slot's position in the table.
    struct Other
    {
        // Record index times reference count plus slot: record 3, slot 1 of a table with 4
        // reference columns is at 13.
        uint32_t at;
        int value;
    };
    struct TableIndex
    {
        int kind = -1;
        int count = 0;
        // Tables are numbered one after another: with counts 3, 0 and 5 the bases are 0, 3 and 3,
        // and record 2 of the last table has the global number 5.
        long long base = 0;    // global number of the first record
        uint32_t slotBase = 0; // global number of the first slot
        std::span<const VelkoraRefColumn> refs;
        std::vector<uint32_t> refSlots; // count x refs: target's global number, kZeroRef or kOtherRef
        std::vector<Other> others;      // the values of kOtherRef slots, by position
        // A table with records uses either this or the hash map below, chosen by IndexIds.
        std::vector<int> dense;         // id -> record, -1 none
        std::unordered_map<int, int> sparse;
        // -1 stands for no table of the kind as well as for several; ResolveKey then does the
        // search.
        std::vector<int> onlyTarget; // per reference: the one table of its target kind, or -1
        bool duplicates = false;     // some ID occurs twice
    };

    VelkoraQueryMap map;
    std::vector<TableIndex> tables;
    std::vector<int> byKind[kMaxKind];
    std::vector<long long> bases;    // per table, for the global -> key lookup
    std::vector<uint32_t> slotBases; // per table, for the slot -> key lookup
    std::vector<int> ids;            // the ID of every record, by global number
    long long total = 0;
    std::vector<uint32_t> invStart; // total + 1
    std::vector<uint32_t> inv;      // global slots that name the record
    std::once_flag inverseOnce;
    int threads = 1;
    // Pieces of the tables with references, for the passes over them.
    struct Piece
    {
        int table, begin, end;
    };
    std::vector<Piece> pieces;
    // Polled while the graph is built; once it said stop, the build ends soon.
    std::function<bool()> cancel;
    std::atomic<bool> stopped{false};

    // Once true it stays true, and a thread that has seen the flag does not ask the callback
    // again. Worker threads call this at the same time, so the callback must allow that.
    bool Stop()
    {
        if (stopped.load(std::memory_order_relaxed))
            return true;
        if (cancel && cancel()) {
            stopped = true;
            return true;
        }
        return false;
    }

    // What a stopped build made goes: the graph then holds no table and no record.
    void Forget()
    {
        tables.clear();
        bases.clear();
        slotBases.clear();
        ids.clear();
        for (std::vector<int>& k : byKind)
            k.clear();
        total = 0;
        pieces.clear();
        invStart.clear();
        inv.clear();
    }

    // Dense table first: an id inside it gets its answer there, -1 for a gap. Ids of 0 or less are
    // never found, even if a record carries one.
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
        // The preferred table counts only if it is of the wanted kind. Where a kind has several
        // tables that use the same ids, a line's FLID so finds the line in its own table before
        // the others are tried in listing order.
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
        // For bases 0, 3, 3 and g = 3 the search ends past the last entry, so the third table is
        // taken and the empty second one is passed over.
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
    // The target of a slot word, and the value it stands for.
    VelkoraRecordKey TargetOf(uint32_t w) const { return w < kOtherRef ? KeyOf(w) : VelkoraRecordKey{}; }
    // A resolved slot needs no stored value: it was found by its id, so the target's own ID is the
    // field's value. Values without a target are kept apart, and a binary search finds them, which
    // needs `others` in ascending position.
    int ValueAt(const TableIndex& t, size_t at) const
    {
        const uint32_t w = t.refSlots[at];
        if (w < kOtherRef)
            return ids[w];
        if (w == kZeroRef)
            return 0;
        const auto it = std::lower_bound(t.others.begin(), t.others.end(), at,
                                         [](const Other& o, size_t a) { return o.at < a; });
        return it != t.others.end() && it->at == at ? it->value : 0;
    }

    // Ids of a table whose ids are far beyond its records: a hash map, one thread.
    void IndexSparse(TableIndex& t, const VelkoraFileData& data)
    {
        for (int i = 0; i < t.count; ++i) {
            if ((i & 4095) == 0 && Stop())
                return;
            const int id = data.Get(i)->ID();
            ids[static_cast<size_t>(t.base + i)] = id;
            if (id > 0) {
                auto [it, added] = t.sparse.try_emplace(id, i);
                if (!added) {
                    it->second = i;
                    t.duplicates = true;
                }
            }
        }
    }

    // Ids of every table: a dense slot per id where ids are compact, filled in pieces on all
    // threads; where one id occurs twice the later record wins, as in the table itself.
    void IndexIds()
    {
        constexpr int kGrain = 65536;
        std::vector<Piece> idPieces;
        std::vector<int> sparse;
        ids.resize(static_cast<size_t>(total));
        for (int i = 0; i < static_cast<int>(tables.size()); ++i) {
            TableIndex& t = tables[static_cast<size_t>(i)];
            if (t.count == 0)
                continue;
            const int slots = map.Tables[static_cast<size_t>(i)].Data->GetMaxId();
            // Dense costs 4 bytes a slot, so it is used while the slots stay below 65,536 or 8 per
            // record, whichever is more. 1,000 records with 50,000 slots are dense; with a million
            // slots they go to the hash map.
            if (slots < std::max<long long>(1 << 16, 8LL * t.count)) {
                t.dense.assign(static_cast<size_t>(slots), -1);
                for (int b = 0; b < t.count; b += kGrain)
                    idPieces.push_back({i, b, std::min(t.count, b + kGrain)});
            } else {
                sparse.push_back(i);
            }
        }
        // Hash-map tables come first, each being one task that cannot be split, so a thread starts
        // on them early.
        const int tasks = static_cast<int>(sparse.size() + idPieces.size());
        ParallelTasks(tasks, threads, [&](int k) {
            if (Stop())
                return;
            if (k < static_cast<int>(sparse.size())) {
                const int i = sparse[static_cast<size_t>(k)];
                IndexSparse(tables[static_cast<size_t>(i)], *map.Tables[static_cast<size_t>(i)].Data);
                return;
            }
            const Piece& pc = idPieces[static_cast<size_t>(k) - sparse.size()];
            TableIndex& t = tables[static_cast<size_t>(pc.table)];
            const VelkoraFileData& data = *map.Tables[static_cast<size_t>(pc.table)].Data;
            bool twice = false;
            for (int i = pc.begin; i < pc.end; ++i) {
                const int id = data.Get(i)->ID();
                ids[static_cast<size_t>(t.base + i)] = id;
                if (id <= 0 || static_cast<size_t>(id) >= t.dense.size())
                    continue;
                std::atomic_ref<int> slot(t.dense[static_cast<size_t>(id)]);
                int seen = slot.load(std::memory_order_relaxed);
                twice = twice || seen >= 0;
                // Pieces of one table run in no fixed order, so the slot keeps the highest index:
                // if record 70,000 is stored first, record 5 finds a larger number there and
                // leaves it. A plain store would let thread timing choose the record.
                while (seen < i && !slot.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
                }
            }
            if (twice)
                std::atomic_ref<bool>(t.duplicates).store(true, std::memory_order_relaxed);
        });
    }

    // Resolves records [begin, end) of a table; values without a target go to `others`.
    void ResolveRange(int table, int begin, int end, std::vector<Other>& others)
    {
        TableIndex& t = tables[static_cast<size_t>(table)];
        const VelkoraFileData& data = *map.Tables[static_cast<size_t>(table)].Data;
        const size_t n = t.refs.size();
        int fields[kMaxColumns];
        for (int i = begin; i < end; ++i) {
            const int columns = VelkoraIntFields(*data.Get(i), fields);
            for (size_t k = 0; k < n; ++k) {
                const int c = t.refs[k].Column;
                // A column beyond those written counts as 0, so the uninitialised rest of the
                // buffer is not read.
                const int id = c < columns ? fields[c] : 0;
                const size_t at = static_cast<size_t>(i) * n + k;
                int r = -1, in = -1;
                // With one table of the target kind, the search through ResolveKey would give the
                // same record, so it is left out.
                if (const int only = t.onlyTarget[k]; only >= 0) {
                    r = FindIn(tables[static_cast<size_t>(only)], id);
                    in = only;
                } else if (const VelkoraRecordKey key = ResolveKey(t.refs[k].Target, id, table);
                           key.Valid()) {
                    r = key.Index;
                    in = key.Table;
                }
                if (r >= 0) {
                    t.refSlots[at] = static_cast<uint32_t>(tables[static_cast<size_t>(in)].base + r);
                } else if (id == 0) {
                    t.refSlots[at] = kZeroRef;
                } else {
                    // Both a missing target and a negative value come here; the value is kept so
                    // that ValueAt can still report it.
                    t.refSlots[at] = kOtherRef;
                    others.push_back({static_cast<uint32_t>(at), id});
                }
            }
        }
    }

    void Build()
    {
        const int nt = static_cast<int>(map.Tables.size());
        tables.resize(static_cast<size_t>(nt));
        bases.resize(static_cast<size_t>(nt));
        slotBases.resize(static_cast<size_t>(nt));
        unsigned long long slotTotal = 0;
        for (int i = 0; i < nt; ++i) {
            const VelkoraQueryTable& q = map.Tables[static_cast<size_t>(i)];
            TableIndex& t = tables[static_cast<size_t>(i)];
            t.kind = q.FileTypeId;
            // A table without data counts 0 records and is left out of the list by kind, so later
            // steps read Data only where records exist.
            t.count = q.Data ? q.Data->Count() : 0;
            t.base = total;
            bases[static_cast<size_t>(i)] = total;
            total += t.count;
            t.refs = VelkoraRefColumns(t.kind);
            if (q.Data && t.kind > 0 && t.kind < kMaxKind)
                byKind[t.kind].push_back(i);
            // Summed in 64 bits, so the test below sees an overflow of the 32-bit numbers instead
            // of a wrapped total.
            slotTotal += static_cast<unsigned long long>(t.count) * t.refs.size();
        }
        // Global record and slot numbers are 32-bit (the top two words mark values without a
        // target); larger maps keep their records but lose the references.
        if (total >= static_cast<long long>(kOtherRef) || slotTotal > UINT32_MAX) {
            // Without reference columns no slots or pieces are made: References and Referrers come
            // back empty, while Find still works.
            for (TableIndex& t : tables)
                t.refs = {};
        }
        uint32_t slotBase = 0;
        for (int i = 0; i < nt; ++i) {
            TableIndex& t = tables[static_cast<size_t>(i)];
            t.slotBase = slotBase;
            slotBases[static_cast<size_t>(i)] = slotBase;
            slotBase += static_cast<uint32_t>(static_cast<size_t>(t.count) * t.refs.size());
        }

        // The ids of every table must be in place first, as a field may name a record of a table
        // further down the list.
        IndexIds();
        if (Stop())
            return;

        // Forward references in pieces.
        constexpr int kGrain = 8192;
        for (int i = 0; i < nt; ++i) {
            TableIndex& t = tables[static_cast<size_t>(i)];
            if (t.refs.empty() || t.count == 0)
                continue;
            for (const VelkoraRefColumn& r : t.refs) {
                const auto& of = byKind[r.Target];
                t.onlyTarget.push_back(of.size() == 1 ? of.front() : -1);
            }
            t.refSlots.resize(static_cast<size_t>(t.count) * t.refs.size());
            for (int b = 0; b < t.count; b += kGrain)
                pieces.push_back({i, b, std::min(t.count, b + kGrain)});
        }
        // Each task appends to its own list, so no lock is needed; the lists are joined after the
        // threads have ended.
        std::vector<std::vector<Other>> others(pieces.size());
        ParallelTasks(static_cast<int>(pieces.size()), threads, [&](int p) {
            if (Stop())
                return;
            const Piece& pc = pieces[static_cast<size_t>(p)];
            ResolveRange(pc.table, pc.begin, pc.end, others[static_cast<size_t>(p)]);
        });
        // Pieces run in table and record order, so each table's values stay in slot order.
        for (size_t p = 0; p < pieces.size(); ++p) {
            auto& to = tables[static_cast<size_t>(pieces[p].table)].others;
            to.insert(to.end(), others[p].begin(), others[p].end());
        }
    }

    // The record and the slot of a global slot number.
    VelkoraReferrer SlotKey(uint32_t s) const
    {
        const auto it = std::upper_bound(slotBases.begin(), slotBases.end(), s);
        // The last table with slots whose first slot is not above s.
        const int table = static_cast<int>(it - slotBases.begin()) - 1;
        const TableIndex& t = tables[static_cast<size_t>(table)];
        // With slotBase 100 and 4 reference columns, s = 113 gives at = 13, so record 3 and slot
        // 1.
        const size_t at = s - t.slotBase, n = t.refs.size();
        VelkoraReferrer r;
        r.Source = {table, static_cast<int>(at / n)};
        r.Slot = static_cast<int>(at % n);
        r.Field = t.refs[at % n].Name;
        return r;
    }

    // Inverse: count per target, place, then order each target's list.
    void BuildInverse()
    {
        // invStart stays empty in this case, and Referrers then returns an empty list.
        if (total >= static_cast<long long>(kOtherRef))
            return;
        // One entry more than records, so that each record's list ends where the next begins.
        // Counts go one place up, at w + 1, so the running sum turns them into starts: counts 2,
        // 0, 1 are stored as 0, 2, 0, 1 and become 0, 2, 2, 3.
        invStart.assign(static_cast<size_t>(total) + 1, 0);
        // Relaxed order is enough for the counters, as ParallelTasks joins its threads before the
        // sums are read.
        ParallelTasks(static_cast<int>(pieces.size()), threads, [&](int p) {
            if (Stop())
                return;
            const Piece& pc = pieces[static_cast<size_t>(p)];
            const TableIndex& t = tables[static_cast<size_t>(pc.table)];
            const size_t n = t.refs.size();
            for (size_t at = static_cast<size_t>(pc.begin) * n; at < static_cast<size_t>(pc.end) * n; ++at)
                if (const uint32_t w = t.refSlots[at]; w < kOtherRef)
                    std::atomic_ref<uint32_t>(invStart[w + 1]).fetch_add(1, std::memory_order_relaxed);
        });
        if (Stop())
            return;
        for (size_t g = 1; g < invStart.size(); ++g)
            invStart[g] += invStart[g - 1];
        inv.assign(invStart.back(), 0);
        // Next free place in each record's list; a copy, as invStart itself must keep the starts
        // for the readers.
        std::vector<uint32_t> cursor(invStart.begin(), invStart.end() - 1);
        ParallelTasks(static_cast<int>(pieces.size()), threads, [&](int p) {
            if (Stop())
                return;
            const Piece& pc = pieces[static_cast<size_t>(p)];
            const TableIndex& t = tables[static_cast<size_t>(pc.table)];
            const size_t n = t.refs.size();
            for (size_t at = static_cast<size_t>(pc.begin) * n; at < static_cast<size_t>(pc.end) * n; ++at) {
                const uint32_t w = t.refSlots[at];
                if (w >= kOtherRef)
                    continue;
                // fetch_add hands each place to one thread, so two referrers of one record do not
                // overwrite each other.
                const uint32_t pos =
                    std::atomic_ref<uint32_t>(cursor[w]).fetch_add(1, std::memory_order_relaxed);
                inv[pos] = t.slotBase + static_cast<uint32_t>(at);
            }
        });
        if (Stop())
            return;
        ParallelRanges(total, 65536, threads, [&](long long b, long long e) {
            if (Stop())
                return;
            for (long long g = b; g < e; ++g) {
                // Threads placed the slots in no fixed order; sorting puts them in table, record
                // and slot order, the same for any number of threads.
                auto first = inv.begin() + invStart[static_cast<size_t>(g)];
                auto last = inv.begin() + invStart[static_cast<size_t>(g) + 1];
                if (last - first > 1)
                    std::sort(first, last);
            }
        });
    }
};

VelkoraRefGraph::VelkoraRefGraph(VelkoraQueryMap map, int threads, bool inverse,
                                 std::function<bool()> cancelled)
    : m(std::make_unique<Impl>())
{
    m->map = std::move(map);
    m->threads = ThreadCount(threads);
    m->cancel = std::move(cancelled);
    m->Build();
    if (inverse && !m->Stop())
        BuildInverse();
    // Asks once more: a stop in the last pass, or one asked for now, empties the graph rather than
    // leaving it half built.
    if (m->Stop())
        m->Forget();
    // The callback serves construction only; an inverse built later runs without it, and what it
    // captured need not live on.
    m->cancel = nullptr;
}

bool VelkoraRefGraph::Cancelled() const { return m->stopped.load(); }

void VelkoraRefGraph::BuildInverse() const
{
    // Const and open to several threads: the first caller builds, and others wait until the lists
    // are complete.
    std::call_once(m->inverseOnce, [this] { m->BuildInverse(); });
}

// Defined where Impl is a complete type, as unique_ptr needs to delete it.
VelkoraRefGraph::~VelkoraRefGraph() = default;
VelkoraRefGraph::VelkoraRefGraph(VelkoraRefGraph&&) noexcept = default;
VelkoraRefGraph& VelkoraRefGraph::operator=(VelkoraRefGraph&&) noexcept = default;

const VelkoraQueryMap& VelkoraRefGraph::Map() const { return m->map; }
int VelkoraRefGraph::TableCount() const { return static_cast<int>(m->tables.size()); }
// No range check, unlike the other lookups by table here: the caller passes an index from 0 to
// below TableCount().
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
    // Holds also ensures that Data is set, since a table without data has no records.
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
        const int value = m->ValueAt(t, at);
        // Fields of 0 or less are left out, so the list can be shorter than the reference columns;
        // Slot keeps the real position. An id without a record stays in the list with an invalid
        // Target.
        if (value <= 0)
            continue;
        VelkoraRef r;
        r.Slot = static_cast<int>(k);
        r.Field = t.refs[k].Name;
        r.TargetKind = t.refs[k].Target;
        r.TargetId = value;
        r.Target = m->TargetOf(t.refSlots[at]);
        out.push_back(r);
    }
    return out;
}

std::vector<VelkoraReferrer> VelkoraRefGraph::Referrers(VelkoraRecordKey key) const
{
    std::vector<VelkoraReferrer> out;
    if (!m->Holds(key))
        return out;
    BuildInverse();
    if (m->invStart.empty())
        return out;
    const uint32_t g = m->Global(key);
    for (uint32_t p = m->invStart[g]; p < m->invStart[g + 1]; ++p)
        out.push_back(m->SlotKey(m->inv[p]));
    return out;
}

int VelkoraRefGraph::IdOf(VelkoraRecordKey key) const
{
    if (!m->Holds(key))
        return 0;
    return m->ids[static_cast<size_t>(m->Global(key))];
}

bool VelkoraRefGraph::HasDuplicateIds(int table) const
{
    return table >= 0 && table < TableCount() && m->tables[static_cast<size_t>(table)].duplicates;
}

// Gives the field as read, negative values included; 0 also stands for an unknown key or slot.
int VelkoraRefGraph::RefValue(VelkoraRecordKey key, int slot) const
{
    if (!m->Holds(key))
        return 0;
    const auto& t = m->tables[static_cast<size_t>(key.Table)];
    if (slot < 0 || static_cast<size_t>(slot) >= t.refs.size())
        return 0;
    return m->ValueAt(t, static_cast<size_t>(key.Index) * t.refs.size() + static_cast<size_t>(slot));
}

// Invalid for a zero field, an id without a record, an unknown key and an unknown slot alike;
// RefValue tells the first two apart.
VelkoraRecordKey VelkoraRefGraph::RefTarget(VelkoraRecordKey key, int slot) const
{
    if (!m->Holds(key))
        return {};
    const auto& t = m->tables[static_cast<size_t>(key.Table)];
    if (slot < 0 || static_cast<size_t>(slot) >= t.refs.size())
        return {};
    return m->TargetOf(
        t.refSlots[static_cast<size_t>(key.Index) * t.refs.size() + static_cast<size_t>(slot)]);
}

uint32_t VelkoraRefGraph::GlobalOf(VelkoraRecordKey key) const
{
    // kZeroRef can stand for an unknown key because the top two words are reserved and not used as
    // record numbers.
    return m->Holds(key) ? m->Global(key) : kZeroRef;
}

VelkoraRecordKey VelkoraRefGraph::KeyOf(uint32_t global) const
{
    return global < m->total ? m->KeyOf(global) : VelkoraRecordKey{};
}

std::span<const uint32_t> VelkoraRefGraph::RefSlots(int table) const
{
    if (table < 0 || table >= TableCount())
        return {};
    // The raw words, records times reference columns, row by row; a word from kOtherRef up is a
    // mark, not a record number. Empty for a table without reference columns or records.
    return m->tables[static_cast<size_t>(table)].refSlots;
}

std::span<const int> VelkoraRefGraph::RecordIds(int table) const
{
    if (table < 0 || table >= TableCount())
        return {};
    const auto& t = m->tables[static_cast<size_t>(table)];
    return std::span<const int>(m->ids).subspan(static_cast<size_t>(t.base), static_cast<size_t>(t.count));
}

std::span<const int> VelkoraRefGraph::RecordIds() const { return m->ids; }

int VelkoraRefGraph::Threads() const { return m->threads; }

size_t VelkoraRefGraph::MemoryBytes() const
{
    size_t bytes = m->invStart.capacity() * sizeof(uint32_t) + m->inv.capacity() * sizeof(uint32_t);
    bytes += m->ids.capacity() * sizeof(int);
    for (const auto& t : m->tables) {
        bytes += t.refSlots.capacity() * sizeof(uint32_t) + t.others.capacity() * sizeof(Impl::Other);
        // An estimate: the hash map is counted with 16 extra bytes an entry, and the table data
        // behind the map is left out.
        bytes += t.dense.capacity() * sizeof(int) + t.sparse.size() * (sizeof(std::pair<int, int>) + 16);
        bytes += t.onlyTarget.capacity() * sizeof(int);
    }
    return bytes;
}
