/*
 * Turns command line arguments into viewer options in two steps: parsing works on the text alone,
 * and the folder is looked up on disk only by the separate check. Both return false with a message
 * in error, which they clear first, and both accept a missing folder argument.
 */
#include "ViewerOptions.h"

#include <filesystem>

namespace {

// Handles the short spellings here and passes the rest, 1.00 and 1.10 included, to
// VelkoraParseLayout.
bool parseFormat(const std::wstring& text, VelkoraFormatVersion& version)
{
    if (text == L"1.0" || text == L"100") {
        version = VelkoraFormat100;
        return true;
    }
    if (text == L"1.1" || text == L"110") {
        version = VelkoraFormat110;
        return true;
    }
    return VelkoraParseLayout(std::wstring_view(text), version);
}

} // namespace

std::wstring ViewerUsage()
{
    return L"Usage: VelkoraViewer [--format 1.00|1.10|names] [FOLDER]\n"
           L"  Opens the lane-level road map in FOLDER, or asks for a folder when none is given.\n"
           L"  --format F   table layout of the folder: 1.00, 1.10 or names (default: what it holds)\n"
           L"  -h, --help   show this text\n";
}

// Expects args without the program name, which would count as the folder. On failure options may
// be partly filled.
bool ParseViewerCommandLine(const std::vector<std::wstring>& args, ViewerOptions& options,
                            std::wstring& error)
{
    options = ViewerOptions();
    error.clear();
    bool folderSeen = false;
    bool onlyFolders = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& a = args[i];
        if (!onlyFolders && (a == L"-h" || a == L"--help")) {
            options.help = true;
            continue;
        }
        if (!onlyFolders && a == L"--") {
            onlyFolders = true;
            continue;
        }
        if (!onlyFolders && (a == L"--format" || a.rfind(L"--format=", 0) == 0)) {
            std::wstring value;
            if (a == L"--format") {
                if (i + 1 >= args.size()) {
                    error = L"--format needs a value (1.00, 1.10 or names)";
                    return false;
                }
                // Takes the next argument whatever it is, so --format --help reads --help as the
                // value.
                value = args[++i];
            } else {
                // "--format=" has 9 characters, so --format=1.10 leaves 1.10.
                value = a.substr(9);
            }
            if (!parseFormat(value, options.version)) {
                error = L"unknown format '" + value + L"' (use 1.00, 1.10 or names)";
                return false;
            }
            continue;
        }
        // A lone - is no option and goes on as a folder name; after -- so does -h.
        if (!onlyFolders && a.size() > 1 && a[0] == L'-') {
            error = L"unknown option '" + a + L"'";
            return false;
        }
        if (folderSeen) {
            error = L"only one FOLDER may be given";
            return false;
        }
        if (a.empty()) {
            error = L"FOLDER is empty";
            return false;
        }
        options.folder = a;
        folderSeen = true;
    }
    return true;
}

bool CheckViewerOptions(const ViewerOptions& options, std::wstring& error)
{
    error.clear();
    if (options.folder.empty())
        return true;
    std::error_code ec;
    // The error_code overload returns false instead of throwing, so a path that can't be queried
    // gets the same message.
    if (!std::filesystem::is_directory(std::filesystem::path(options.folder), ec)) {
        error = L"no such folder: " + options.folder;
        return false;
    }
    return true;
}
