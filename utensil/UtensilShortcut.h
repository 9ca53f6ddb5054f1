#pragma once
// A program shortcut: on Linux a desktop entry file (freedesktop.org "Desktop Entry", Type=Application).

#include <string>
#include <vector>

struct UtensilShortcut
{
    std::wstring name;                   // Name: the text under the icon
    std::wstring target;                 // the program (absolute path or a name on PATH)
    std::vector<std::wstring> arguments; // passed as given, one argument each
    std::wstring workingFolder;          // Path: the folder the program starts in (optional)
    std::wstring icon;                   // Icon: a file or an icon theme name (optional)
    std::wstring comment;                // Comment: the tooltip (optional)
};
