#include "Inspect.h"

#include "Figura.h"
#include "VelkoraBlocks.h"
#include "VelkoraLoad.h"
#include "VistaDocItemVKV.h"

#include <charconv>
#include <ostream>
#include <system_error>

namespace fs = std::filesystem;

std::string InspectUsage()
{
    return "usage: velkora-inspect FOLDER [--format 1.00|1.10|names] [--dump FILE]\n"
           "  Lists the tables of a map folder with their kind, result code and record count,\n"
           "  then the reader's warnings and the data blocks the map builds (name, data id, type,\n"
           "  element count, colour). --dump FILE prints the records of one listed table.\n"
           "  The default layout is 1.10 when the folder holds idx.csv, else names.\n";
}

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
    if (!haveFolder || o.folder.empty()) {
        message = "FOLDER is required";
        return 2;
    }
    return 0;
}

bool ListFolder(const InspectOptions& options, InspectListing& listing, std::string& error)
{
    listing.format = options.format;
    if (listing.format.empty()) {
        std::error_code ec;
        listing.format = fs::exists(options.folder / "idx.csv", ec) ? "1.10" : "names";
    }
    const std::wstring folder = VelkoraDecodeText(options.folder.native());
    if (listing.format == "1.00")
        listing.listResult = listing.reader.SetSelectFolder100(folder.c_str());
    else if (listing.format == "names")
        listing.listResult = listing.reader.SetSelectFolderByNames(folder.c_str());
    else
        listing.listResult = listing.reader.SetSelectFolder(folder.c_str());
    listing.tables.clear();
    for (int i = 0; i < listing.reader.GetCount(); ++i)
        listing.tables.push_back(std::make_unique<VelkoraFileData>());
    listing.results.assign(listing.tables.size(), VelkoraBadArgument);
    if (listing.listResult == VelkoraOk)
        return true;
    error = "cannot list " + options.folder.string() + " as " + listing.format + " (result " +
            std::to_string(listing.listResult) + ")";
    const auto& diags = listing.reader.GetDiagnostics();
    if (!diags.empty())
        error += ": " + VelkoraToUtf8(diags.back().Reason);
    return false;
}

void ReadTables(InspectListing& listing)
{
    std::vector<VelkoraFileData*> raw;
    for (auto& t : listing.tables)
        raw.push_back(t.get());
    listing.results = listing.reader.ReadAll(raw.data(), static_cast<int>(raw.size()));
}

void PrintTables(const InspectListing& listing, std::ostream& out)
{
    for (size_t i = 0; i < listing.tables.size(); ++i) {
        const int index = static_cast<int>(i);
        out << "table " << VelkoraToUtf8(listing.reader.GetFileName(index)) << " kind "
            << listing.reader.GetFileID(index) << " result " << listing.results[i] << " records "
            << listing.tables[i]->Count() << "\n";
    }
}

namespace {
void PrintDiagnostic(const VelkoraDiagnostic& d, std::ostream& out)
{
    out << "warning " << VelkoraToUtf8(d.FileName) << ":" << d.Line << " " << VelkoraToUtf8(d.Reason) << "\n";
}
} // namespace

void PrintDiagnostics(const InspectListing& listing, std::ostream& out)
{
    for (const VelkoraDiagnostic& d : listing.reader.GetDiagnostics())
        PrintDiagnostic(d, out);
    for (const auto& t : listing.tables)
        for (const VelkoraDiagnostic& d : t->Diagnostics())
            PrintDiagnostic(d, out);
}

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
            line.append(buf, std::to_chars(buf, buf + sizeof buf, *i).ptr);
        } else if (const double* d = std::get_if<double>(&v)) {
            // Fixed notation: the map format has no exponents.
            char wide[400];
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

int RunInspect(const InspectOptions& options, std::ostream& out, std::ostream& err)
{
    InspectListing listing;
    std::string error;
    const bool listed = ListFolder(options, listing, error);
    if (!options.dump.empty()) {
        if (!listed) {
            err << "velkora-inspect: " << error << "\n";
            return 1;
        }
        const std::wstring wanted = VelkoraDecodeText(options.dump);
        for (int i = 0; i < listing.reader.GetCount(); ++i) {
            if (listing.reader.GetFileName(i) != wanted)
                continue;
            VelkoraFileData& data = *listing.tables[static_cast<size_t>(i)];
            const int result = listing.reader.ReadFile(i, &data);
            for (int r = 0; r < data.Count(); ++r)
                out << FormatRecord(*data.Get(r)) << "\n";
            for (const VelkoraDiagnostic& d : data.Diagnostics())
                PrintDiagnostic(d, err);
            if (result != VelkoraOk) {
                err << "velkora-inspect: cannot read " << options.dump << " (result " << result << ")\n";
                return 1;
            }
            return 0;
        }
        err << "velkora-inspect: no listed table is named " << options.dump << "\n";
        return 2;
    }
    ReadTables(listing);
    PrintTables(listing, out);
    PrintDiagnostics(listing, out);
    // The build below reads the folder again: let go of these tables first.
    listing.tables.clear();
    if (!listed) {
        err << "velkora-inspect: " << error << "\n";
        return 1;
    }
    PrintBlocks(options.folder, listing.format, out);
    return 0;
}

void PrintBlocks(const std::filesystem::path& folder, const std::string& format, std::ostream& out)
{
    const short version = VelkoraParseFormat(VelkoraDecodeText(format));
    if (version < 0)
        return;
    VistaDocItemVKV doc;
    if (!VelkoraLoadMap(doc, folder.wstring(), version))
        return;
    for (const VelkoraBlockInfo& block : VelkoraListDataBlocks(doc.GetRDXElmDB()))
        out << VelkoraFormatBlockLine(block) << "\n";
}
