/*
 * Reads a folder of map tables into one result: it settles the folder's layout, lists its tables,
 * reads them and gathers their diagnostics. VelkoraReadFolder wraps the inner ReadFolder so that
 * running out of memory becomes a failed result instead of an exception. ReadFolder picks the
 * layout through VelkoraChooseLayout, has a VelkoraFileRead list the folder, then fills the tables
 * that the caller's readBefore did not supply. Listing diagnostics come first in the shared list
 * and their count is kept, which VelkoraListingProblem relies on to explain a failed listing. The
 * remaining functions turn results and layouts into text and back.
 */
#include "VelkoraReadFolder.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "VelkoraKinds.h"
#include "VelkoraText.h"

namespace fs = std::filesystem;

namespace {

bool Exists(const fs::path& p)
{
    // The error code overload keeps a failed lookup from throwing. The link itself is looked at,
    // so a dangling symbolic link counts as present.
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// A table of the 1.00 list that only that layout names (the Japanese feature tables).
bool Holds100Table(const fs::path& folder)
{
    for (const VelkoraTableEntry& t : VelkoraTableList100()) {
        // Ids up to 10 do not settle the layout, so a folder holding just those tables gives
        // false.
        if (t.FileTypeId < 11)
            continue;
        // The name on disk may be in UTF-8 or CP932 bytes, so both spellings are tried.
        if (Exists(folder / VelkoraToUtf8(t.FileName)) || Exists(folder / VelkoraToCp932(t.FileName)))
            return true;
    }
    return false;
}

const wchar_t* LayoutText(VelkoraFormatVersion layout)
{
    switch (layout) {
    case VelkoraFormat100:
        return L"1.00";
    case VelkoraFormat110:
        return L"1.10";
    case VelkoraFormatNames:
        return L"names";
    default:
        return L"detect";
    }
}

} // namespace

long long VelkoraReadResult::RecordCount() const
{
    long long n = 0;
    for (const VelkoraReadTable& t : tables)
        n += t.data ? t.data->Count() : 0;
    return n;
}

// The order decides mixed folders: idx.csv wins even when a 1.00 table lies beside it. A folder
// with neither, even an empty one, is taken by names.
VelkoraFormatVersion VelkoraDetectLayout(const fs::path& folder)
{
    if (Exists(folder / "idx.csv"))
        return VelkoraFormat110;
    if (Holds100Table(folder))
        return VelkoraFormat100;
    return VelkoraFormatNames;
}

VelkoraFormatVersion VelkoraChooseLayout(const fs::path& folder, VelkoraFormatVersion asked,
                                         bool followContent)
{
    if (asked != VelkoraFormat100 && asked != VelkoraFormat110 && asked != VelkoraFormatNames)
        return VelkoraDetectLayout(folder);
    if (!followContent)
        return asked;
    const bool index = Exists(folder / "idx.csv");
    if (asked == VelkoraFormat110 && !index)
        return Holds100Table(folder) ? VelkoraFormat100 : VelkoraFormatNames;
    if (asked == VelkoraFormat100 && index && !Holds100Table(folder))
        return VelkoraFormat110;
    return asked;
}

namespace {

VelkoraReadResult ReadFolder(const fs::path& folder, VelkoraFormatVersion layout,
                             const VelkoraReadOptions& options)
{
    VelkoraReadResult result;
    result.requested = layout;
    result.layout = VelkoraChooseLayout(folder, layout, options.followContent);
    if (layout != VelkoraFormatDetect && result.layout != layout) {
        // A names request comes back unchanged, so the requested layout alone tells which of the
        // two contradictions occurred.
        const std::wstring why = layout == VelkoraFormat110 ? L"no idx.csv" : L"idx.csv and no 1.00 table";
        result.diagnostics.push_back(VelkoraDiagnostic{
            VelkoraSeverity::Note, L"", 0, 0,
            std::wstring(L"folder holds the ") + LayoutText(result.layout) + L" layout (" + why +
                L"): read as " + LayoutText(result.layout) + L", not " + LayoutText(layout),
            VelkoraDiagnosticCode::LayoutChanged});
    }

    VelkoraFileRead reader;
    reader.SetThreadCount(options.threads);
    switch (result.layout) {
    case VelkoraFormat100:
        result.listing = reader.SetSelectFolder100(folder);
        break;
    case VelkoraFormatNames:
        result.listing = reader.SetSelectFolderByNames(folder);
        break;
    default:
        result.listing = reader.SetSelectFolder(folder);
        break;
    }
    const std::vector<VelkoraDiagnostic>& listed = reader.GetDiagnostics();
    result.diagnostics.insert(result.diagnostics.end(), listed.begin(), listed.end());
    // Marks where listing diagnostics end, the layout note included: one note and two listed
    // entries give 3. Table diagnostics are appended after this point.
    result.listingDiagnostics = result.diagnostics.size();

    const int n = reader.GetCount();
    result.tables.resize(static_cast<size_t>(n));
    // A null target marks a table that readBefore supplied; the others point into data owned by
    // result.tables, which must stay alive until ReadAll returns.
    std::vector<VelkoraFileData*> targets(static_cast<size_t>(n));
    std::vector<int> before(static_cast<size_t>(n), VelkoraBadArgument);
    for (int i = 0; i < n; ++i) {
        VelkoraReadTable& t = result.tables[static_cast<size_t>(i)];
        t.fileName = reader.GetFileName(i);
        t.path = reader.GetFilePath(i);
        t.fileTypeId = reader.GetFileID(i);
        if (options.readBefore && !options.listOnly)
            t.data = options.readBefore(t.path, t.fileTypeId, before[static_cast<size_t>(i)]);
        if (t.data)
            continue; // not read again
        t.data = std::make_unique<VelkoraFileData>();
        targets[static_cast<size_t>(i)] = t.data.get();
    }
    // Nothing is read here: each table keeps empty data and VelkoraBadArgument as its result,
    // while result.listing still tells how the listing went.
    if (options.listOnly) {
        for (VelkoraReadTable& t : result.tables)
            t.result = VelkoraBadArgument;
        return result;
    }
    // Tables taken count as read first.
    const int taken = static_cast<int>(std::count(targets.begin(), targets.end(), nullptr));
    std::function<void(int, int)> progress = options.progress;
    // With 3 of 10 tables taken, the caller first hears 3 of 10; a later report of 2 of 7 from the
    // reader is passed on as 5 of 10.
    if (taken > 0 && options.progress) {
        options.progress(taken, n);
        progress = [&options, taken](int done, int listed) {
            options.progress(done + taken, listed + taken);
        };
    }
    const std::vector<int> codes =
        reader.ReadAll(targets.data(), n, options.threads, options.cancel, progress, options.freeLater);
    for (int i = 0; i < n; ++i) {
        VelkoraReadTable& t = result.tables[static_cast<size_t>(i)];
        // A supplied table takes the code from its readBefore slot, which stays VelkoraBadArgument
        // if the callback left it alone.
        t.result =
            targets[static_cast<size_t>(i)] ? codes[static_cast<size_t>(i)] : before[static_cast<size_t>(i)];
        for (VelkoraDiagnostic& d : t.data->Diagnostics()) {
            // A missing table is no more than a note in the 1.00 layout. Lowering it before the
            // copy keeps it out of VelkoraDiagnosticLines.
            if (result.layout == VelkoraFormat100 && d.Code == VelkoraDiagnosticCode::MissingTable)
                d.Severity = VelkoraSeverity::Note;
            result.diagnostics.push_back(d);
        }
    }
    // The flag is looked at after reading, so a cancel arriving late still discards all records,
    // supplied tables included. Result codes and gathered diagnostics stay.
    if (options.cancel && options.cancel->load()) {
        result.cancelled = true;
        // Tables read in full before the cancel came: their records go as those of the read.
        if (options.freeLater) {
            // The shared pointer makes the closure below copyable, as a std::function target must
            // be; a vector of unique pointers is not.
            auto held = std::make_shared<std::vector<std::unique_ptr<VelkoraFileData>>>();
            held->reserve(result.tables.size());
            for (VelkoraReadTable& t : result.tables) {
                if (t.data->Count() == 0)
                    continue;
                // The replacement is made before the exchange, so t.data is never null, even if
                // this allocation throws, and the Clear loop below can use it.
                auto empty = std::make_unique<VelkoraFileData>();
                held->push_back(std::exchange(t.data, std::move(empty)));
            }
            if (!held->empty())
                options.freeLater([held]() mutable { held.reset(); });
        }
        for (VelkoraReadTable& t : result.tables)
            t.data->Clear();
    }
    return result;
}

} // namespace

// Only std::bad_alloc is turned into a result; other exceptions reach the caller. A failed detect
// request reports 1.10 as its layout.
VelkoraReadResult VelkoraReadFolder(const fs::path& folder, VelkoraFormatVersion layout,
                                    const VelkoraReadOptions& options)
{
    try {
        return ReadFolder(folder, layout, options);
    } catch (const std::bad_alloc&) {
        // The tables already read are gone with the result; say so in a small one.
        VelkoraReadResult failed;
        failed.requested = layout;
        failed.layout = layout == VelkoraFormatDetect ? VelkoraFormat110 : layout;
        failed.listing = VelkoraCannotOpen;
        // Building the message needs memory too. If that fails, the result goes out without a
        // diagnostic, and VelkoraListingProblem falls back to its general text with the result
        // code.
        try {
            const std::wstring name = VelkoraDecodeText(folder.filename().native());
            failed.diagnostics.push_back(VelkoraDiagnostic{VelkoraSeverity::Error, name, 0, 0,
                                                           L"not enough memory for " + name,
                                                           VelkoraDiagnosticCode::OutOfMemory});
            failed.listingDiagnostics = 1;
        } catch (const std::bad_alloc&) {
        }
        return failed;
    }
}

std::string VelkoraListingProblem(const VelkoraReadResult& result)
{
    if (result.listing == VelkoraOk)
        return {};
    const size_t n = std::min(result.listingDiagnostics, result.diagnostics.size());
    const VelkoraDiagnostic* why = nullptr;
    // There is no break, so the last error of the listing is the one reported.
    for (size_t i = 0; i < n; ++i)
        if (result.diagnostics[i].Severity == VelkoraSeverity::Error)
            why = &result.diagnostics[i];
    const std::string code = " (result " + std::to_string(result.listing) + ")";
    if (!why)
        return std::string("cannot list the folder as ") + VelkoraLayoutName(result.layout) + code;
    const std::string file = VelkoraToUtf8(why->FileName), reason = VelkoraToUtf8(why->Reason);
    // An error with a line number is given as the place where listing ended, without the result
    // code.
    if (why->Line > 0)
        return "listing ended at " + file + " line " + std::to_string(why->Line) + ": " + reason;
    return std::string("cannot list the folder as ") + VelkoraLayoutName(result.layout) + ": " +
           (file.empty() ? "" : file + ": ") + reason + code;
}

// Notes are skipped and don't count towards the limit. With a limit of 2 and five other entries,
// the result is two lines plus "... and 3 more warnings", so it can hold one string more than the
// limit.
std::vector<std::string> VelkoraDiagnosticLines(const std::vector<VelkoraDiagnostic>& diagnostics,
                                                size_t limit)
{
    std::vector<std::string> lines;
    size_t more = 0;
    for (const VelkoraDiagnostic& d : diagnostics) {
        if (d.Severity == VelkoraSeverity::Note)
            continue;
        if (lines.size() >= limit) {
            ++more;
            continue;
        }
        lines.push_back("warning " + VelkoraToUtf8(d.FileName) + ":" + std::to_string(d.Line) + " " +
                        VelkoraToUtf8(d.Reason));
    }
    if (more > 0)
        lines.push_back("... and " + std::to_string(more) + " more warnings");
    return lines;
}

// VelkoraParseLayout compares against these strings, so changing one also changes what is accepted
// as input.
const char* VelkoraLayoutName(VelkoraFormatVersion layout)
{
    switch (layout) {
    case VelkoraFormat100:
        return "1.00";
    case VelkoraFormat110:
        return "1.10";
    case VelkoraFormatNames:
        return "names";
    default:
        return "detect";
    }
}

// The text must match exactly. "detect" is refused like any unknown text, and out is left
// untouched when false is returned.
bool VelkoraParseLayout(std::string_view text, VelkoraFormatVersion& out)
{
    for (VelkoraFormatVersion v : {VelkoraFormat100, VelkoraFormat110, VelkoraFormatNames}) {
        if (text == VelkoraLayoutName(v)) {
            out = v;
            return true;
        }
    }
    return false;
}

bool VelkoraParseLayout(std::wstring_view text, VelkoraFormatVersion& out)
{
    // The converted string lives until the end of this full expression, so the view stays valid
    // throughout the call.
    return VelkoraParseLayout(std::string_view(VelkoraToUtf8(text)), out);
}
