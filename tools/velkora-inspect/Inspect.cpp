/*
 * Implements the command that lists a map folder's tables, prints the records of one table, or
 * hands over to the check and record queries. ParseInspectArgs fills the options, and RunInspect
 * picks the mode and returns the exit code. In the listing mode ListFolder reads the tables once
 * into an InspectListing, which the print functions and NoPointReason then inspect. CountBlocks
 * must come last, because it moves the table data out of that listing. Results go to out, while
 * warnings and errors go to err.
 */
#include "Inspect.h"
#include "InspectQuery.h"

#include "Figura.h"
#include "VelkoraBlocks.h"
#include "VelkoraBuildCount.h"
#include "VelkoraLoad.h"
#include "VelkoraMemory.h"
#include "VistaVKV.h"

#include <charconv>
#include <new>
#include <ostream>
#include <system_error>

namespace fs = std::filesystem;

std::string InspectUsage()
{
    return "usage: velkora-inspect FOLDER [--format 1.00|1.10|names] [--dump FILE]\n"
           "  Lists the tables of a map folder with their kind, result code and record count,\n"
           "  the data blocks the map builds (name, data id, type, element count, colour), and\n"
           "  the reader's warnings on stderr (at most 20). Exit 1 when the folder cannot be\n"
           "  listed or yields no point. --dump FILE prints the records of one listed table.\n"
           "  The first line names the layout read; without --format it is the one the folder\n"
           "  holds: 1.10 with idx.csv, else 1.00 with a Japanese-named table, else names.\n" +
           InspectQueryUsage();
}

// Returns 1 for help, with the usage text in message, and 2 for a bad argument, with the reason
// there. Otherwise the result is that of CheckInspectQueryArgs, which runs once all arguments have
// been read.
int ParseInspectArgs(const std::vector<std::string>& args, InspectOptions& o, std::string& message)
{
    bool haveFolder = false;
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a == "--help" || a == "-h") {
            message = InspectUsage();
            return 1;
        }
        if (a == "--format" || a == "--dump") {
            if (k + 1 >= args.size()) {
                message = a + " needs a value";
                return 2;
            }
            // The next argument is taken as the value whatever it looks like, so "--dump --format"
            // asks for a table named "--format". A repeated option overwrites the earlier value.
            const std::string& v = args[++k];
            if (a == "--format") {
                if (v != "1.00" && v != "1.10" && v != "names") {
                    message = "--format must be 1.00, 1.10 or names";
                    return 2;
                }
                o.format = v;
            } else {
                if (v.empty()) {
                    message = "--dump needs a file name";
                    return 2;
                }
                o.dump = v;
            }
            continue;
        }
        // Zero means the argument is not a query option and goes on to the tests below; 2 ends the
        // parsing with an error; any other value means it has been dealt with.
        if (const int q = ParseInspectQueryArg(args, k, o, message)) {
            if (q == 2)
                return 2;
            continue;
        }
        // A lone "-" is not treated as an option and becomes the folder.
        if (a.size() > 1 && a[0] == '-') {
            message = "unknown option '" + a + "'";
            return 2;
        }
        if (haveFolder) {
            message = "only one FOLDER may be given";
            return 2;
        }
        o.folder = a;
        haveFolder = true;
    }
    // An empty argument gets past the loop as a folder, so emptiness is tested here as well.
    if (!haveFolder || o.folder.empty()) {
        message = "FOLDER is required";
        return 2;
    }
    return CheckInspectQueryArgs(o, message);
}

bool ListFolder(const InspectOptions& options, InspectListing& listing, std::string& error)
{
    // Stays on detection unless --format was given.
    VelkoraFormatVersion layout = VelkoraFormatDetect;
    if (!options.format.empty())
        VelkoraParseLayout(options.format, layout);
    listing.read = VelkoraReadFolder(options.folder, layout);
    // What the reading threads freed goes back to the system before the next stage grows.
    VelkoraReleaseFreeMemory();
    // Set before the result is tested, because RunInspect prints the layout line for a folder that
    // could not be listed too.
    listing.format = VelkoraLayoutName(listing.read.layout);
    if (listing.read.listing == VelkoraOk)
        return true;
    error = VelkoraListingProblem(listing.read);
    return false;
}

// Returns an empty string when points were read. The first table of kind 1 decides, and later ones
// are not looked at.
std::string NoPointReason(const InspectListing& listing)
{
    for (const VelkoraReadTable& t : listing.read.tables) {
        if (t.fileTypeId != 1)
            continue;
        if (t.data->Count() > 0)
            return {};
        std::string why =
            t.result == VelkoraOk ? "no record after the header" : "result " + std::to_string(t.result);
        // The first diagnostic of Error severity replaces the general reason; milder ones are
        // passed over.
        for (const VelkoraDiagnostic& d : t.data->Diagnostics()) {
            if (d.Severity == VelkoraSeverity::Error) {
                why = VelkoraToUtf8(d.Reason);
                break;
            }
        }
        return "no point read from " + VelkoraToUtf8(t.fileName) + " (" + why + ")";
    }
    return "no point read from point.csv (not listed)";
}

void PrintTables(const InspectListing& listing, std::ostream& out)
{
    for (const VelkoraReadTable& t : listing.read.tables)
        out << "table " << VelkoraToUtf8(t.fileName) << " kind " << t.fileTypeId << " result " << t.result
            << " records " << t.data->Count() << "\n";
}

void PrintDiagnostics(const InspectListing& listing, std::ostream& err)
{
    for (const std::string& line : VelkoraDiagnosticLines(listing.read.diagnostics))
        err << line << "\n";
}

// Joins the fields with commas, without quoting. A NUL character field adds nothing between its
// commas, so 5, NUL and 7 become "5,,7".
std::string FormatRecord(const VKBaseObj& obj)
{
    std::string line;
    bool first = true;
    for (const VelkoraFieldValue& v : VelkoraFields(obj)) {
        if (!first)
            line += ',';
        first = false;
        char buf[64];
        if (const int* i = std::get_if<int>(&v)) {
            // to_chars ignores the locale and writes no terminator, so the returned end pointer
            // marks how much to append. An int needs at most 11 characters.
            line.append(buf, std::to_chars(buf, buf + sizeof buf, *i).ptr);
        } else if (const double* d = std::get_if<double>(&v)) {
            // Fixed notation: the map format has no exponents.
            char wide[400];
            // The largest double has 309 digits before the point and the smallest ones need more
            // than 320 places after it, so the 64 bytes of buf would not do. The digits are the
            // fewest that read back as the same value.
            line.append(wide, std::to_chars(wide, wide + sizeof wide, *d, std::chars_format::fixed).ptr);
        } else if (const char* c = std::get_if<char>(&v)) {
            if (*c != '\0')
                line += *c;
        } else {
            line += VelkoraToUtf8(std::get<std::wstring>(v));
        }
    }
    return line;
}

// Moves each table's data out of the listing, so nothing may read the records or their counts
// there afterwards.
std::vector<VelkoraBlockInfo> CountBlocks(InspectListing& listing)
{
    std::vector<VelkoraBlockInfo> blocks;
    const int n = static_cast<int>(listing.read.tables.size());
    try {
        std::vector<VelkoraFileData> tables(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            tables[static_cast<std::size_t>(i)] =
                std::move(*listing.read.tables[static_cast<std::size_t>(i)].data);
        VelkoraBuildOptions options;
        options.threads = 0;
        options.releaseTables = true;
        if (!VelkoraCountDataBlocks(tables.data(), n, VistaVKV::Instance().Property().ColorTable(), options,
                                    blocks))
            blocks.clear();
    } catch (const std::bad_alloc&) {
        // Running out of memory gives the same empty list as a failed count, never a partly filled
        // one.
        blocks.clear();
    }
    return blocks;
}

int RunInspect(const InspectOptions& options, std::ostream& out, std::ostream& err)
{
    // The check query comes before the record query, and both before --dump, when several are set.
    if (options.check)
        return RunInspectCheck(options, out, err);
    if (options.record)
        return RunInspectRecord(options, out, err);
    InspectListing listing;
    std::string error;
    // The result is kept for later, since both modes below report a failed listing in their own
    // way.
    const bool listed = ListFolder(options, listing, error);
    if (!options.dump.empty()) {
        if (!listed) {
            err << "velkora-inspect: " << error << "\n";
            return 1;
        }
        // File names are held as wide strings, so the argument is decoded first; the comparison is
        // exact, including case.
        const std::wstring wanted = VelkoraDecodeText(options.dump);
        for (const VelkoraReadTable& t : listing.read.tables) {
            if (t.fileName != wanted)
                continue;
            // Records that could be read are printed even when the table's result is an error; the
            // exit code then tells the two apart.
            for (int r = 0; r < t.data->Count(); ++r)
                out << FormatRecord(*t.data->Get(r)) << "\n";
            // Narrowed down to this table, so warnings about the others stay out of the output.
            std::vector<VelkoraDiagnostic> own;
            for (const VelkoraDiagnostic& d : listing.read.diagnostics)
                if (d.FileName == t.fileName)
                    own.push_back(d);
            for (const std::string& line : VelkoraDiagnosticLines(own))
                err << line << "\n";
            if (t.result != VelkoraOk) {
                err << "velkora-inspect: cannot read " << options.dump << " (result " << t.result << ")\n";
                return 1;
            }
            return 0;
        }
        err << "velkora-inspect: no listed table is named " << options.dump << "\n";
        // A name that is not in the listing counts as a wrong argument, hence 2 and not the 1 of a
        // failed read.
        return 2;
    }
    out << "layout " << listing.format << "\n";
    PrintTables(listing, out);
    PrintDiagnostics(listing, err);
    // Tested only after printing, so whatever tables and warnings the reading produced are shown
    // before the error.
    if (!listed) {
        err << "velkora-inspect: " << error << "\n";
        return 1;
    }
    // Needs the record counts, so it must run before CountBlocks empties the tables. Without
    // points no blocks are counted.
    const std::string noPoint = NoPointReason(listing);
    if (!noPoint.empty()) {
        err << "velkora-inspect: " << noPoint << "\n";
        return 1;
    }
    // The blocks are counted from the tables read for the listing (which empties them), as
    // the element build decides them but without holding the elements.
    for (const VelkoraBlockInfo& block : CountBlocks(listing))
        out << VelkoraFormatBlockLine(block) << "\n";
    return 0;
}
