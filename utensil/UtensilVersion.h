#pragma once
// File version information of the running program.

#include <string>

struct UtensilVersionInfo
{
    // The four numbers of the file version (major.minor.patch.build; missing parts are 0).
    int major = 0;
    int minor = 0;
    int patch = 0;
    int build = 0;
    std::wstring fileVersion;     // "major.minor.patch.build"
    std::wstring productVersion;  // the version text as set
    std::wstring productName;     // the application name, else the program's file title
    std::wstring companyName;     // the organization name (may be empty)
    std::wstring fileDescription; // the application's display name, else the product name
    std::wstring fileName;        // the program's file, absolute
};
