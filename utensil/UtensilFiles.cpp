/*
 * Splits paths into parts, tests containment, and copies, removes, measures and lists files. The
 * part functions work on the text alone and never touch the disk, each starting from NormalizePath
 * so that backslashes and trailing separators give the same answer. The disk functions check with
 * ExistsFile or ExistsFolder first and then call the filesystem library with an error_code,
 * turning failure into false, -1 or a shorter list. Special folders come from QStandardPaths.
 */
#include "Utensil.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cwctype>

namespace fs = std::filesystem;

namespace {

// Index of the last separator of a normalized path, npos when there is none.
size_t LastSlash(const std::wstring& path) { return path.rfind(L'/'); }

} // namespace

std::wstring Utensil::GetFolderPart(const std::wstring& path)
{
    const std::wstring p = NormalizePath(path);
    const size_t slash = LastSlash(p);
    // A bare name and the root have no folder part.
    if (slash == std::wstring::npos || p == L"/")
        return L"";
    // A slash at index 0 is the folder itself: "/x.txt" gives "/", where the substring would be
    // empty.
    return slash == 0 ? L"/" : p.substr(0, slash);
}

std::wstring Utensil::GetFileNamePart(const std::wstring& path)
{
    const std::wstring p = NormalizePath(path);
    if (p == L"/")
        return L"";
    const size_t slash = LastSlash(p);
    return slash == std::wstring::npos ? p : p.substr(slash + 1);
}

std::wstring Utensil::GetExtension(const std::wstring& path)
{
    // Searching the file name alone keeps a dot in a folder from counting: "/a.d/file" has no
    // extension.
    const std::wstring name = GetFileNamePart(path);
    const size_t dot = name.rfind(L'.');
    // ".profile" is a name, not an extension.
    if (dot == std::wstring::npos || dot == 0)
        return L"";
    return name.substr(dot);
}

std::wstring Utensil::GetFileTitle(const std::wstring& path)
{
    const std::wstring name = GetFileNamePart(path);
    return name.substr(0, name.size() - GetExtension(name).size());
}

std::wstring Utensil::ReplaceExtension(const std::wstring& path, const std::wstring& ext)
{
    std::wstring p = NormalizePath(path);
    // A path without a file name, such as "/", has nothing to extend and comes back normalized.
    if (GetFileNamePart(p).empty())
        return p;
    // The extension is the tail of the path, so cutting its length is enough: "/a/map.csv" loses 4
    // characters and becomes "/a/map".
    p.resize(p.size() - GetExtension(p).size());
    if (ext.empty())
        return p;
    return p + (ext.front() == L'.' ? ext : L"." + ext);
}

std::wstring Utensil::GetAbsolutePath(const std::wstring& path)
{
    if (path.empty())
        return L"";
    // A relative path is taken from the process's current folder.
    return QDir::cleanPath(QFileInfo(ToQString(NormalizePath(path))).absoluteFilePath()).toStdWString();
}

bool Utensil::IsInsideFolder(const std::wstring& path, const std::wstring& folder)
{
    if (path.empty() || folder.empty())
        return false;
    std::error_code ec;
    // The weak form resolves links in the part that exists and treats the rest by name, so a file
    // that has not been made yet can be tested too.
    const fs::path base = fs::weakly_canonical(ToPath(folder), ec);
    if (ec)
        return false;
    const fs::path full = fs::weakly_canonical(ToPath(path), ec);
    if (ec)
        return false;
    // The comparison goes by whole components, not by characters: "/m/mapx/a" seen from "/m/map"
    // is "../mapx/a" and is refused. The folder itself gives "." and passes; an empty result means
    // the two paths cannot be related.
    const fs::path rel = full.lexically_relative(base);
    return !rel.empty() && *rel.begin() != "..";
}

bool Utensil::CreateFolder(const std::wstring& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    fs::create_directories(ToPath(path), ec);
    // The folder is looked up afterwards because create_directories also returns false when there
    // was nothing to create.
    return fs::is_directory(ToPath(path), ec);
}

bool Utensil::CopyFile(const std::wstring& from, const std::wstring& to, bool overwrite)
{
    // The target must be a full file name; a folder is refused even with overwrite.
    if (!ExistsFile(from) || to.empty() || ExistsFolder(to))
        return false;
    std::error_code ec;
    const fs::copy_options opt = overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
    return fs::copy_file(ToPath(from), ToPath(to), opt, ec) && !ec;
}

bool Utensil::RemoveFile(const std::wstring& path)
{
    if (!ExistsFile(path))
        return false;
    std::error_code ec;
    return fs::remove(ToPath(path), ec) && !ec;
}

long long Utensil::GetFileSize(const std::wstring& path)
{
    if (!ExistsFile(path))
        return -1;
    std::error_code ec;
    const auto size = fs::file_size(ToPath(path), ec);
    return ec ? -1 : static_cast<long long>(size);
}

std::vector<std::wstring> Utensil::ListFiles(const std::wstring& folder, const std::wstring& extension)
{
    std::vector<std::wstring> names;
    if (!ExistsFolder(folder))
        return names;
    auto lower = [](std::wstring s) {
        for (wchar_t& c : s)
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        return s;
    };
    // "csv" and ".csv" ask for the same files; an empty extension stays empty and turns the filter
    // off.
    const std::wstring want =
        lower(extension.empty() || extension.front() == L'.' ? extension : L"." + extension);
    std::error_code ec;
    // An error while stepping ends the loop, and the names found so far are still returned.
    for (fs::directory_iterator it(ToPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        // Each entry has its own error code, so one unreadable entry is skipped without ending the
        // walk.
        std::error_code fec;
        if (!it->is_regular_file(fec))
            continue;
        const std::wstring name = FromPath(it->path().filename());
        // The name must be longer than the extension, so a file called just ".csv" is not listed
        // for ".csv".
        if (!want.empty() &&
            (name.size() <= want.size() || lower(name.substr(name.size() - want.size())) != want))
            continue;
        names.push_back(name);
    }
    // The directory yields names in no fixed order. Sorting goes by character code, so upper case
    // comes before lower case.
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring Utensil::GetSpecialFolder(SpecialFolder which, bool create)
{
    QStandardPaths::StandardLocation location = QStandardPaths::HomeLocation;
    switch (which) {
    case SpecialFolder::Home:
        location = QStandardPaths::HomeLocation;
        break;
    case SpecialFolder::Desktop:
        location = QStandardPaths::DesktopLocation;
        break;
    case SpecialFolder::Documents:
        location = QStandardPaths::DocumentsLocation;
        break;
    case SpecialFolder::Pictures:
        location = QStandardPaths::PicturesLocation;
        break;
    case SpecialFolder::Temp:
        location = QStandardPaths::TempLocation;
        break;
    case SpecialFolder::AppData:
        location = QStandardPaths::AppDataLocation;
        break;
    case SpecialFolder::AppConfig:
        location = QStandardPaths::AppConfigLocation;
        break;
    case SpecialFolder::Cache:
        location = QStandardPaths::CacheLocation;
        break;
    case SpecialFolder::Applications:
        location = QStandardPaths::ApplicationsLocation;
        break;
    }
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        return L"";
    // A folder that cannot be made is reported like one the platform does not have.
    if (create && !QDir().mkpath(path))
        return L"";
    return QDir::cleanPath(path).toStdWString();
}
