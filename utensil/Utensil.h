#pragma once
// Common tools: settings reset, file, folder and path helpers, special folders, shortcuts,
// the program's version information, folder dialog and message prompts.
//
// Paths are wide strings; a backslash counts as a separator everywhere. Nothing here throws:
// failures are results (false, -1 or an empty string).

#include <filesystem>
#include <string>
#include <vector>

#include "CFolderDialog.h"
#include "UtensilPrompt.h"
#include "UtensilShortcut.h"
#include "UtensilVersion.h"

class QString;

class Utensil
{
public:
    // Registry stand-in: the company key under which the settings of a program live.
    static const std::wstring& SettingsCompany();

    // Deletes the saved window layout of the running program (see the overload).
    static bool ResetRegistry();
    // Deletes "Settings", every subkey of "Workspace" and "Workspace" itself under
    // company/program, then the program's own key when nothing else is left.
    // Returns false when the settings store could not be opened or written.
    static bool ResetRegistry(const std::wstring& company, const std::wstring& program);

    // File name of the running program without its folder and extension.
    static std::wstring GetProgramName();

    static bool ExistsFile(const std::wstring& path);
    static bool ExistsFolder(const std::wstring& path);
    // folder + "/" + name; a backslash in either part counts as a separator.
    static std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
    // Turns every backslash into a slash and drops trailing separators (except a root "/").
    static std::wstring NormalizePath(const std::wstring& path);
    // Wide text and native paths meet as UTF-8 bytes, whatever the process locale.
    static std::filesystem::path ToPath(const std::wstring& path);
    static std::wstring FromPath(const std::filesystem::path& path);

    // Parts of a path: "/a/b/c.tar.gz" → folder "/a/b", file name "c.tar.gz", title "c.tar",
    // extension ".gz" (with its dot; empty when the name has none or only a leading dot).
    static std::wstring GetFolderPart(const std::wstring& path);
    static std::wstring GetFileNamePart(const std::wstring& path);
    static std::wstring GetFileTitle(const std::wstring& path);
    static std::wstring GetExtension(const std::wstring& path);
    // The path with its extension replaced by ext ("" removes it; a missing dot is added).
    static std::wstring ReplaceExtension(const std::wstring& path, const std::wstring& ext);
    // Absolute and cleaned ("." and ".." resolved by name, no links followed).
    static std::wstring GetAbsolutePath(const std::wstring& path);
    // True when path, with its links resolved, lies inside folder (or is the folder itself).
    static bool IsInsideFolder(const std::wstring& path, const std::wstring& folder);

    // Creates the folder and its missing parents; true when it exists afterwards.
    static bool CreateFolder(const std::wstring& path);
    // Copies a regular file; an existing target is replaced only with overwrite.
    static bool CopyFile(const std::wstring& from, const std::wstring& to, bool overwrite = false);
    // Removes a regular file (never a folder); false when there was none.
    static bool RemoveFile(const std::wstring& path);
    // Size in bytes of a regular file, -1 when there is none.
    static long long GetFileSize(const std::wstring& path);
    // Names of the regular files in folder, sorted; only those ending in extension when one is
    // given (".csv", compared without regard to case).
    static std::vector<std::wstring> ListFiles(const std::wstring& folder,
                                               const std::wstring& extension = L"");

    // Special folders of the current user (QStandardPaths' writable locations).
    enum class SpecialFolder
    {
        Home,
        Desktop,
        Documents,
        Pictures,
        Temp,
        AppData,      // the program's own data folder
        AppConfig,    // the program's own settings folder
        Cache,        // the program's own cache folder
        Applications, // where desktop entries of the user's programs go
    };
    // The folder, or "" when the platform has none; with create, it is made when missing.
    static std::wstring GetSpecialFolder(SpecialFolder which, bool create = false);

    // Writes a desktop entry "<name>.desktop" into folder, which the caller chooses (it must exist;
    // it is never made here). Refused (empty result, reason in error): no name or target, no
    // folder, a folder that holds a map ("point.csv" or "idx.csv"), an existing file without
    // overwrite. Every text is escaped, so no value can add lines or keys to the entry, and the
    // arguments are quoted so that the program gets them exactly. Returns the file written.
    static std::wstring CreateShortcut(const UtensilShortcut& shortcut, const std::wstring& folder,
                                       bool overwrite = false, std::wstring* error = nullptr);
    // Reads a desktop entry back; false when the file has no [Desktop Entry] group with Exec.
    static bool ReadShortcut(const std::wstring& file, UtensilShortcut& shortcut);

    // The version of the running program: QCoreApplication::applicationVersion() when set, else
    // the version the project was built with.
    static UtensilVersionInfo GetFileVersionInfo();
    // The version numbers of a text such as "1.2.3" (up to four; missing or bad parts are 0).
    static UtensilVersionInfo ParseVersion(const std::wstring& version);

    static QString ToQString(const std::wstring& text);
    static std::wstring FromQString(const QString& text);
};
