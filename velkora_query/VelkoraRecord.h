// One record of a read map as a person asks about it: its fields by column name, its
// computed values, its references resolved and its referrers; and search by table and id.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelkoraColumns.h"
#include "VelkoraRefGraph.h"

// Short name of a kind as people type and read it: "point", "lane", "whiteline",
// "crosswalk"; kinds without an English table name use their class name ("shoulderconcrete").
// Empty for an id without a table.
std::wstring VelkoraKindName(int fileTypeId);

// The file a reference to a kind names: the first table of the kind in the map, else the
// kind's usual file name in the map's layout ("line.csv", "交差点.csv", "intersection.csv").
std::wstring VelkoraTargetFile(const VelkoraRefGraph& graph, int fileTypeId);

// Text for one line of tool output: UTF-8, with control characters (a CR or an escape inside a
// field or a file name) written as \xNN, so that a record stays on its line and cannot drive
// the terminal.
std::string VelkoraLineText(std::wstring_view text);

// A real in the shortest fixed form that reads back to the same double ("0.5", "-1234.25", "3").
std::wstring VelkoraFormatReal(double v);
// A field value as text: integers in decimal, reals as VelkoraFormatReal, a character as
// itself (empty for 0), text as it is.
std::wstring VelkoraFormatValue(const VelkoraFieldValue& v);

// One field of a record: the column name and its value as text. Extra fields are columns that
// the file's header holds beyond the kind's own, kept as text.
struct VelkoraFieldText
{
    std::wstring Name;
    std::wstring Value;
    bool Extra = false;
};
// Every field of a record in column order, then its extra fields; empty for an unknown key.
std::vector<VelkoraFieldText> VelkoraRecordFields(const VelkoraRefGraph& graph, VelkoraRecordKey key);
// One field of an object by its column name (as in VelkoraColumns), or nothing.
std::optional<VelkoraFieldValue> VelkoraFieldByName(const VKBaseObj& obj, std::string_view column);

// A point of the map in the tables' own coordinates.
struct VelkoraMapPoint
{
    int Id = 0;
    VelkoraRecordKey Key;
    double Bx = 0, Ly = 0, H = 0;
};

// Where a record lies and what it measures. A line-like record (line, lane between its nodes,
// a feature on a line) has a length; an area-like one (area, a feature on an area) an area.
struct VelkoraRecordGeometry
{
    std::vector<VelkoraMapPoint> Points; // in order (an area's outline without repeating its start)
    bool HasLength = false;
    double Length = 0; // along the points, in 3D
    bool HasArea = false;
    double Area = 0; // of the outline in the plane of Bx, Ly
    bool HasHeight = false;
    double MinH = 0, MaxH = 0;
    bool Complete = true; // false when a reference on the way is missing or a chain breaks
};
VelkoraRecordGeometry VelkoraGeometry(const VelkoraRefGraph& graph, VelkoraRecordKey key);

// The outline of an area: the lines from SLID along FLID to ELID.
enum class VelkoraChainEnd
{
    Reached, // ELID reached
    Missing, // SLID, ELID or a FLID on the way names no line, or the chain stops (FLID <= 0)
    Cycle,   // the chain comes back to a line it passed before reaching ELID
};
struct VelkoraAreaChain
{
    VelkoraChainEnd End = VelkoraChainEnd::Missing;
    std::vector<VelkoraRecordKey> Lines; // the lines walked, in order
    VelkoraRecordKey Last;               // the line where the walk ended (ELID when reached)
};
VelkoraAreaChain VelkoraWalkArea(const VelkoraRefGraph& graph, VelkoraRecordKey area);
// The same into `chain`, whose memory is used again.
void VelkoraWalkArea(const VelkoraRefGraph& graph, VelkoraRecordKey area, VelkoraAreaChain& chain);

// A reference as a person reads it: "FNID → node 12 → point 33 (x, y, z)"; nodes, vectors,
// poles and trajectory stations are followed to their point. A missing target ends the text
// with " (missing)".
std::wstring VelkoraDescribeRef(const VelkoraRefGraph& graph, const VelkoraRef& ref);
// A record as a person reads it: "lane 1324" ("point 33 (x, y, z)" for points).
std::wstring VelkoraDescribeRecord(const VelkoraRefGraph& graph, VelkoraRecordKey key);

// Search by table and id. The query is "TABLE ID", "TABLE:ID" or a bare "ID". TABLE is a
// listed file name ("lane.csv", "白線.csv"), that name without ".csv", a kind name
// ("whiteline", also "whiteLine" or the class name "pedestriancrossing") or an idx.csv code
// ("P001"), compared without regard to ASCII case. A bare id is searched in every table.
enum class VelkoraSearchStatus
{
    Found,        // Hits holds one record or more, in listing order
    Empty,        // nothing was typed
    BadQuery,     // not of the forms above (the id is not a whole number)
    UnknownTable, // no listed table goes by that name
    NotFound,     // no record with the id in the named tables
};
struct VelkoraSearchResult
{
    VelkoraSearchStatus Status = VelkoraSearchStatus::Empty;
    std::vector<VelkoraRecordKey> Hits;
    std::wstring Table; // the table text as typed (empty for a bare id)
    long long Id = 0;
};
VelkoraSearchResult VelkoraSearch(const VelkoraRefGraph& graph, std::wstring_view query);
// The tables a table text names (as VelkoraSearch reads it), in listing order.
std::vector<int> VelkoraTablesNamed(const VelkoraRefGraph& graph, std::wstring_view table);
