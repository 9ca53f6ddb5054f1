/*
 * Answers two questions about a map folder: what one record holds and which records refer to it,
 * and which problems the map has. Options are first taken one at a time into InspectOptions, and
 * their combinations are judged once the whole command line is known. Both runs then read the
 * folder through the same helper, build a VelkoraRefGraph from the tables read and print line by
 * line to out, while reasons for failure go to err. The graph is made without its index of
 * referrers, so the record run finds them by a pass over the reference slots.
 */
#include "InspectQuery.h"

#include <charconv>
#include <ostream>

#include "Inspect.h"
#include "VelkoraQuery.h"

namespace {

// Listing results after which nothing can be read (an unknown code keeps what came before it).
bool ListingFailed(int listing)
{
    return listing == VelkoraNoFolder || listing == VelkoraMissing || listing == VelkoraNoPoint ||
           listing == VelkoraCannotOpen;
}

std::string U(const std::wstring& s) { return VelkoraLineText(s); }

} // namespace

int ParseInspectQueryArg(const std::vector<std::string>& args, size_t& k, InspectOptions& o,
                         std::string& message)
{
    const std::string& a = args[k];
    if (a == "--check") {
        o.check = true;
        return 1;
    }
    if (a == "--json") {
        o.json = true;
        return 1;
    }
    if (a == "--strict") {
        o.strict = true;
        return 1;
    }
    if (a != "--record")
        return 0;
    // Both values must exist: for FOLDER --record FILE, k is 1 and there are 3 arguments, so 1 + 2
    // >= 3 refuses it.
    if (k + 2 >= args.size()) {
        message = "--record needs a FILE and an ID";
        return 2;
    }
    const std::string& file = args[k + 1];
    const std::string& id = args[k + 2];
    int value = 0;
    const auto r = std::from_chars(id.data(), id.data() + id.size(), value);
    // from_chars stops at the first character that is no digit, so the end pointer has to be
    // compared too: "12x" parses as 12 but leaves the x over. A value too large for int sets ec.
    if (file.empty() || r.ec != std::errc() || r.ptr != id.data() + id.size()) {
        message = "--record needs a FILE and a whole-number ID";
        return 2;
    }
    // The options change only after both values have passed. k ends on the ID, the last argument
    // used, so the caller still steps on by one, as after a one-word option.
    o.recordFile = file;
    o.recordId = value;
    o.record = true;
    k += 2;
    return 1;
}

int CheckInspectQueryArgs(const InspectOptions& o, std::string& message)
{
    // This cannot be judged while parsing, because --json may stand before --check.
    if ((o.json || o.strict) && !o.check) {
        message = "--json and --strict go with --check";
        return 2;
    }
    // Each chosen mode counts as 1, so --check with --dump gives 2 and is refused; no mode at all
    // is fine here.
    if (static_cast<int>(o.check) + static_cast<int>(o.record) + static_cast<int>(!o.dump.empty()) > 1) {
        message = "--check, --record and --dump exclude each other";
        return 2;
    }
    return 0;
}

std::string InspectQueryUsage()
{
    return "   or: velkora-inspect FOLDER [--format 1.00|1.10|names] --record FILE ID\n"
           "   or: velkora-inspect FOLDER [--format 1.00|1.10|names] --check [--json] [--strict]\n"
           "  --record prints one record: its fields, what it measures, its references and the\n"
           "  records that name it (exit 3 when FILE has no such ID). --check lists every problem\n"
           "  of the map and a summary (exit 3 on errors, or also on warnings with --strict;\n"
           "  --json writes one JSON object per line instead).\n";
}

namespace {

// Goes by the listing code and not by ListFolder's return value: a listing that broke off at an
// unknown code still holds the tables before it, and these can be queried.
bool Read(const InspectOptions& options, InspectListing& listing, std::ostream& err)
{
    std::string error;
    ListFolder(options, listing, error);
    if (ListingFailed(listing.read.listing)) {
        err << "velkora-inspect: " << error << "\n";
        return false;
    }
    return true;
}

} // namespace

std::vector<VelkoraReferrer> InspectReferrersOf(const VelkoraRefGraph& graph, VelkoraRecordKey key)
{
    std::vector<VelkoraReferrer> out;
    // A key without a record, such as a default one, has no referrers and no global number to
    // search for.
    if (!graph.Object(key))
        return out;
    const uint32_t target = graph.GlobalOf(key);
    for (int t = 0; t < graph.TableCount(); ++t) {
        const std::span<const VelkoraRefColumn> refs = VelkoraRefColumns(graph.Table(t).FileTypeId);
        const std::span<const uint32_t> refSlots = graph.RefSlots(t);
        // Tables without reference columns are passed over, which also keeps the divisor below
        // from being zero.
        if (refs.empty())
            continue;
        for (size_t at = 0; at < refSlots.size(); ++at) {
            if (refSlots[at] != target)
                continue;
            VelkoraReferrer r;
            // The slots lie record after record, one per reference column. With 3 such columns,
            // slot 7 is record 7 / 3 = 2, column 7 % 3 = 1.
            r.Source = {t, static_cast<int>(at / refs.size())};
            r.Slot = static_cast<int>(at % refs.size());
            r.Field = refs[static_cast<size_t>(r.Slot)].Name;
            out.push_back(r);
        }
    }
    return out;
}

int RunInspectRecord(const InspectOptions& options, std::ostream& out, std::ostream& err)
{
    InspectListing listing;
    if (!Read(options, listing, err))
        return 1;
    // One record's referrers need no index of every record's.
    const VelkoraRefGraph graph(VelkoraQueryMapOf(listing.read, options.folder), 0, false);
    const std::vector<int> tables = VelkoraTablesNamed(graph, VelkoraDecodeText(options.recordFile));
    if (tables.empty()) {
        err << "velkora-inspect: no listed table is named " << options.recordFile << "\n";
        return 2;
    }
    VelkoraRecordKey key;
    // Several tables can go by one name; the first of them that holds the ID is taken.
    for (int t : tables)
        if (!key.Valid())
            key = graph.Find(t, options.recordId);
    if (!key.Valid()) {
        err << "velkora-inspect: " << options.recordFile << " has no record " << options.recordId << "\n";
        return 3;
    }
    const std::string file = U(graph.Table(key.Table).FileName);
    out << "record " << file << " " << options.recordId << " line " << graph.LineOf(key) << "\n";
    for (const VelkoraFieldText& f : VelkoraRecordFields(graph, key))
        out << "field " << U(f.Name) << " " << U(f.Value) << "\n";
    const VelkoraRecordGeometry geo = VelkoraGeometry(graph, key);
    if (geo.HasLength)
        out << "value length " << U(VelkoraFormatReal(geo.Length)) << "\n";
    if (geo.HasArea)
        out << "value area " << U(VelkoraFormatReal(geo.Area)) << "\n";
    if (geo.HasHeight)
        out << "value height " << U(VelkoraFormatReal(geo.MinH)) << " " << U(VelkoraFormatReal(geo.MaxH))
            << "\n";
    for (const VelkoraMapPoint& p : geo.Points)
        out << "point " << p.Id << " " << U(VelkoraFormatReal(p.Bx)) << " " << U(VelkoraFormatReal(p.Ly))
            << " " << U(VelkoraFormatReal(p.H)) << "\n";
    for (const VelkoraRef& r : graph.References(key)) {
        // A missing target has no table to ask for its file name, so the name comes from the kind
        // the column refers to.
        const std::wstring target =
            r.Missing() ? VelkoraTargetFile(graph, r.TargetKind) : graph.Table(r.Target.Table).FileName;
        out << "ref " << r.Field << " " << U(target) << " " << r.TargetId << (r.Missing() ? " missing" : "")
            << "\n";
    }
    for (const VelkoraReferrer& r : InspectReferrersOf(graph, key))
        out << "referrer " << U(graph.Table(r.Source.Table).FileName) << " " << graph.Object(r.Source)->ID()
            << " " << r.Field << "\n";
    return 0;
}

int RunInspectCheck(const InspectOptions& options, std::ostream& out, std::ostream& err)
{
    InspectListing listing;
    if (!Read(options, listing, err))
        return 1;
    const VelkoraRefGraph graph(VelkoraQueryMapOf(listing.read, options.folder), 0, false);
    const VelkoraCheckResult result = VelkoraCheckMap(graph);
    for (const VelkoraProblem& p : result.Problems)
        out << (options.json ? VelkoraFormatProblemJson(p) : VelkoraFormatProblem(p)) << "\n";
    out << (options.json ? VelkoraFormatCheckSummaryJson(result) : VelkoraFormatCheckSummary(result)) << "\n";
    // Notes do not make the check fail. One warning and no error gives 0, or 3 with --strict.
    const bool failed = result.Errors > 0 || (options.strict && result.Warnings > 0);
    return failed ? 3 : 0;
}
