// Hostile and broken folders: what the reader reports and reads, and that it never hangs.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "MapFolder.h"
#include "VelkoraObjTesting.h"
#include "VelkoraRoad.h"

namespace {

// Two point records. Together with the single record of kWhite they give the record counts that
// the tests below expect.
const char kPoints[] = "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3\n1,0,0,0,1,2,0,0,0,0\n2,0,0,0,3,4,0,0,0,0\n";
const char kWhite[] = "ID,LID,Width,Color,Type,LinkID\n1,1,0.15,W,0,0\n";

// The result points into list, so the list must outlive it; the order of the list is kept.
std::vector<const VelkoraDiagnostic*> WithCode(const std::vector<VelkoraDiagnostic>& list,
                                               VelkoraDiagnosticCode code)
{
    std::vector<const VelkoraDiagnostic*> out;
    for (const VelkoraDiagnostic& d : list)
        if (d.Code == code)
            out.push_back(&d);
    return out;
}

// Finds a table by its decoded file name, which has no folder part: "store/edge.csv" is looked up
// as "edge.csv". Returns nullptr when no table has the name.
const VelkoraReadTable* Table(const VelkoraReadResult& r, const std::wstring& name)
{
    for (const VelkoraReadTable& t : r.tables)
        if (t.fileName == name)
            return &t;
    return nullptr;
}

// Reads one table of the kind from text.
struct OneTable
{
    MapFolder folder;
    VelkoraFileData data;
    int result;
    // The result is stored and not asserted, because ASSERT macros cannot be used in a
    // constructor; each test checks it first.
    OneTable(int id, const std::string& text)
    {
        folder.Write("t.csv", text);
        result = VelkoraFileRead().ReadFile(folder.WFile("t.csv").c_str(), id, &data);
    }
    // Only for tables read as kind 1: the cast throws when the record is no point.
    const VKPointObj& Point(int i) const { return dynamic_cast<const VKPointObj&>(*data.Get(i)); }
};

} // namespace

// A FIFO, a device or a directory in place of a table is skipped at once, whichever way the
// table is reached: as point.csv, listed by idx.csv, by its English name, or idx.csv itself.
TEST(VelkoraHostile, NonRegularTablesAreSkipped)
{
    MapFolder f;
    f.Write("point.csv", kPoints);
    f.Write("idx.csv", "No,Code,File\n1,P001,paint.csv\n2,R001,zero.csv\n3,P001,dir.csv\n");
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does, so a
    // reader that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo((f.Path() / "paint.csv").c_str(), 0600), 0);
    // /dev/zero has no end, so reading until end of file would never finish.
    std::filesystem::create_symlink("/dev/zero", f.Path() / "zero.csv");
    std::filesystem::create_directory(f.Path() / "dir.csv");
    // Not named in idx.csv, so the 1.10 read below does not meet it and reports three skipped
    // tables, not four; only the read by English names reaches it.
    ASSERT_EQ(::mkfifo((f.Path() / "whiteline.csv").c_str(), 0600), 0);

    const VelkoraReadResult r = VelkoraReadFolder(f.Path(), VelkoraFormat110);
    EXPECT_EQ(r.listing, VelkoraOk);
    const auto skipped = WithCode(r.diagnostics, VelkoraDiagnosticCode::NotRegularFile);
    ASSERT_EQ(skipped.size(), 3u);
    for (const auto* d : skipped)
        EXPECT_EQ(d->Reason, L"not a regular file");
    for (const wchar_t* name : {L"paint.csv", L"zero.csv", L"dir.csv"}) {
        const VelkoraReadTable* t = Table(r, name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->result, VelkoraCannotOpen);
        // A skipped table stays in the list with an empty data object, so data can be used without
        // a null check.
        EXPECT_EQ(t->data->Count(), 0);
    }

    const VelkoraReadResult names = VelkoraReadFolder(f.Path(), VelkoraFormatNames);
    ASSERT_NE(Table(names, L"whiteline.csv"), nullptr);
    EXPECT_EQ(Table(names, L"whiteline.csv")->result, VelkoraCannotOpen);

    VelkoraFileData point;
    // Gives the FIFO a name of its own and reads it directly, without any folder listing, to show
    // that ReadFile makes the check itself.
    std::filesystem::rename(f.Path() / "paint.csv", f.Path() / "p.csv");
    EXPECT_EQ(VelkoraFileRead().ReadFile(f.WFile("p.csv").c_str(), 1, &point), VelkoraCannotOpen);
    EXPECT_EQ(WithCode(point.Diagnostics(), VelkoraDiagnosticCode::NotRegularFile).size(), 1u);

    std::filesystem::remove(f.Path() / "idx.csv");
    ASSERT_EQ(::mkfifo((f.Path() / "idx.csv").c_str(), 0600), 0);
    const VelkoraReadResult noIndex = VelkoraReadFolder(f.Path());
    // An idx.csv that cannot be read still decides the layout; the failure shows in listing
    // instead of a fallback to another layout.
    EXPECT_EQ(noIndex.layout, VelkoraFormat110);
    EXPECT_EQ(noIndex.listing, VelkoraCannotOpen);
    EXPECT_EQ(WithCode(noIndex.diagnostics, VelkoraDiagnosticCode::NotRegularFile).size(), 1u);
}

// A second idx.csv line naming a file already listed (in any spelling) is skipped.
TEST(VelkoraHostile, RepeatedIndexEntriesAreReadOnce)
{
    MapFolder f;
    f.Write("point.csv", kPoints);
    f.Write("paint.csv", kWhite);
    // A link to a listed file counts as the same file, just as the "./" spelling does.
    std::filesystem::create_symlink("paint.csv", f.Path() / "alias.csv");
    std::string idx =
        "No,Code,File\n1,P001,paint.csv\n2,P001,./paint.csv\n3,P001,alias.csv\n4,R001,point.csv\n";
    for (int i = 0; i < 1000; ++i)
        idx += "5,P001,paint.csv\n";
    f.Write("idx.csv", idx);
    const VelkoraReadResult r = VelkoraReadFolder(f.Path());
    EXPECT_EQ(r.listing, VelkoraOk);
    ASSERT_EQ(r.tables.size(), 2u) << "point.csv and paint.csv once each";
    // Two points and one white line.
    EXPECT_EQ(r.RecordCount(), 3);
    const auto dup = WithCode(r.diagnostics, VelkoraDiagnosticCode::DuplicateEntry);
    // The 1000 lines added in the loop plus "./paint.csv", alias.csv and point.csv.
    ASSERT_EQ(dup.size(), 1003u);
    EXPECT_EQ(dup[0]->Line, 3);
    EXPECT_EQ(dup[0]->FileName, L"idx.csv");
    EXPECT_NE(dup[0]->Reason.find(L"listed again"), std::wstring::npos);
    EXPECT_EQ(dup[2]->Line, 5) << "point.csv is listed as the point table already";
}

// Links that lead out of the folder are refused; links inside it are followed.
TEST(VelkoraHostile, LinksOutOfTheFolderAreRefused)
{
    MapFolder f;
    // A sibling whose path starts with the folder's own path, so a plain comparison of path
    // prefixes would take it for a place inside.
    const std::filesystem::path outside = f.Path().string() + "-outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "secret.csv") << kWhite;
    struct Remove
    {
        std::filesystem::path p;
        ~Remove() { std::filesystem::remove_all(p); }
    } remove{outside};
    // The guard above is needed because MapFolder removes only its own folder; it also cleans up
    // when an ASSERT leaves the test early.
    f.Write("point.csv", kPoints);
    std::filesystem::create_directory(f.Path() / "store");
    f.Write("store/edge.csv", "ID,LID,LinkID\n1,1,0\n");
    std::filesystem::create_symlink(outside / "secret.csv", f.Path() / VelkoraToUtf8(L"白線.csv"));
    std::filesystem::create_symlink("store/edge.csv", f.Path() / VelkoraToUtf8(L"道路縁.csv"));
    // The same outside file through a relative link, so absolute and relative targets are both
    // covered.
    std::filesystem::create_symlink("../" + outside.filename().string() + "/secret.csv",
                                    f.Path() / "rel.csv");
    f.Write("idx.csv", "No,Code,File\n1,P001,rel.csv\n2,R001,store/edge.csv\n");

    const VelkoraReadResult r100 = VelkoraReadFolder(f.Path(), VelkoraFormat100);
    const VelkoraReadTable* white = Table(r100, L"白線.csv");
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->data->Count(), 0);
    EXPECT_EQ(white->result, VelkoraCannotOpen);
    const auto refused = WithCode(r100.diagnostics, VelkoraDiagnosticCode::OutsideFolder);
    // Only one, since rel.csv is no table name of the 1.00 layout and is not looked at in this
    // read.
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]->Reason, L"outside the map folder");
    EXPECT_EQ(Table(r100, L"道路縁.csv")->data->Count(), 1) << "a link inside is followed";

    const VelkoraReadResult r110 = VelkoraReadFolder(f.Path(), VelkoraFormat110);
    EXPECT_EQ(Table(r110, L"rel.csv")->result, VelkoraCannotOpen);
    EXPECT_EQ(WithCode(r110.diagnostics, VelkoraDiagnosticCode::OutsideFolder).size(), 1u);
    // Listed with a subfolder in idx.csv, yet found by its bare file name.
    EXPECT_EQ(Table(r110, L"edge.csv")->data->Count(), 1);
}

// Integers outside 32 bits are 0 with a diagnostic naming line and column, never folded.
TEST(VelkoraHostile, IntegersOutOfRange)
{
    // 4294967297 is 2^32 + 1, so keeping only the low 32 bits would turn it into ID 1, a duplicate
    // of the first record.
    OneTable t(1, "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3\n"
                  "1,0,0,0,0,0,0,0,0,0\n"
                  "4294967297,0,0,0,0,0,0,0,0,0\n"
                  "3,0,0,0,0,0,2147483648,-2147483648,2147483647,-2147483649\n"
                  "4,0,0,0,0,0,9223372036854775808,0,0,1e3\n");
    ASSERT_EQ(t.result, 0);
    ASSERT_EQ(t.data.Count(), 4);
    EXPECT_EQ(t.Point(1).ID(), 0) << "not folded onto id 1";
    // Looking up ID 1 must find the first record and not the one whose ID was out of range.
    EXPECT_EQ(t.data.GetData(1), t.data.Get(0));
    EXPECT_EQ(t.Point(2).Ref(), 0);
    // Both ends of the 32-bit range are valid values and give no diagnostic; one step beyond
    // either end reads as 0.
    EXPECT_EQ(t.Point(2).MCode1(), INT32_MIN);
    EXPECT_EQ(t.Point(2).MCode2(), INT32_MAX);
    EXPECT_EQ(t.Point(2).MCode3(), 0);
    EXPECT_EQ(t.Point(3).Ref(), 0);
    EXPECT_EQ(t.Point(3).MCode3(), 1000) << "exponent form";
    const auto bad = WithCode(t.data.Diagnostics(), VelkoraDiagnosticCode::NumberOutOfRange);
    ASSERT_EQ(bad.size(), 4u);
    struct Want
    {
        int line, column;
    } want[] = {{3, 1}, {4, 7}, {4, 10}, {5, 7}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bad[i]->Line, want[i].line) << i;
        EXPECT_EQ(bad[i]->Column, want[i].column) << i;
        // rfind with position 0 tests for a prefix, because the rest of the reason varies with the
        // field.
        EXPECT_EQ(bad[i]->Reason.rfind(L"number out of range", 0), 0u) << VelkoraToUtf8(bad[i]->Reason);
    }
    EXPECT_NE(bad[0]->Reason.find(L"4294967297"), std::wstring::npos);
    EXPECT_NE(bad[0]->Reason.find(L"(ID)"), std::wstring::npos);
}

// Reals: exponent form, correct rounding, and fields that are no finite number.
TEST(VelkoraHostile, RealsAndNotANumber)
{
    OneTable t(1, "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3\n"
                  "1,35.60358871,139.7671,1e5,1e-05,-2.5E+2,0,0,0,0\n"
                  "2,nan,inf,abc,1e400,-,0,0,0,0\n"
                  "3,0.1,1.2.3,5.,.5, 7,0,0,0,0\n");
    ASSERT_EQ(t.result, 0);
    ASSERT_EQ(t.data.Count(), 3);
    EXPECT_EQ(t.Point(0).B(), 35.60358871) << "correctly rounded";
    EXPECT_EQ(t.Point(0).L(), 139.7671);
    EXPECT_EQ(t.Point(0).H(), 100000.0);
    EXPECT_EQ(t.Point(0).Bx(), 1e-05);
    EXPECT_EQ(t.Point(0).Ly(), -250.0);
    EXPECT_EQ(t.Point(1).B(), 0.0);
    EXPECT_EQ(t.Point(1).L(), 0.0);
    EXPECT_EQ(t.Point(1).H(), 0.0);
    // 1e400 is too large for a double, so the field falls back to the digits before the 'e', which
    // give 1, and is still reported.
    EXPECT_EQ(t.Point(1).Bx(), 1.0) << "not finite: the field's own rule (digits up to the 'e')";
    EXPECT_EQ(t.Point(2).B(), 0.1);
    EXPECT_EQ(t.Point(2).L(), 1.23) << "a second point is ignored";
    EXPECT_EQ(t.Point(2).H(), 5.0);
    EXPECT_EQ(t.Point(2).Bx(), 0.5);
    // The blank before the 7 is skipped.
    EXPECT_EQ(t.Point(2).Ly(), 7.0);
    const auto nan = WithCode(t.data.Diagnostics(), VelkoraDiagnosticCode::NotANumber);
    // All five are in the second record. The odd forms of the third one, "1.2.3", "5.", ".5" and "
    // 7", are read without a diagnostic.
    ASSERT_EQ(nan.size(), 5u) << "nan, inf, abc, 1e400 and a lone '-'";
    const int columns[] = {2, 3, 4, 5, 6};
    for (size_t i = 0; i < nan.size(); ++i) {
        EXPECT_EQ(nan[i]->Line, 3);
        EXPECT_EQ(nan[i]->Column, columns[i]);
        EXPECT_EQ(nan[i]->FileName, L"t.csv");
    }
    EXPECT_EQ(nan[0]->Reason, L"not a number: \"nan\" in column 2 (B), read as 0");
}

// A lone CR ends a line as LF and CR LF do; the header ends at it too.
TEST(VelkoraHostile, LoneCarriageReturns)
{
    // Mixes all three line ends. CR LF has to count as one end, or the line numbers after it would
    // be off by one, and the CR at the very end must not add an empty fifth record.
    OneTable t(2, "ID,BPID,FPID,BLID,FLID\r1,1,2,0,0\r2,2,3,0,0\r\n3,3,4,0,0\n4,4,5,0,0\r");
    ASSERT_EQ(t.result, 0);
    ASSERT_EQ(t.data.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t.data.Get(i)->ID(), i + 1);
        EXPECT_EQ(dynamic_cast<const VKLineObj&>(*t.data.Get(i)).FPID(), i + 2);
        // Record 0 follows the header, so record i is on line i + 2.
        EXPECT_EQ(t.data.LineOf(i), i + 2);
    }
    EXPECT_TRUE(t.data.Diagnostics().empty());

    MapFolder f;
    f.Write("point.csv", kPoints);
    f.Write("paint.csv", kWhite);
    f.Write("idx.csv", "No,Code,File\r1,P001,paint.csv\r");
    const VelkoraReadResult r = VelkoraReadFolder(f.Path());
    EXPECT_EQ(r.listing, VelkoraOk);
    // The point table comes first, then the one listed in idx.csv, which is why the next check
    // uses index 1.
    ASSERT_EQ(r.tables.size(), 2u);
    EXPECT_EQ(r.tables[1].data->Count(), 1);
}

// Failed allocations end the read of the table with a diagnostic, on any reading thread.
TEST(VelkoraHostile, OutOfMemoryIsADiagnostic)
{
    MapFolder f;
    std::string big = "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3\n";
    for (int i = 1; i <= 100000; ++i)
        big += std::to_string(i) + ",0,0,0,1,2,0,0,0,0\n";
    f.Write("point.csv", big);
    f.Write("line.csv", "ID,BPID,FPID,BLID,FLID\n1,1,2,0,0\n");
    // One thread and several, since an allocation may fail on any reading thread and must not
    // escape from it.
    for (int threads : {1, 4}) {
        VelkoraReadOptions o;
        o.threads = threads;
        // Declared outside the block so that the result is checked after allocations work again;
        // the checks themselves need memory.
        VelkoraReadResult r;
        {
            VelkoraFailObjectAllocationsForTesting fail;
            r = VelkoraReadFolder(f.Path(), VelkoraFormatNames, o);
        }
        const auto oom = WithCode(r.diagnostics, VelkoraDiagnosticCode::OutOfMemory);
        ASSERT_FALSE(oom.empty()) << threads;
        // Diagnostics follow the listing order and not the order in which threads finish, so
        // point.csv comes first with four threads too.
        EXPECT_EQ(oom[0]->Reason, L"not enough memory for point.csv") << threads;
        ASSERT_EQ(r.tables.size(), 2u);
        EXPECT_EQ(r.tables[0].result, VelkoraCannotOpen) << threads;
        // Records read before the failure are not kept: the table ends up empty, not partly
        // filled.
        EXPECT_EQ(r.tables[0].data->Count(), 0) << threads;
    }
    // Afterwards reading works again.
    EXPECT_EQ(VelkoraReadFolder(f.Path(), VelkoraFormatNames).RecordCount(), 100001);
}

// No table is read past the size fstat gave when it was opened: a file of the process table
// says 0 bytes however much it holds, so it reads as empty.
TEST(VelkoraHostile, ReadsNoFurtherThanTheSizeAtOpening)
{
    if (!std::filesystem::exists("/proc/self/status"))
        GTEST_SKIP() << "no /proc";
    VelkoraFileData d;
    // An empty table is a failed read with a diagnostic of its own, not a success with no records.
    EXPECT_EQ(VelkoraFileRead().ReadFile(std::filesystem::path("/proc/self/status"), 11, &d),
              VelkoraBadArgument);
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(WithCode(d.Diagnostics(), VelkoraDiagnosticCode::EmptyTable).size(), 1u);
}
