#include "VelkoraReadFolder.h"

#include <system_error>

#include "VelkoraKinds.h"
#include "VelkoraText.h"

namespace fs = std::filesystem;

namespace {

bool Exists(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// A table of the 1.00 list that only that layout names (the Japanese feature tables).
bool Holds100Table(const fs::path& folder)
{
    for (const VelkoraTableEntry& t : VelkoraTableList100()) {
        if (t.FileTypeId < 11)
            continue;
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

VelkoraReadResult VelkoraReadFolder(const fs::path& folder, VelkoraFormatVersion layout,
                                    const VelkoraReadOptions& options)
{
    VelkoraReadResult result;
    result.requested = layout;
    result.layout = VelkoraChooseLayout(folder, layout, options.followContent);
    if (layout != VelkoraFormatDetect && result.layout != layout) {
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

    const int n = reader.GetCount();
    result.tables.resize(static_cast<size_t>(n));
    std::vector<VelkoraFileData*> targets(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        VelkoraReadTable& t = result.tables[static_cast<size_t>(i)];
        t.fileName = reader.GetFileName(i);
        t.path = reader.GetFilePath(i);
        t.fileTypeId = reader.GetFileID(i);
        t.data = std::make_unique<VelkoraFileData>();
        targets[static_cast<size_t>(i)] = t.data.get();
    }
    const std::vector<int> codes =
        reader.ReadAll(targets.data(), n, options.threads, options.cancel, options.progress);
    for (int i = 0; i < n; ++i) {
        VelkoraReadTable& t = result.tables[static_cast<size_t>(i)];
        t.result = codes[static_cast<size_t>(i)];
        const std::vector<VelkoraDiagnostic>& d = t.data->Diagnostics();
        result.diagnostics.insert(result.diagnostics.end(), d.begin(), d.end());
    }
    if (options.cancel && options.cancel->load()) {
        result.cancelled = true;
        for (VelkoraReadTable& t : result.tables)
            t.data->Clear();
    }
    return result;
}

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
    return VelkoraParseLayout(std::string_view(VelkoraToUtf8(text)), out);
}
