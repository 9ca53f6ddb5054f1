/*
 * Checks the two steps that a command line goes through: parsing into ViewerOptions, then the test
 * that a named folder exists. Both steps answer with a bool and a message, and the tests hold the
 * two together, so a refusal has to come with a text. The cases stand in tables, and a failure
 * prints the name of its case.
 */
#include <gtest/gtest.h>

#include "ViewerOptions.h"

#include <QString>

namespace {

std::string narrow(const std::wstring& s) { return QString::fromStdWString(s).toStdString(); }

TEST(ViewerCommandLine, Cases)
{
    struct Case
    {
        const char* name;
        std::vector<std::wstring> args;
        bool ok;
        VelkoraFormatVersion version;
        std::wstring folder;
        bool help;
    } cases[] = {
        {"nothing", {}, true, VelkoraFormatDetect, L"", false},
        {"folder only", {L"/maps/town"}, true, VelkoraFormatDetect, L"/maps/town", false},
        {"format 1.00 then folder", {L"--format", L"1.00", L"/m"}, true, VelkoraFormat100, L"/m", false},
        {"folder then format names", {L"/m", L"--format", L"names"}, true, VelkoraFormatNames, L"/m", false},
        {"format with equals", {L"--format=1.10", L"東京"}, true, VelkoraFormat110, L"東京", false},
        {"help", {L"--help"}, true, VelkoraFormatDetect, L"", true},
        {"short help", {L"-h"}, true, VelkoraFormatDetect, L"", true},
        {"dash folder after --", {L"--", L"-odd"}, true, VelkoraFormatDetect, L"-odd", false},
        {"format without value", {L"--format"}, false, VelkoraFormat110, L"", false},
        {"unknown format", {L"--format", L"2.0"}, false, VelkoraFormat110, L"", false},
        {"unknown option", {L"--fast"}, false, VelkoraFormat110, L"", false},
        {"two folders", {L"/a", L"/b"}, false, VelkoraFormat110, L"", false},
    };
    for (const Case& c : cases) {
        // Options and message are new for each case, so nothing carries over from the one before.
        ViewerOptions o;
        std::wstring error;
        const bool ok = ParseViewerCommandLine(c.args, o, error);
        EXPECT_EQ(ok, c.ok) << c.name << ": " << narrow(error);
        // A refused line must explain itself. Its options are not compared, so the last three
        // columns of such a case have no effect.
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(o.version, c.version) << c.name;
        EXPECT_EQ(o.folder, c.folder) << c.name;
        EXPECT_EQ(o.help, c.help) << c.name;
    }
}

// An empty folder passes, since it means that the viewer asks at start. A plain file is refused
// just like a missing folder.
TEST(ViewerCommandLine, FolderMustExist)
{
    struct Case
    {
        const char* name;
        std::wstring folder;
        bool ok;
    } cases[] = {
        {"no folder", L"", true},
        {"existing folder", QString::fromUtf8(VELKORA_TEST_SOURCE_DIR).toStdWString(), true},
        {"missing folder", QString::fromUtf8(VELKORA_TEST_SOURCE_DIR "/no-such-map").toStdWString(), false},
        {"a file", QString::fromUtf8(VELKORA_TEST_SOURCE_DIR "/options_tests.cpp").toStdWString(), false},
    };
    for (const Case& c : cases) {
        ViewerOptions o;
        o.folder = c.folder;
        std::wstring error;
        EXPECT_EQ(CheckViewerOptions(o, error), c.ok) << c.name;
        // The message must be empty exactly when the check passes.
        EXPECT_EQ(error.empty(), c.ok) << c.name;
    }
}

} // namespace
