/*
 * Exercises the reader on small folders written for each test, from listing the tables to checking
 * records, result codes and diagnostics. A listing call fills the reader's list from an index,
 * from a fixed layout or from known English names; reading by position or ReadAll then loads
 * listed tables into containers, while reading by path takes the kind from the caller and needs no
 * list. Table bundles folder, container and result for tests of a single table. The last test
 * reads one larger folder serially and in parallel and compares snapshots of everything read.
 */
#include <thread>

#include <gtest/gtest.h>

#include "MapFolder.h"
#include "VelkoraRoad.h"

namespace {

// The first line of a table is skipped as its header, and several tables below carry just "h"
// there.
const char kPointHeader[] = "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3\n";
const char kIdxHeader[] = "ID,Type,FileName\n";

// Matches any part of the reason text. A negative line accepts a diagnostic from whatever line;
// otherwise text and line must belong to the same entry.
bool HasReason(const std::vector<VelkoraDiagnostic>& diags, const std::wstring& part, int line = -1)
{
    for (const auto& d : diags)
        if (d.Reason.find(part) != std::wstring::npos && (line < 0 || d.Line == line))
            return true;
    return false;
}

// Reads a table of the kind from the given text.
struct Table
{
    MapFolder folder;
    VelkoraFileData data;
    int result = 0;
    Table(int id, const std::string& text, const std::string& name = "t.csv")
    {
        folder.Write(name, text);
        // The reader is a temporary and gone after this statement, so the checks on data also show
        // that the records do not depend on it.
        result = VelkoraFileRead().ReadFile(folder.WFile(name).c_str(), id, &data);
    }
    template <class T>
    const T& At(int i) const
    {
        // A position out of range gives a null pointer, and dynamic_cast keeps it null, so a
        // missing object and one of another class both throw. GoogleTest reports the exception as
        // a failure of that test instead of a crash on a null reference.
        const T* o = dynamic_cast<const T*>(data.Get(i));
        if (!o)
            throw std::runtime_error("wrong or missing object");
        return *o;
    }
};

} // namespace

TEST(VelkoraListing, ResultCodesOfA110Folder)
{
    MapFolder f;
    {
        // Each block takes a fresh reader because listings accumulate, and the counts would
        // otherwise include earlier calls.
        VelkoraFileRead r;
        // Code 1 covers a null, empty or nonexistent folder. The folder is there but has no index
        // in the next case, which gives 2.
        EXPECT_EQ(r.SetSelectFolder(nullptr), 1);
        EXPECT_EQ(r.SetSelectFolder(L""), 1);
        EXPECT_EQ(r.SetSelectFolder((f.WPath() + L"/nothing").c_str()), 1);
        EXPECT_EQ(r.SetSelectFolder(f.WPath().c_str()), 2);
        EXPECT_EQ(r.GetCount(), 0);
        EXPECT_TRUE(HasReason(r.GetDiagnostics(), L"missing"));
    }
    f.Write("idx.csv", kIdxHeader);
    {
        VelkoraFileRead r;
        // Code 3: the index is now found but point.csv is not.
        EXPECT_EQ(r.SetSelectFolder(f.WPath().c_str()), 3);
        EXPECT_EQ(r.GetCount(), 0);
    }
    f.Write("point.csv", kPointHeader);
    {
        VelkoraFileRead r;
        EXPECT_EQ(r.SetSelectFolder(f.WPath().c_str()), 0);
        ASSERT_EQ(r.GetCount(), 1);
        // point.csv is listed as kind 1 although the index holds nothing but its header.
        EXPECT_EQ(r.GetFileID(0), 1);
        EXPECT_EQ(r.GetFileID(1), -1);
        EXPECT_EQ(r.GetFileID(-1), -1);
        EXPECT_EQ(r.GetFileName(0), L"point.csv");
        // The list is never cleared: a second listing appends.
        EXPECT_EQ(r.SetSelectFolder(f.WPath().c_str()), 0);
        EXPECT_EQ(r.GetCount(), 2);
    }
    std::filesystem::remove(f.Path() / "idx.csv");
    // A directory under the index's name exists but cannot be read as a file, which gives 4 and
    // not the 2 of a missing index.
    std::filesystem::create_directory(f.Path() / "idx.csv");
    {
        VelkoraFileRead r;
        EXPECT_EQ(r.SetSelectFolder(f.WPath().c_str()), 4);
    }
}

TEST(VelkoraListing, IndexLinesQuotingAndOrder)
{
    MapFolder f;
    f.Write("point.csv", kPointHeader);
    f.Write("lane.csv", "h\n");
    f.Write("line.csv", "h\n");
    // The index mixes a blank line, quoted fields, CR LF, a repeated file, a short line and a
    // backslash path. A comma inside quotes belongs to the name, and blanks around the quotes are
    // dropped.
    f.Write("idx.csv", std::string(kIdxHeader) + "1,R001,道路縁.csv\n"
                                                 "\n"
                                                 "2, \"P001\" ,\"white,lines.csv\"\n"
                                                 "3,R001,道路縁.csv,extra\r\n"
                                                 "4,K004\n"
                                                 "5,G05,sub\\box.csv,\n"
                                                 "6,r001,late.csv\n"
                                                 "7,R002,never.csv\n");
    VelkoraFileRead r;
    EXPECT_EQ(r.SetSelectFolder(f.WPath().c_str()), 5);
    struct Want
    {
        int id;
        std::wstring name;
    } want[] = {
        {1, L"point.csv"},   {2, L"line.csv"},         {9, L"lane.csv"},
        {11, L"道路縁.csv"}, {16, L"white,lines.csv"}, {37, L"box.csv"},
    };
    ASSERT_EQ(r.GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r.GetFileID(i), want[i].id) << "entry " << i;
        EXPECT_EQ(r.GetFileName(i), want[i].name) << "entry " << i;
    }
    // The backslash counts as a folder separator, so the name is the last part and the path keeps
    // "sub".
    EXPECT_EQ(r.GetFilePath(5), f.Path() / "sub" / "box.csv");
    EXPECT_TRUE(HasReason(r.GetDiagnostics(), L"listed again (first at line 2)", 5))
        << "a file is listed once";
    EXPECT_TRUE(HasReason(r.GetDiagnostics(), L"fewer than three fields", 6));
    EXPECT_TRUE(HasReason(r.GetDiagnostics(), L"unknown code \"r001\"", 8));
}

TEST(VelkoraListing, PathsLeavingTheFolderAreRefused)
{
    MapFolder f;
    f.Write("point.csv", kPointHeader);
    // The first five paths climb out with "..", start at a root or name a drive, and
    // "a/../../x.csv" goes down one level but up two. Two dots inside a name, as in
    // "ok..name.csv", are no step upwards and are accepted.
    f.Write("idx.csv", std::string(kIdxHeader) + "1,R001,../outside.csv\n"
                                                 "2,R001,/etc/passwd\n"
                                                 "3,R001,..\\..\\x.csv\n"
                                                 "4,R001,C:\\map\\x.csv\n"
                                                 "5,R001,a/../../x.csv\n"
                                                 "6,R001,ok..name.csv\n"
                                                 "7,R001, \"\" \n");
    VelkoraFileRead r;
    // Refused lines do not fail the listing: they are skipped and noted, and lines after them are
    // still processed.
    EXPECT_EQ(r.SetSelectFolder(f.WPath().c_str()), 0);
    ASSERT_EQ(r.GetCount(), 2);
    EXPECT_EQ(r.GetFileName(1), L"ok..name.csv");
    for (int line = 2; line <= 6; ++line)
        EXPECT_TRUE(HasReason(r.GetDiagnostics(), L"refused path", line)) << "idx line " << line;
    EXPECT_TRUE(HasReason(r.GetDiagnostics(), L"no file name", 8));
}

TEST(VelkoraListing, Cp932FileNamesInTheIndex)
{
    MapFolder f;
    const std::string cp932 = VelkoraToCp932(L"白線.csv");
    f.Write("point.csv", kPointHeader);
    f.Write(cp932, "h\n1,2,0.1,W,0,3\n");        // stored under the CP932 bytes
    f.Write("縁石.csv", "h\n1,2,0.2,0.3,1,3\n"); // stored under UTF-8
    // Both names are CP932 in the index, but the second file is stored under UTF-8, so opening it
    // must try another spelling than the index bytes.
    f.Write("idx.csv",
            std::string(kIdxHeader) + "1,P001," + cp932 + "\n2,R003," + VelkoraToCp932(L"縁石.csv") + "\n");
    VelkoraFileRead r;
    ASSERT_EQ(r.SetSelectFolder(f.WPath().c_str()), 0);
    ASSERT_EQ(r.GetCount(), 3);
    EXPECT_EQ(r.GetFileName(1), L"白線.csv");
    EXPECT_EQ(r.GetFileName(2), L"縁石.csv");
    // Starts at 1 because entry 0 is point.csv.
    for (int i = 1; i < 3; ++i) {
        VelkoraFileData d;
        EXPECT_EQ(r.ReadFile(i, &d), 0) << "entry " << i;
        EXPECT_EQ(d.Count(), 1) << "entry " << i;
    }
}

TEST(VelkoraListing, Layout100FindsBothSpellings)
{
    MapFolder f;
    f.Write("point.csv", std::string(kPointHeader) + "1,0,0,1,2,3,0,0,0,0\n");
    f.Write("道路縁.csv", "h\n1,5,0\n2,6,0\n");
    f.Write(VelkoraToCp932(L"交差点.csv"), "h\n1,5,0\n");
    VelkoraFileRead r;
    ASSERT_EQ(r.SetSelectFolder100(f.WPath().c_str()), 0);
    // This layout lists its whole fixed table, whether or not the files exist; an absent one shows
    // up on reading, with result 2.
    ASSERT_EQ(r.GetCount(), 25);
    std::vector<int> counts, results;
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(r.GetFileID(i), VelkoraTableList100()[static_cast<size_t>(i)].FileTypeId);
        VelkoraFileData d;
        results.push_back(r.ReadFile(i, &d));
        counts.push_back(d.Count());
    }
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(counts[0], 1);
    // Entry 9 is stored under its UTF-8 name and entry 24 under CP932 bytes, and both must be
    // found.
    EXPECT_EQ(results[9], 0);
    EXPECT_EQ(counts[9], 2);
    EXPECT_EQ(results[24], 0);
    EXPECT_EQ(counts[24], 1);
    EXPECT_EQ(results[1], 2);
    EXPECT_EQ(r.GetFileName(24), L"交差点.csv");

    // Reading by path finds the CP932 spelling too.
    VelkoraFileData d;
    EXPECT_EQ(r.ReadFile((f.WPath() + L"/交差点.csv").c_str(), 14, &d), 0);
    EXPECT_EQ(d.Count(), 1);
    // The container receives the name as readable text, not as the CP932 bytes found on disk.
    EXPECT_EQ(d.FileName(), L"交差点.csv");
}

TEST(VelkoraListing, EnglishNamedLayout)
{
    MapFolder f;
    VelkoraFileRead none;
    // Without point.csv this layout gives 3 as well.
    EXPECT_EQ(none.SetSelectFolderByNames(f.WPath().c_str()), 3);
    f.Write("point.csv", kPointHeader);
    f.Write("node.csv", "h\n");
    f.Write("signaldata.csv", "h\n1,2,3,1,4\n");
    f.Write("roadedge.csv", "h\n");
    f.Write("railroad_crossing.csv", "h\n");
    f.Write("notes.csv", "h\n");
    VelkoraFileRead r;
    ASSERT_EQ(r.SetSelectFolderByNames(f.WPath().c_str()), 0);
    std::vector<int> ids;
    for (int i = 0; i < r.GetCount(); ++i)
        ids.push_back(r.GetFileID(i));
    // Unlike the fixed layout, just the files present are listed, ordered by kind and not by name.
    // notes.csv matches no known name and is left out.
    EXPECT_EQ(ids, (std::vector<int>{1, 8, 11, 27, 32}));
    VelkoraFileData d;
    // Entry 3 must be signaldata.csv: the other files hold a header alone and would leave no
    // record for Get(0).
    ASSERT_EQ(r.ReadFile(3, &d), 0);
    // A dynamic_cast to a reference throws when the object has another class, so the cast checks
    // the kind too.
    EXPECT_EQ(dynamic_cast<const VKSignalLampObj&>(*d.Get(0)).Type(), 1);
}

TEST(VelkoraReadFile, ResultCodes)
{
    MapFolder f;
    f.Write("empty.csv", "");
    f.Write("header.csv", "ID,x\n");
    f.Write("one.csv", "ID\n5,1\n");
    std::filesystem::create_directory(f.Path() / "dir.csv");
    VelkoraFileRead r;
    // With data false the call gets a null container and returns -1. A file without even a header
    // line also gives -1, whereas a header alone is a valid table with no records. Kinds 0, 10 and
    // 38 cannot be read and give 5, although the file itself exists.
    struct Case
    {
        const char* name;
        int id;
        bool data;
        int result;
        int dataId;
        int count;
    } cases[] = {
        {"one.csv", 8, false, -1, -1, 0}, {"missing.csv", 8, true, 2, -1, 0},
        {"dir.csv", 8, true, 4, -1, 0},   {"empty.csv", 8, true, -1, -1, 0},
        {"one.csv", 10, true, 5, -1, 0},  {"one.csv", 38, true, 5, -1, 0},
        {"one.csv", 0, true, 5, -1, 0},   {"header.csv", 8, true, 0, 8, 0},
        {"one.csv", 8, true, 0, 8, 1},
    };
    for (const Case& c : cases) {
        VelkoraFileData d;
        int got = r.ReadFile(f.WFile(c.name).c_str(), c.id, c.data ? &d : nullptr);
        EXPECT_EQ(got, c.result) << c.name << " as " << c.id;
        // The container's ID takes the kind on success alone and stays -1 after any failure in the
        // table.
        EXPECT_EQ(d.ID(), c.dataId) << c.name << " as " << c.id;
        EXPECT_EQ(d.Count(), c.count) << c.name << " as " << c.id;
        // A failure must leave an explanation in the container, provided one was passed.
        if (c.data && c.result != 0) {
            EXPECT_FALSE(d.Diagnostics().empty()) << c.name << " as " << c.id;
        }
    }
    VelkoraFileData d;
    EXPECT_EQ(r.ReadFile(0, &d), -1); // nothing listed
    // The file name is set whether or not the kind is valid.
    EXPECT_EQ(r.ReadFile(f.WFile("one.csv").c_str(), 38, &d), 5);
    EXPECT_EQ(d.FileName(), L"one.csv");
}

TEST(VelkoraReadFile, PointRecordFields)
{
    // The ten values all differ, so a column assigned to the wrong field would show. The line ends
    // in CR LF, which must not disturb the last field.
    Table t(1, std::string(kPointHeader) + "7,35.1,139.2,12.5,-1234.5,567.25,9,1,2,3\r\n");
    ASSERT_EQ(t.result, 0);
    ASSERT_EQ(t.data.Count(), 1);
    const auto& p = t.At<VKPointObj>(0);
    EXPECT_EQ(p.ID(), 7);
    EXPECT_EQ(p.B(), 35.1);
    EXPECT_EQ(p.L(), 139.2);
    EXPECT_EQ(p.H(), 12.5);
    EXPECT_EQ(p.Bx(), -1234.5);
    EXPECT_EQ(p.Ly(), 567.25);
    EXPECT_EQ(p.Ref(), 9);
    EXPECT_EQ(p.MCode1(), 1);
    EXPECT_EQ(p.MCode2(), 2);
    EXPECT_EQ(p.MCode3(), 3);
    EXPECT_EQ(t.data.GetData(7), t.data.Get(0));
    EXPECT_EQ(t.data.FileName(), L"t.csv");
}

TEST(VelkoraReadFile, CharTextAndExtraColumns)
{
    // A character column takes the first character of its field, so "WY" gives 'W'. Fields beyond
    // the sixth are ignored, and the second row stops one short, leaving LinkID at 0.
    Table white(16, "h\n1,2,0.15,WY,1,3,extra,9\n4,5,0.1,,2\n");
    ASSERT_EQ(white.data.Count(), 2);
    EXPECT_EQ(white.At<VKWhiteLineObj>(0).Color(), 'W');
    EXPECT_EQ(white.At<VKWhiteLineObj>(0).LinkID(), 3);
    EXPECT_EQ(white.At<VKWhiteLineObj>(1).Color(), '\0'); // empty field
    EXPECT_EQ(white.At<VKWhiteLineObj>(1).Type(), 2);
    EXPECT_EQ(white.At<VKWhiteLineObj>(1).LinkID(), 0); // missing field

    // Text columns are kept exactly, with blanks and quotes, unlike names in the index. UTF-8 and
    // CP932 rows share this file, so the encoding cannot be settled once for the whole table.
    Table marks(20, "h\n1,2, 止まれ ,3\n2,3,\"quoted\",4\n3,4," + VelkoraToCp932(L"横断歩道あり") + ",5\n");
    ASSERT_EQ(marks.data.Count(), 3);
    EXPECT_EQ(marks.At<VKRoadMarkObj>(0).Type(), L" 止まれ ");
    EXPECT_EQ(marks.At<VKRoadMarkObj>(1).Type(), L"\"quoted\"");
    EXPECT_EQ(marks.At<VKRoadMarkObj>(2).Type(), L"横断歩道あり");
    EXPECT_EQ(marks.At<VKRoadMarkObj>(2).LinkID(), 5);

    // The mirror table has no Type column: four columns, Type stays empty.
    Table mirrors(29, "h\n1,2,3,4,text\n");
    ASSERT_EQ(mirrors.data.Count(), 1);
    EXPECT_EQ(mirrors.At<VKRoadMirrorObj>(0).VID(), 2);
    EXPECT_EQ(mirrors.At<VKRoadMirrorObj>(0).PLID(), 3);
    EXPECT_EQ(mirrors.At<VKRoadMirrorObj>(0).LinkID(), 4);
    EXPECT_EQ(mirrors.At<VKRoadMirrorObj>(0).Type(), L"");
}

TEST(VelkoraReadFile, EmptyAndMissingFieldsReadAsZero)
{
    // Empty fields never take text from the field before or from an earlier line.
    Table t(2, "h\n1,22,33,44,55\n2,,,,\n3,7\n\n5,,8,,9\n");
    ASSERT_EQ(t.data.Count(), 5);
    struct Want
    {
        int id, bpid, fpid, blid, flid;
    } want[] = {
        {1, 22, 33, 44, 55}, {2, 0, 0, 0, 0}, {3, 7, 0, 0, 0}, {0, 0, 0, 0, 0}, {5, 0, 8, 0, 9},
    };
    for (int i = 0; i < 5; ++i) {
        const auto& l = t.At<VKLineObj>(i);
        EXPECT_EQ(l.ID(), want[i].id) << "record " << i;
        EXPECT_EQ(l.BPID(), want[i].bpid) << "record " << i;
        EXPECT_EQ(l.FPID(), want[i].fpid) << "record " << i;
        EXPECT_EQ(l.BLID(), want[i].blid) << "record " << i;
        EXPECT_EQ(l.FLID(), want[i].flid) << "record " << i;
    }
    EXPECT_TRUE(HasReason(t.data.Diagnostics(), L"2 of 5 fields", 4));
    EXPECT_TRUE(HasReason(t.data.Diagnostics(), L"empty line", 5));
    EXPECT_FALSE(HasReason(t.data.Diagnostics(), L"fields", 3)); // ",,,," has all its fields
}

TEST(VelkoraReadFile, LongLinesAndFieldsAreOneRecord)
{
    std::string pad(300, ' ');
    std::string longDigits = "1" + std::string(200, '0'); // wraps in 32 bits, never crashes
    // Each long field puts its value past a long run: 300 blanks before 139.25, 100 zeros before
    // 12.5, and 400 letters after 77. A reader with a fixed line or field size would cut the
    // record or split it in two.
    Table t(1, std::string(kPointHeader) + "7,35.1," + pad + "139.25,1.5,2,3,4,5,6,77" +
                   std::string(400, 'x') + "\n" + "8,0,0,0," + std::string(100, '0') + "12.5,0,0,0,0," +
                   longDigits + "\n");
    ASSERT_EQ(t.data.Count(), 2);
    EXPECT_EQ(t.At<VKPointObj>(0).L(), 139.25);
    EXPECT_EQ(t.At<VKPointObj>(0).MCode3(), 77);
    EXPECT_EQ(t.At<VKPointObj>(1).Bx(), 12.5);
    EXPECT_EQ(t.At<VKPointObj>(1).ID(), 8);
}

TEST(VelkoraReadFile, SameContainerCollectsTwoTables)
{
    MapFolder f;
    f.Write("a.csv", "h\n1,10\n2,20\n");
    f.Write("b.csv", "h\n3,30\n");
    VelkoraFileRead r;
    VelkoraFileData d;
    EXPECT_EQ(r.ReadFile(f.WFile("a.csv").c_str(), 8, &d), 0);
    // Reading into a used container adds to it: ids 1, 2 and 3 are all there, so GetMaxId is 4,
    // while the file name is that of the latest read.
    EXPECT_EQ(r.ReadFile(f.WFile("b.csv").c_str(), 8, &d), 0);
    EXPECT_EQ(d.Count(), 3);
    EXPECT_EQ(d.GetMaxId(), 4);
    EXPECT_EQ(d.FileName(), L"b.csv");
}

TEST(VelkoraReadFile, BadInputGivesCodesAndDiagnostics)
{
    MapFolder f;
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary.push_back(static_cast<char>((i * 7919) & 0xFF));
    f.Write("binary.csv", binary);
    // The length is passed because the text contains a NUL that would end it early. Twelve bytes
    // stop after the 5, so the last record has no newline and must still count.
    f.Write("nul.csv", std::string("h\n1,2\0,3\n2,5\n", 12));
    // One 50 MB line, read in several chunks: its last field is found at the far end.
    std::string huge = "h\n" + std::string(50u << 20, '7') + ",42\n";
    f.Write("huge.csv", huge);
    VelkoraFileRead r;
    {
        VelkoraFileData d;
        // Damaged contents do not change the result code; they are reported through diagnostics,
        // whose number stays limited.
        EXPECT_EQ(r.ReadFile(f.WFile("binary.csv").c_str(), 20, &d), 0);
        EXPECT_LE(d.Diagnostics().size(), 101u);
        EXPECT_TRUE(HasReason(d.Diagnostics(), L"NUL byte"));
    }
    {
        VelkoraFileData d;
        EXPECT_EQ(r.ReadFile(f.WFile("nul.csv").c_str(), 8, &d), 0);
        ASSERT_EQ(d.Count(), 2);
        // The digits before the NUL are kept, so the field "2\0" reads as 2.
        EXPECT_EQ(static_cast<const VKNodeObj*>(d.Get(0))->PID(), 2);
        EXPECT_TRUE(HasReason(d.Diagnostics(), L"NUL byte", 2));
    }
    {
        VelkoraFileData d;
        EXPECT_EQ(r.ReadFile(f.WFile("huge.csv").c_str(), 8, &d), 0);
        ASSERT_EQ(d.Count(), 1);
        EXPECT_EQ(static_cast<const VKNodeObj*>(d.Get(0))->PID(), 42);
    }
}

namespace {

// A 1.10 folder with enough lines to be split into pieces across threads.
void WriteBigFolder(const MapFolder& f)
{
    // Values change from line to line, so a record lost, doubled or out of order after splitting
    // would show. The marks get a row for every 50th number, 1200 in all, with multibyte text.
    std::string points = kPointHeader, lines = "h\n", marks = "h\n";
    for (int i = 1; i <= 60000; ++i) {
        points += std::to_string(i) + ",35.1,139.2," + std::to_string(i % 97) + ".25," +
                  std::to_string(100000 + i) + ".125,-" + std::to_string(i) + ".5,0,1,2,3\n";
        lines += std::to_string(i) + "," + std::to_string(i) + "," + std::to_string(i + 1) + ",0,0\n";
        if (i % 50 == 0)
            marks += std::to_string(i) + ",3,止まれ" + std::to_string(i) + ",1\n";
        // Three bad lines, after 20000, 40000 and 60000, check that line numbers in diagnostics
        // stay right beyond the first piece.
        if (i % 20000 == 0)
            lines += "bad line\n";
    }
    f.Write("point.csv", points);
    f.Write("line.csv", lines);
    f.Write("marks.csv", marks);
    // absent.csv is listed but never written, so one table of the folder fails with 2.
    f.Write("idx.csv", std::string(kIdxHeader) + "1,P005,marks.csv\n2,R001,absent.csv\n");
}

// Turns a container into lines of text: ids and count first, then the records and the diagnostics
// in their order. Comparing two snapshots therefore checks contents and order at once, and a
// mismatch can be read in the test output.
std::vector<std::string> Snapshot(const VelkoraFileData& d)
{
    std::vector<std::string> out;
    out.push_back(std::to_string(d.ID()) + " " + std::to_string(d.Count()) + " " +
                  std::to_string(d.GetMaxId()));
    for (int i = 0; i < d.Count(); ++i) {
        std::string s;
        for (const VelkoraFieldValue& v : VelkoraFields(*d.Get(i)))
            s += std::visit(
                [](const auto& x) {
                    using T = std::decay_t<decltype(x)>;
                    // std::to_string takes no wide string, so text goes through UTF-8. Doubles
                    // come out with six decimals, enough for the fractions that WriteBigFolder
                    // writes.
                    if constexpr (std::is_same_v<T, std::wstring>)
                        return VelkoraToUtf8(x) + ",";
                    else
                        return std::to_string(x) + ",";
                },
                v);
        out.push_back(s);
    }
    for (const auto& g : d.Diagnostics())
        out.push_back(std::to_string(g.Line) + " " + VelkoraToUtf8(g.Reason));
    return out;
}

} // namespace

TEST(VelkoraReadFile, ParallelReadsEqualReadingInOrder)
{
    MapFolder f;
    WriteBigFolder(f);
    VelkoraFileRead r;
    ASSERT_EQ(r.SetSelectFolder(f.WPath().c_str()), 0);
    // point.csv and line.csv are found by name, marks.csv and absent.csv come from the index.
    ASSERT_EQ(r.GetCount(), 4);

    // One after the other, one thread each.
    r.SetThreadCount(1);
    std::vector<std::unique_ptr<VelkoraFileData>> serial;
    std::vector<int> serialResults;
    for (int i = 0; i < r.GetCount(); ++i) {
        serial.push_back(std::make_unique<VelkoraFileData>());
        serialResults.push_back(r.ReadFile(i, serial.back().get()));
    }
    EXPECT_EQ(serialResults, (std::vector<int>{0, 0, 0, 2}));
    EXPECT_EQ(serial[0]->Count(), 60000);
    // The three bad lines became records too, each with a single field.
    EXPECT_EQ(serial[1]->Count(), 60003);
    EXPECT_TRUE(HasReason(serial[1]->Diagnostics(), L"1 of 5 fields", 20002));

    // Everything at once, tables and pieces of tables on many threads.
    std::vector<std::unique_ptr<VelkoraFileData>> all;
    // ReadAll takes plain pointers matched to the list by position; the unique_ptrs in all keep
    // ownership.
    std::vector<VelkoraFileData*> raw;
    for (int i = 0; i < r.GetCount(); ++i) {
        all.push_back(std::make_unique<VelkoraFileData>());
        raw.push_back(all.back().get());
    }
    // The missing table keeps its 2 in the results and does not hinder the others.
    EXPECT_EQ(r.ReadAll(raw.data(), static_cast<int>(raw.size()), 8), serialResults);
    // Null entries and entries past the list are not read.
    VelkoraFileData extra;
    // Four tables are listed, so extra at position 4 lies past the end and must stay empty.
    std::vector<VelkoraFileData*> partial = {nullptr, nullptr, nullptr, nullptr, &extra};
    EXPECT_EQ(r.ReadAll(partial.data(), 5, 2), (std::vector<int>{-1, -1, -1, -1, -1}));
    EXPECT_EQ(extra.Count(), 0);

    // Two readers on two threads at the same time.
    VelkoraFileData a, b;
    // -9 is no result expected here, so a read that stored nothing would fail the checks after the
    // joins.
    int ra = -9, rb = -9;
    VelkoraFileRead other;
    std::thread ta([&] { ra = r.ReadFile(2, &a); });
    // This reader has no listing of its own and opens the table by path and kind.
    std::thread tb([&] { rb = other.ReadFile(f.WFile("point.csv").c_str(), 1, &b); });
    ta.join();
    tb.join();
    EXPECT_EQ(ra, 0);
    EXPECT_EQ(rb, 0);

    for (int i = 0; i < r.GetCount(); ++i)
        EXPECT_EQ(Snapshot(*all[i]), Snapshot(*serial[i])) << "table " << i;
    // Entry 2 is marks.csv, and b was read from point.csv, which is entry 0.
    EXPECT_EQ(Snapshot(a), Snapshot(*serial[2]));
    EXPECT_EQ(Snapshot(b), Snapshot(*serial[0]));
}
