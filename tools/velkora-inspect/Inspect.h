// What the reader lists and reads in a map folder, as text.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "VelkoraBlocks.h"
#include "VelkoraRoad.h"

struct InspectOptions
{
    std::filesystem::path folder;
    std::string format;     // "1.00", "1.10", "names"; empty: by what the folder holds
    std::string dump;       // file name of one listed table whose records are printed instead
    bool record = false;    // --record: one record of one table
    std::string recordFile; // its table (a listed file name, or a kind name)
    int recordId = 0;
    bool check = false;  // --check: the map's problems instead of the listing
    bool json = false;   // --check output as JSON objects
    bool strict = false; // --check fails on warnings too
};

// 0: options ready; 1: help was asked for (usage in message); 2: bad arguments (reason in message).
int ParseInspectArgs(const std::vector<std::string>& args, InspectOptions& options, std::string& message);
std::string InspectUsage();

// A folder as the reader read it.
struct InspectListing
{
    std::string format; // the layout read
    VelkoraReadResult read;
};

// Lists and reads the folder in the chosen layout (or the one it holds); false when the
// listing failed (reason in error; the tables listed before the failure are still read).
bool ListFolder(const InspectOptions& options, InspectListing& listing, std::string& error);

// "table <file name> kind <id> result <code> records <count>" per table, in listing order.
void PrintTables(const InspectListing& listing, std::ostream& out);
// "warning <file name>:<line> <reason>" per warning (the listing's, then each table's), at
// most 20, then a count of the rest.
void PrintDiagnostics(const InspectListing& listing, std::ostream& err);
// Why the folder yields no point ("no point read from point.csv (...)"); empty when it does.
std::string NoPointReason(const InspectListing& listing);
// The data blocks the map of a listed folder builds, with their element counts, counted
// without making the elements; the listing's tables are emptied.
std::vector<VelkoraBlockInfo> CountBlocks(InspectListing& listing);

// One record as text: the fields in column order separated by ','; integers in decimal,
// reals in the shortest fixed form that reads back to the same double, a character as itself,
// text as UTF-8.
std::string FormatRecord(const VKBaseObj& obj);

// The whole program: returns the exit code (0 listed, 1 the folder cannot be listed, its
// listing ended early or it yields no point, 2 bad arguments; --record and --check also 3,
// see InspectQuery.h).
int RunInspect(const InspectOptions& options, std::ostream& out, std::ostream& err);
