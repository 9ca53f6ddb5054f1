#pragma once
// Common tools: settings reset, path helpers, folder dialog and message prompts.

#include <filesystem>
#include <string>

#include "CFolderDialog.h"
#include "UtensilPrompt.h"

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
    static std::filesystem::path ToPath(const std::wstring& path);

    static QString ToQString(const std::wstring& text);
    static std::wstring FromQString(const QString& text);
};
