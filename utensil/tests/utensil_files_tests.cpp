/*
 * Checks path splitting, file operations, special folders, shortcuts and version parsing against
 * the real file system. Pure text functions are tested from tables of input and expected result,
 * and each failure message names the case. Tests that need files derive from a fixture that owns a
 * temporary folder, so they leave nothing behind and do not depend on each other. Two tests change
 * process-wide state, the locale and the application's version and organization, and another
 * switches QStandardPaths to test mode; each sets it back at its end.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <clocale>
#include <filesystem>
#include <string>

#include "Utensil.h"

namespace {

// GoogleTest messages take narrow text, so wide paths are turned into UTF-8 for them.
std::string Narrow(const std::wstring& s) { return QString::fromStdWString(s).toStdString(); }

// A failed ASSERT leaves only this helper: the test is marked as failed, but its body goes on. The
// file closes on return, so the bytes are on disk for the next step.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A file that cannot be opened gives the same empty result as an empty file, so callers compare
// against expected content that is not empty.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The table holds the inputs where the four parts could disagree: backslashes, two dots, a leading
// dot, a trailing slash, a bare name, the root, and a dot in the folder. For "/a/b/c.tar.gz" the
// last dot decides, so the title is "c.tar" and the extension ".gz".
TEST(PathParts, FolderNameTitleExtension)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* title;
        const wchar_t* ext;
    } cases[] = {
        {L"/a/b/c.csv", L"/a/b", L"c.csv", L"c", L".csv"},
        {L"C:\\map\\道路縁.csv", L"C:/map", L"道路縁.csv", L"道路縁", L".csv"},
        {L"/a/b/c.tar.gz", L"/a/b", L"c.tar.gz", L"c.tar", L".gz"},
        {L"/a/.profile", L"/a", L".profile", L".profile", L""},
        {L"/a/b/", L"/a", L"b", L"b", L""},
        {L"name", L"", L"name", L"name", L""},
        {L"/x.txt", L"/", L"x.txt", L"x", L".txt"},
        {L"/", L"", L"", L"", L""},
        {L"/a.d/file", L"/a.d", L"file", L"file", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utensil::GetFolderPart(c.path), c.folder) << Narrow(c.path);
        EXPECT_EQ(Utensil::GetFileNamePart(c.path), c.name) << Narrow(c.path);
        EXPECT_EQ(Utensil::GetFileTitle(c.path), c.title) << Narrow(c.path);
        EXPECT_EQ(Utensil::GetExtension(c.path), c.ext) << Narrow(c.path);
    }
}

// The extension is given with and without its dot, and both must give "/a/map.png". The last two
// cases make sure that a dot in a folder or at the start of a name is not cut, so the new
// extension is appended instead.
TEST(PathParts, ReplaceExtension)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* ext;
        const wchar_t* result;
    } cases[] = {
        {L"/a/map.csv", L".png", L"/a/map.png"},   {L"/a/map.csv", L"png", L"/a/map.png"},
        {L"/a/map", L".png", L"/a/map.png"},       {L"/a/map.csv", L"", L"/a/map"},
        {L"/a.d/file", L".txt", L"/a.d/file.txt"}, {L"/a/.profile", L".bak", L"/a/.profile.bak"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utensil::ReplaceExtension(c.path, c.ext), c.result)
            << Narrow(c.path) << " " << Narrow(c.ext);
}

// Each test gets a new temporary folder, which is deleted with its contents when the fixture is
// destroyed.
class FilesTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running without a usable folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Makes an absolute path inside the temporary folder; nothing is created by it.
    std::wstring path(const char* name) const { return dir.filePath(name).toStdWString(); }
    QTemporaryDir dir;
};

TEST_F(FilesTest, InsideFolderFollowsLinksAndDotDot)
{
    ASSERT_TRUE(Utensil::CreateFolder(path("map/sub")));
    // This sibling begins with the same letters as "map", so a comparison by characters would
    // wrongly accept it.
    ASSERT_TRUE(Utensil::CreateFolder(path("mapx")));
    WriteFile(dir.filePath("outside.csv"), "x");
    std::error_code ec;
    // The link lies inside the folder but its target lies outside, so only resolving it gives the
    // right answer.
    std::filesystem::create_symlink(dir.filePath("outside.csv").toStdString(),
                                    dir.filePath("map/link.csv").toStdString(), ec);
    ASSERT_FALSE(ec) << ec.message();
    struct Case
    {
        const char* name;
        std::wstring path;
        bool inside;
    } cases[] = {
        {"file in sub folder", path("map/sub/a.csv"), true},
        {"the folder itself", path("map"), true},
        {"dot dot out", path("map/sub/../../outside.csv"), false},
        {"dot dot back in", path("map/sub/../a.csv"), true},
        {"link out", path("map/link.csv"), false},
        {"sibling with the same prefix", path("mapx/a.csv"), false},
        {"backslashes", dir.path().toStdWString() + L"\\map\\sub\\a.csv", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utensil::IsInsideFolder(c.path, path("map")), c.inside) << c.name;
    // An empty path must be refused and not read as the current folder.
    EXPECT_FALSE(Utensil::IsInsideFolder(L"", path("map")));
}

// The steps build on each other: the files written here are listed, then one is copied over
// another, and the copy is removed at the end. The order of the checks matters.
TEST_F(FilesTest, CopyRemoveSizeAndList)
{
    ASSERT_TRUE(Utensil::CreateFolder(path("a/b/c")));
    EXPECT_TRUE(Utensil::CreateFolder(path("a/b/c"))) << "an existing folder is fine";
    // The upper-case extension is there to show that the filter ignores case; its 5 bytes are also
    // what the size and copy checks expect.
    WriteFile(dir.filePath("a/one.CSV"), "12345");
    WriteFile(dir.filePath("a/two.csv"), "ab");
    WriteFile(dir.filePath("a/three.txt"), "");
    EXPECT_FALSE(Utensil::CreateFolder(path("a/one.CSV/x"))) << "a file in the way";

    // An empty file has size 0, which must stay distinct from the -1 for a folder or a missing
    // file.
    EXPECT_EQ(Utensil::GetFileSize(path("a/one.CSV")), 5);
    EXPECT_EQ(Utensil::GetFileSize(path("a/three.txt")), 0);
    EXPECT_EQ(Utensil::GetFileSize(path("a/b")), -1);
    EXPECT_EQ(Utensil::GetFileSize(path("a/none")), -1);

    // The order is by character code: "one" before "three" before "two", whatever order the files
    // were made in.
    EXPECT_EQ(Utensil::ListFiles(path("a")),
              (std::vector<std::wstring>{L"one.CSV", L"three.txt", L"two.csv"}));
    EXPECT_EQ(Utensil::ListFiles(path("a"), L".csv"), (std::vector<std::wstring>{L"one.CSV", L"two.csv"}));
    // The dot is left out here on purpose and must be added by ListFiles.
    EXPECT_EQ(Utensil::ListFiles(path("a"), L"txt"), (std::vector<std::wstring>{L"three.txt"}));
    EXPECT_TRUE(Utensil::ListFiles(path("none")).empty());

    EXPECT_FALSE(Utensil::CopyFile(path("a/one.CSV"), path("a/two.csv"))) << "no overwrite";
    // A refused copy must leave the target's old bytes alone.
    EXPECT_EQ(ReadBytes(dir.filePath("a/two.csv")), "ab");
    EXPECT_TRUE(Utensil::CopyFile(path("a/one.CSV"), path("a/two.csv"), true));
    EXPECT_EQ(ReadBytes(dir.filePath("a/two.csv")), "12345");
    EXPECT_FALSE(Utensil::CopyFile(path("a/one.CSV"), path("a/b"), true)) << "a folder is no target";
    EXPECT_FALSE(Utensil::CopyFile(path("a/none"), path("a/new")));

    EXPECT_FALSE(Utensil::RemoveFile(path("a/b"))) << "folders are not removed";
    EXPECT_TRUE(QFileInfo(dir.filePath("a/b")).isDir());
    EXPECT_TRUE(Utensil::RemoveFile(path("a/two.csv")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("a/two.csv")));
    // The second removal finds no file, which counts as false and not as success.
    EXPECT_FALSE(Utensil::RemoveFile(path("a/two.csv")));
}

// Japanese names work under the C locale too (a wide path must not go through the locale).
TEST_F(FilesTest, NonAsciiNamesUnderTheCLocale)
{
    // The name is copied into a string because the buffer behind setlocale's result may be
    // overwritten by the next call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(Utensil::CreateFolder(dir.path().toStdWString() + L"/地図"));
    // The file is made through Qt and then looked up through Utensil, so both must arrive at the
    // same bytes for the name.
    WriteFile(dir.filePath(QStringLiteral("地図/道路縁.csv")), "abc");
    const std::wstring folder = dir.path().toStdWString() + L"/地図";
    EXPECT_TRUE(Utensil::ExistsFolder(folder));
    EXPECT_TRUE(Utensil::ExistsFile(folder + L"/道路縁.csv"));
    EXPECT_EQ(Utensil::GetFileSize(folder + L"/道路縁.csv"), 3);
    // Listing covers the way back, from the native name to wide text.
    EXPECT_EQ(Utensil::ListFiles(folder), (std::vector<std::wstring>{L"道路縁.csv"}));
    EXPECT_TRUE(Utensil::CopyFile(folder + L"/道路縁.csv", folder + L"/白線.csv"));
    EXPECT_TRUE(Utensil::IsInsideFolder(folder + L"/白線.csv", folder));
    // The locale belongs to the whole process, so later tests would run under "C" without this.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(SpecialFolders, LocationsOfTheUser)
{
    // Test mode moves the user's data, settings and cache locations to separate folders, so
    // creating one here does not touch the real ones.
    QStandardPaths::setTestModeEnabled(true);
    const std::wstring data = Utensil::GetSpecialFolder(Utensil::SpecialFolder::AppData, true);
    ASSERT_FALSE(data.empty());
    EXPECT_TRUE(Utensil::ExistsFolder(data)) << "made on request";
    // The program's own data folder contains the application's name, which for this test program
    // is "utensil_tests".
    EXPECT_NE(data.find(L"utensil_tests"), std::wstring::npos) << Narrow(data);
    EXPECT_EQ(Utensil::GetSpecialFolder(Utensil::SpecialFolder::Temp),
              QDir::cleanPath(QDir::tempPath()).toStdWString());
    EXPECT_EQ(Utensil::GetSpecialFolder(Utensil::SpecialFolder::Home),
              QDir::cleanPath(QDir::homePath()).toStdWString());
    EXPECT_EQ(Utensil::GetFileNamePart(Utensil::GetSpecialFolder(Utensil::SpecialFolder::Applications)),
              L"applications");
    // Where these folders lie depends on the system, so the test asks only that each one has a
    // location. None is created.
    for (auto which :
         {Utensil::SpecialFolder::Desktop, Utensil::SpecialFolder::Documents,
          Utensil::SpecialFolder::Pictures, Utensil::SpecialFolder::AppConfig, Utensil::SpecialFolder::Cache})
        EXPECT_FALSE(Utensil::GetSpecialFolder(which).empty()) << int(which);
    QStandardPaths::setTestModeEnabled(false);
}

TEST_F(FilesTest, ShortcutRoundTripKeepsEveryArgument)
{
    UtensilShortcut s;
    // The line break followed by "Exec=" would become a second command line if the name were
    // written without escaping.
    s.name = L"Velkora 地図\nExec=rm -rf ~";
    s.target = L"/opt/velkora viewer/VelkoraViewer";
    // Each argument aims at one rule: plain text, quotes with blanks, dollar and backquote, a
    // percent sign, a backslash, an empty argument, and text that looks like a field code.
    s.arguments = {L"--format", L"1.10", L"/maps/town \"north\"/$HOME/`x`", L"100%", L"a\\b", L"", L"%f"};
    s.workingFolder = L"/maps";
    s.icon = L"velkora";
    // The leading space would be lost if it were not written as an escape.
    s.comment = L" 地図を開く";
    std::wstring error;
    const std::wstring file = Utensil::CreateShortcut(s, dir.path().toStdWString(), false, &error);
    ASSERT_FALSE(file.empty()) << Narrow(error);
    EXPECT_EQ(Utensil::GetFolderPart(file), QDir::cleanPath(dir.path()).toStdWString());
    EXPECT_EQ(Utensil::GetExtension(file), L".desktop");
    EXPECT_TRUE(QFileInfo(QString::fromStdWString(file)).isExecutable());

    // One line per key: no text of the shortcut adds a line.
    const QStringList lines =
        QString::fromUtf8(ReadBytes(QString::fromStdWString(file))).split(u'\n', Qt::SkipEmptyParts);
    // Counting the lines that begin with "Exec=" shows that the text from the name stayed inside
    // its own line.
    int execLines = 0;
    for (const QString& l : lines)
        execLines += l.startsWith(QStringLiteral("Exec="));
    EXPECT_EQ(execLines, 1);
    EXPECT_EQ(lines.value(0), QStringLiteral("[Desktop Entry]"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Type=Application")));

    // Comparing every field after reading shows that quoting and escaping are undone completely,
    // including the empty argument.
    UtensilShortcut back;
    ASSERT_TRUE(Utensil::ReadShortcut(file, back));
    EXPECT_EQ(back.name, s.name);
    EXPECT_EQ(back.target, s.target);
    EXPECT_EQ(back.arguments, s.arguments);
    EXPECT_EQ(back.workingFolder, s.workingFolder);
    EXPECT_EQ(back.icon, s.icon);
    EXPECT_EQ(back.comment, s.comment);
}

TEST_F(FilesTest, ShortcutGoesOnlyWhereItMay)
{
    ASSERT_TRUE(Utensil::CreateFolder(path("map110")));
    ASSERT_TRUE(Utensil::CreateFolder(path("map100")));
    ASSERT_TRUE(Utensil::CreateFolder(path("links")));
    // An empty file is enough, because only the presence of the map's table is checked, not its
    // content.
    WriteFile(dir.filePath("map110/idx.csv"), "");
    WriteFile(dir.filePath("map100/point.csv"), "");
    UtensilShortcut ok;
    ok.name = L"viewer";
    ok.target = L"VelkoraViewer";
    UtensilShortcut noName = ok;
    // This name is not empty, but it would be no usable file name, so it must be refused like an
    // empty one.
    noName.name = L"..";
    UtensilShortcut noTarget = ok;
    noTarget.target.clear();
    struct Case
    {
        const char* name;
        UtensilShortcut shortcut;
        std::wstring folder;
        bool written;
    } cases[] = {
        {"map folder 1.10", ok, path("map110"), false},
        {"map folder with a point table", ok, path("map100"), false},
        {"missing folder", ok, path("none"), false},
        {"no usable name", noName, path("links"), false},
        {"no target", noTarget, path("links"), false},
        {"links folder", ok, path("links"), true},
        {"second time, no overwrite", ok, path("links"), false},
    };
    // The cases run in table order and the last depends on the one before it: "links folder"
    // creates viewer.desktop, and the same call then fails because the file exists.
    for (const Case& c : cases) {
        std::wstring error;
        const std::wstring file = Utensil::CreateShortcut(c.shortcut, c.folder, false, &error);
        EXPECT_EQ(!file.empty(), c.written) << c.name;
        // The reason must be set exactly when no file was written, so callers can rely on either
        // one.
        EXPECT_EQ(error.empty(), c.written) << c.name;
    }
    // The map folders must hold just their own table afterwards, with no entry or temporary file
    // left by a refused call.
    EXPECT_EQ(Utensil::ListFiles(path("map110")), (std::vector<std::wstring>{L"idx.csv"}));
    EXPECT_EQ(Utensil::ListFiles(path("map100")), (std::vector<std::wstring>{L"point.csv"}));
    // A missing folder is refused and must not be created on the way.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("none")));

    UtensilShortcut other = ok;
    other.target = L"/usr/bin/other";
    EXPECT_FALSE(Utensil::CreateShortcut(other, path("links"), true).empty()) << "overwrite";
    UtensilShortcut back;
    ASSERT_TRUE(Utensil::ReadShortcut(path("links/viewer.desktop"), back));
    EXPECT_EQ(back.target, L"/usr/bin/other");
    // This file is empty, so there is no group and no Exec line to find.
    EXPECT_FALSE(Utensil::ReadShortcut(path("map110/idx.csv"), back)) << "no desktop entry";
}

TEST(Version, NumbersOfTheProgram)
{
    struct Case
    {
        const wchar_t* text;
        int major, minor, patch, build;
        const wchar_t* file;
    } cases[] = {
        {L"1.2.3", 1, 2, 3, 0, L"1.2.3.0"}, {L"10.0.1.7", 10, 0, 1, 7, L"10.0.1.7"},
        {L"2", 2, 0, 0, 0, L"2.0.0.0"},     {L"x.5", 0, 5, 0, 0, L"0.5.0.0"},
        {L"", 0, 0, 0, 0, L"0.0.0.0"},      {L"1.2.3.4.5", 1, 2, 3, 4, L"1.2.3.4"},
    };
    for (const Case& c : cases) {
        const UtensilVersionInfo v = Utensil::ParseVersion(c.text);
        EXPECT_EQ(v.major, c.major) << Narrow(c.text);
        EXPECT_EQ(v.minor, c.minor) << Narrow(c.text);
        EXPECT_EQ(v.patch, c.patch) << Narrow(c.text);
        EXPECT_EQ(v.build, c.build) << Narrow(c.text);
        EXPECT_EQ(v.fileVersion, c.file) << Narrow(c.text);
    }

    // Clearing the version forces the fallback to the version from the build.
    QCoreApplication::setApplicationVersion(QString());
    UtensilVersionInfo built = Utensil::GetFileVersionInfo();
    EXPECT_EQ(built.productVersion, QStringLiteral(VELKORA_VERSION).toStdWString());
    // No application name is set in this test, so the expected text is the name of the test
    // program.
    EXPECT_EQ(built.productName, L"utensil_tests");
    EXPECT_EQ(Utensil::GetFileNamePart(built.fileName), L"utensil_tests");

    // A version set on the application must win over the built one, and its missing fourth number
    // becomes 0.
    QCoreApplication::setApplicationVersion(QStringLiteral("3.4.5"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velkora"));
    const UtensilVersionInfo set = Utensil::GetFileVersionInfo();
    EXPECT_EQ(set.fileVersion, L"3.4.5.0");
    EXPECT_EQ(set.companyName, L"Velkora");
    // These values are shared by the whole process and are cleared so that other tests do not see
    // them.
    QCoreApplication::setApplicationVersion(QString());
    QCoreApplication::setOrganizationName(QString());
}

} // namespace
