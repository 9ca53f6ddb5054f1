// velkora-inspect's questions to a read map: one record (--record) and the map check (--check).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct InspectOptions;
class VelkoraRefGraph;
struct VelkoraRecordKey;
struct VelkoraReferrer;

// Takes the query option at args[k] (and its values, moving k past them): 1 taken, 0 not a
// query option, 2 bad arguments (reason in message).
int ParseInspectQueryArg(const std::vector<std::string>& args, size_t& k, InspectOptions& options,
                         std::string& message);
// After all arguments: 0 fine, 2 when the query options do not go together (reason in message).
int CheckInspectQueryArgs(const InspectOptions& options, std::string& message);
std::string InspectQueryUsage();

// --record FILE ID: "record <file> <id> line <n>", then "field <name> <value>" per field (extra
// header columns too), "value length|area|height …" and "point <id> <Bx> <Ly> <H>" for what it
// measures and where it lies, "ref <field> <file> <id>" (" missing" when the target is not
// there), and "referrer <file> <id> <field>". Exit 0; 3 when the table holds no such id;
// 2 when no listed table goes by FILE; 1 when the folder cannot be listed.
int RunInspectRecord(const InspectOptions& options, std::ostream& out, std::ostream& err);

// The records that name `key`, as VelkoraRefGraph::Referrers lists them (by table, record and
// column), found in one pass over the graph's references: a graph without its index of
// referrers answers for one record at a fraction of that index's memory.
std::vector<VelkoraReferrer> InspectReferrersOf(const VelkoraRefGraph& graph, VelkoraRecordKey key);

// --check: one "problem …" line per problem (or a JSON object with --json), then the summary.
// Exit 0 without errors (with --strict: without errors or warnings), 3 when the check found
// some, 1 when the folder cannot be listed.
int RunInspectCheck(const InspectOptions& options, std::ostream& out, std::ostream& err);
