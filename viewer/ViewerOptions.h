#pragma once
// The command line of the viewer: VelkoraViewer [--format 1.00|1.10|names] [FOLDER]

#include <string>
#include <vector>

#include <VelkoraReadFolder.h>

struct ViewerOptions
{
    // --format; Detect: by what the folder holds (the folder prompt asks for 1.10)
    VelkoraFormatVersion version = VelkoraFormatDetect;
    std::wstring folder; // opened at start instead of asking; empty = ask
    bool help = false;
};

// Parses the arguments after the program name. False with a message in `error` on a bad line.
bool ParseViewerCommandLine(const std::vector<std::wstring>& args, ViewerOptions& options,
                            std::wstring& error);

// False with a message when the options name a FOLDER that is not an existing folder.
bool CheckViewerOptions(const ViewerOptions& options, std::wstring& error);

// The text of --help.
std::wstring ViewerUsage();
