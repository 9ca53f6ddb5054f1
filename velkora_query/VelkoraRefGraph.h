// The reference graph of a read map: every id field and the record it names, forward and
// inverse, built once per load.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "VelkoraDiagnostic.h"
#include "VelkoraFileData.h"

// One listed table of a read map.
struct VelkoraQueryTable
{
    std::wstring FileName;                 // as listed (decoded last path component)
    std::filesystem::path Path;            // full path
    int FileTypeId = -1;                   // listed kind
    int Result = -1;                       // read result code (0: read)
    const VelkoraFileData* Data = nullptr; // its records; null when it was not read
};

// A read map: what a graph is built on. The tables' data must outlive the graph.
struct VelkoraQueryMap
{
    std::filesystem::path Folder;
    std::string Layout;                         // "1.00", "1.10" or "names"
    std::vector<VelkoraQueryTable> Tables;      // in listing order
    std::vector<VelkoraDiagnostic> Diagnostics; // the listing's, then every table's
};

// The map of a VelkoraReadFolder result (which must outlive it) read from `folder`.
struct VelkoraReadResult;
VelkoraQueryMap VelkoraQueryMapOf(const VelkoraReadResult& read, const std::filesystem::path& folder);

// Which column names which kind. FileTypeId 0 stands for every feature kind (11-37).
struct VelkoraRefRule
{
    int FileTypeId;
    const char* Column;
    int Target;
};
// The one table of reference columns; column names are those of VelkoraColumns.
std::span<const VelkoraRefRule> VelkoraRefRules();

// A reference column of a kind: its position in VelkoraColumns(kind), its name, its target kind.
struct VelkoraRefColumn
{
    int Column;
    const char* Name;
    int Target;
};
// The reference columns of a kind in column order (empty for points and unknown ids).
std::span<const VelkoraRefColumn> VelkoraRefColumns(int fileTypeId);

// One record of a map: position of its table in VelkoraQueryMap::Tables and its position there.
struct VelkoraRecordKey
{
    int Table = -1;
    int Index = -1;
    bool Valid() const { return Table >= 0 && Index >= 0; }
    auto operator<=>(const VelkoraRecordKey&) const = default;
};

// One id field (> 0) of a record and the record it names.
struct VelkoraRef
{
    int Slot = 0;            // position in VelkoraRefColumns(kind)
    const char* Field = "";  // column name
    int TargetKind = 0;      // file type id of the named kind
    int TargetId = 0;        // the field's value
    VelkoraRecordKey Target; // not Valid() when no table of the kind holds the id
    bool Missing() const { return !Target.Valid(); }
};

// A record that names another one, and through which field.
struct VelkoraReferrer
{
    VelkoraRecordKey Source;
    int Slot = 0;
    const char* Field = "";
};

// Const members may be called from several threads at once.
class VelkoraRefGraph
{
public:
    // Indexes every table's ids and resolves every reference, on `threads` threads (0: all
    // cores); with `inverse`, the index of referrers too (else it is built when first asked for).
    // `cancelled` (safe to call from any thread) is polled every few thousand records; once it
    // returns true the build ends soon and the graph is left without tables (Cancelled()).
    explicit VelkoraRefGraph(VelkoraQueryMap map, int threads = 0, bool inverse = true,
                             std::function<bool()> cancelled = {});
    ~VelkoraRefGraph();
    VelkoraRefGraph(VelkoraRefGraph&&) noexcept;
    VelkoraRefGraph& operator=(VelkoraRefGraph&&) noexcept;

    // The build was cancelled: the graph holds no table and no record.
    bool Cancelled() const;

    const VelkoraQueryMap& Map() const;
    int TableCount() const;
    const VelkoraQueryTable& Table(int table) const;
    // Records of one table (0 when it was not read), and of all tables.
    int RecordCount(int table) const;
    long long RecordCount() const;
    // The record's object, or null for a key outside the map.
    const VKBaseObj* Object(VelkoraRecordKey key) const;
    // 1-based line of the record in its table file.
    int LineOf(VelkoraRecordKey key) const;
    // Tables of a kind that were read, in listing order.
    std::span<const int> TablesOfKind(int fileTypeId) const;

    // The record's ID (0 for a key outside the map), without touching the record.
    int IdOf(VelkoraRecordKey key) const;
    // True when some ID occurs twice in the table.
    bool HasDuplicateIds(int table) const;
    // The record registered under id in one table (the last one read with that id).
    VelkoraRecordKey Find(int table, int id) const;
    // The record of a kind with the id: in preferTable first when it is of that kind, then in
    // every table of the kind in listing order.
    VelkoraRecordKey Resolve(int fileTypeId, int id, int preferTable = -1) const;

    // The id fields (> 0) of a record in column order, resolved.
    std::vector<VelkoraRef> References(VelkoraRecordKey key) const;
    // Builds the index of referrers if it is not there yet (once; safe from several threads).
    void BuildInverse() const;
    // The records that name this one, by table, record and column.
    std::vector<VelkoraReferrer> Referrers(VelkoraRecordKey key) const;
    // Raw access by slot of VelkoraRefColumns: the field's value and its target (not Valid()
    // when the value is 0 or less, or the target is missing).
    int RefValue(VelkoraRecordKey key, int slot) const;
    VelkoraRecordKey RefTarget(VelkoraRecordKey key, int slot) const;

    // Records are numbered across the map table by table in listing order (the global number:
    // the first record of a table follows the last of the one before); GlobalOf gives kZeroRef
    // and KeyOf an invalid key for what is outside the map.
    uint32_t GlobalOf(VelkoraRecordKey key) const;
    VelkoraRecordKey KeyOf(uint32_t global) const;

    // The reference slots of a whole table, row by row (RecordCount(table) rows of
    // VelkoraRefColumns(kind).size() slots), for passes over many records: the global number
    // of the target (whose ID is the field's value), kZeroRef for a value of 0, or kOtherRef
    // for a value without a target (RefValue gives it).
    static constexpr uint32_t kZeroRef = 0xFFFFFFFFu;
    static constexpr uint32_t kOtherRef = 0xFFFFFFFEu;
    std::span<const uint32_t> RefSlots(int table) const;
    // The records' IDs of one table, and of the map by global number.
    std::span<const int> RecordIds(int table) const;
    std::span<const int> RecordIds() const;

    // Threads the graph was built with, and the memory its indexes take.
    int Threads() const;
    size_t MemoryBytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
