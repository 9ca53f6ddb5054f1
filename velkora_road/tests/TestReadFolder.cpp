// The one-call folder reader: layouts, detection, lines and extra columns of records.
#include <gtest/gtest.h>

#include "MapFolder.h"
#include "VelkoraRoad.h"

namespace {

// The counts in the tests rest on these texts: two records here, one each in kLine and kWhite, so
// a folder with points and lines totals 2 + 1 = 3.
const char kPoints[] = "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3\n1,0,0,0,1,2,0,0,0,0\n2,0,0,0,3,4,0,0,0,0\n";
const char kLine[] = "ID,BPID,FPID,BLID,FLID\n1,1,2,0,0\n";
const char kWhite[] = "ID,LID,Width,Color,Type,LinkID\n1,1,0.15,W,0,0\n";

// A flat copy of what a read table reports, so that a whole list of tables can be compared in one
// check, order included.
struct Listed
{
    std::wstring name;
    int id;
    int result;
    int records;
    // The defaulted comparison covers each member, so a field added here is compared too and needs
    // a value in the expected lists below.
    bool operator==(const Listed&) const = default;
};

// Keeps the order of r.tables. A table without data counts as -1, which tells it apart from a
// table that was read and holds 0 records.
std::vector<Listed> Tables(const VelkoraReadResult& r)
{
    std::vector<Listed> out;
    for (const VelkoraReadTable& t : r.tables)
        out.push_back({t.fileName, t.fileTypeId, t.result, t.data ? t.data->Count() : -1});
    return out;
}

// Found by gtest through the namespace of Listed, so a failed comparison prints readable entries
// instead of raw bytes. The wide name is converted because the stream is narrow.
std::ostream& operator<<(std::ostream& os, const Listed& l)
{
    return os << VelkoraToUtf8(l.name) << " " << l.id << " " << l.result << " " << l.records;
}

// Returns the first match or null. The pointer leads into r.diagnostics, so it is valid only until
// r is assigned again or destroyed.
const VelkoraDiagnostic* FindCode(const VelkoraReadResult& r, VelkoraDiagnosticCode code)
{
    for (const VelkoraDiagnostic& d : r.diagnostics)
        if (d.Code == code)
            return &d;
    return nullptr;
}

} // namespace

// Each layout asked for, and detected from what the folder holds.
TEST(VelkoraReadFolder, LayoutsAskedAndDetected)
{
    struct Case
    {
        const char* name;
        VelkoraFormatVersion layout;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<Listed> tables; // beyond the 1.00 list's missing ones
    } cases[] = {
        {"1.10",
         VelkoraFormat110,
         {{"point.csv", kPoints},
          {"line.csv", kLine},
          {"paint.csv", kWhite},
          {"idx.csv", "No,Code,File\n1,P001,paint.csv\n"}},
         {{L"point.csv", 1, 0, 2}, {L"line.csv", 2, 0, 1}, {L"paint.csv", 16, 0, 1}}},
        {"names",
         VelkoraFormatNames,
         {{"point.csv", kPoints}, {"line.csv", kLine}, {"whiteline.csv", kWhite}},
         {{L"point.csv", 1, 0, 2}, {L"line.csv", 2, 0, 1}, {L"whiteline.csv", 16, 0, 1}}},
        {"1.00 in UTF-8",
         VelkoraFormat100,
         {{"point.csv", kPoints}, {"line.csv", kLine}, {VelkoraToUtf8(L"白線.csv"), kWhite}},
         {{L"point.csv", 1, 0, 2}, {L"line.csv", 2, 0, 1}, {L"白線.csv", 16, 0, 1}}},
        {"1.00 in CP932",
         VelkoraFormat100,
         {{"point.csv", kPoints}, {VelkoraToCp932(L"白線.csv"), kWhite}},
         {{L"point.csv", 1, 0, 2}, {L"白線.csv", 16, 0, 1}}},
    };
    for (const Case& c : cases) {
        // A new folder for each case: files left from the case before would change what detection
        // sees.
        MapFolder f;
        for (const auto& [name, text] : c.files)
            f.Write(name, text);
        EXPECT_EQ(VelkoraDetectLayout(f.Path()), c.layout) << c.name;
        // The explicit request and the detected one have to give the same layout and the same
        // tables.
        for (VelkoraFormatVersion asked : {c.layout, VelkoraFormatDetect}) {
            const VelkoraReadResult r = VelkoraReadFolder(f.Path(), asked);
            EXPECT_EQ(r.layout, c.layout) << c.name;
            EXPECT_EQ(r.listing, VelkoraOk) << c.name;
            EXPECT_FALSE(r.cancelled);
            std::vector<Listed> got = Tables(r);
            if (c.layout == VelkoraFormat100) {
                // All 25 are listed; the missing ones read as 2 with a diagnostic.
                EXPECT_EQ(got.size(), 25u) << c.name;
                // Adds one for each matching diagnostic. The UTF-8 case holds 3 of the 25 files
                // and so expects 22, the CP932 case holds 2 and expects 23.
                int missing = 0;
                for (const VelkoraDiagnostic& d : r.diagnostics)
                    missing += d.Code == VelkoraDiagnosticCode::MissingTable;
                EXPECT_EQ(missing, 25 - static_cast<int>(c.tables.size())) << c.name;
                // Drops the missing entries so that the rest, still in listing order, can be
                // compared with the files the case wrote.
                std::erase_if(got, [](const Listed& l) { return l.result == VelkoraMissing; });
            }
            EXPECT_EQ(got, c.tables) << c.name << " asked " << VelkoraLayoutName(asked);
        }
    }
}

// Asked for one layout, a folder that plainly holds the other is read as what it holds, and
// the result says so; without followContent the layout asked for is read.
TEST(VelkoraReadFolder, FollowsWhatTheFolderHolds)
{
    MapFolder f;
    f.Write("point.csv", kPoints);
    f.Write(VelkoraToUtf8(L"白線.csv"), kWhite);
    VelkoraReadOptions follow;
    follow.followContent = true;
    VelkoraReadResult r = VelkoraReadFolder(f.Path(), VelkoraFormat110, follow);
    EXPECT_EQ(r.layout, VelkoraFormat100);
    EXPECT_EQ(r.requested, VelkoraFormat110);
    const VelkoraDiagnostic* note = FindCode(r, VelkoraDiagnosticCode::LayoutChanged);
    // A fatal check, since note is dereferenced next.
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->Severity, VelkoraSeverity::Note);

    // This assignment ends the life of the diagnostics note points into. The default options leave
    // followContent off, so the absent idx.csv now shows as a missing listing.
    r = VelkoraReadFolder(f.Path(), VelkoraFormat110);
    EXPECT_EQ(r.layout, VelkoraFormat110);
    EXPECT_EQ(r.listing, VelkoraMissing) << "no idx.csv";
    EXPECT_NE(FindCode(r, VelkoraDiagnosticCode::MissingTable), nullptr);

    // An idx.csv with nothing but its header is enough for the folder to count as 1.10.
    MapFolder g;
    g.Write("point.csv", kPoints);
    g.Write("idx.csv", "No,Code,File\n");
    EXPECT_EQ(VelkoraChooseLayout(g.Path(), VelkoraFormat100, true), VelkoraFormat110);
    EXPECT_EQ(VelkoraChooseLayout(g.Path(), VelkoraFormat100, false), VelkoraFormat100);
    // A request for the names layout is kept even with following on, although the same folder
    // turns a 1.00 request into 1.10.
    EXPECT_EQ(VelkoraChooseLayout(g.Path(), VelkoraFormatNames, true), VelkoraFormatNames);
}

TEST(VelkoraReadFolder, ListingFailuresAndLayoutNames)
{
    MapFolder f;
    const VelkoraReadResult none = VelkoraReadFolder(f.Path() / "nothing", VelkoraFormatDetect);
    EXPECT_EQ(none.listing, VelkoraNoFolder);
    EXPECT_TRUE(none.tables.empty());
    ASSERT_NE(FindCode(none, VelkoraDiagnosticCode::NoFolder), nullptr);

    // An unknown code ends the listing; the tables before it are still read.
    f.Write("point.csv", kPoints);
    f.Write("a.csv", "h\n1,1,0\n");
    f.Write("idx.csv", "No,Code,File\n1,R001,a.csv\n2,X999,b.csv\n3,R001,a.csv\n");
    const VelkoraReadResult r = VelkoraReadFolder(f.Path());
    EXPECT_EQ(r.listing, VelkoraBadKind);
    // point.csv comes first although idx.csv does not name it.
    EXPECT_EQ(Tables(r), (std::vector<Listed>{{L"point.csv", 1, 0, 2}, {L"a.csv", 11, 0, 1}}));
    const VelkoraDiagnostic* bad = FindCode(r, VelkoraDiagnosticCode::UnknownCode);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->Line, 3);
    EXPECT_EQ(bad->FileName, L"idx.csv");
    EXPECT_EQ(r.RecordCount(), 3);

    for (VelkoraFormatVersion v : {VelkoraFormat100, VelkoraFormat110, VelkoraFormatNames}) {
        // Starts at a value none of the three names stands for, so a parse that returned true
        // without setting it would fail the next check.
        VelkoraFormatVersion parsed = VelkoraFormatDetect;
        EXPECT_TRUE(VelkoraParseLayout(std::string_view(VelkoraLayoutName(v)), parsed));
        EXPECT_EQ(parsed, v);
    }
    // A failed parse must leave the caller's value alone. Here "detect" is refused like any
    // unknown name.
    VelkoraFormatVersion kept = VelkoraFormat110;
    EXPECT_FALSE(VelkoraParseLayout(std::string_view("1.1"), kept));
    EXPECT_FALSE(VelkoraParseLayout(std::string_view("detect"), kept));
    EXPECT_EQ(kept, VelkoraFormat110);
}

TEST(VelkoraReadFolder, CancelLeavesTablesEmpty)
{
    MapFolder f;
    f.Write("point.csv", kPoints);
    f.Write("line.csv", kLine);
    // Set before the read starts: both tables are still listed, but with no records. The options
    // hold only the address, so the flag has to outlive the read.
    std::atomic<bool> cancel{true};
    VelkoraReadOptions o;
    o.cancel = &cancel;
    const VelkoraReadResult r = VelkoraReadFolder(f.Path(), VelkoraFormatNames, o);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.tables.size(), 2u);
    EXPECT_EQ(r.RecordCount(), 0);

    // The options point at the flag, so clearing it is enough to use them again.
    cancel = false;
    int calls = 0, last = 0;
    o.progress = [&](int done, int total) {
        ++calls;
        last = done;
        EXPECT_EQ(total, 2);
    };
    const VelkoraReadResult full = VelkoraReadFolder(f.Path(), VelkoraFormatNames, o);
    EXPECT_FALSE(full.cancelled);
    EXPECT_EQ(full.RecordCount(), 3);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(last, 2);
}

// Every record knows its line, also across the pieces a large table is split into.
TEST(VelkoraRecords, LineNumbers)
{
    MapFolder f;
    f.Write("t.csv", "ID,LID,LinkID\n1,2,3\n\n3,4,5\r\n4,5,6");
    VelkoraFileData d;
    ASSERT_EQ(VelkoraFileRead().ReadFile(f.WFile("t.csv").c_str(), 11, &d), 0);
    ASSERT_EQ(d.Count(), 3 + 1) << "the empty line is a record too";
    EXPECT_EQ(d.LineOf(0), 2);
    EXPECT_EQ(d.LineOf(1), 3);
    EXPECT_EQ(d.LineOf(2), 4);
    EXPECT_EQ(d.LineOf(3), 5);
    // An index outside the records gives 0, which cannot be mistaken for a line because lines
    // count from 1.
    EXPECT_EQ(d.LineOf(4), 0);
    EXPECT_EQ(d.LineOf(-1), 0);

    std::string big = "ID,LID,LinkID\n";
    const int n = 200000;
    for (int i = 1; i <= n; ++i)
        big += std::to_string(i) + ",7,8\n";
    f.Write("big.csv", big);
    VelkoraFileRead reader;
    reader.SetThreadCount(4);
    VelkoraFileData b;
    ASSERT_EQ(reader.ReadFile(f.WFile("big.csv").c_str(), 11, &b), 0);
    ASSERT_EQ(b.Count(), n);
    // Record i stands on line i + 2, one for the header and one because i starts at 0. The samples
    // inside the table would show a piece that counted its lines from its own start.
    for (int i : {0, 1, n / 3, n / 2, n - 1}) {
        EXPECT_EQ(b.LineOf(i), i + 2) << i;
        EXPECT_EQ(b.Get(i)->ID(), i + 1) << i;
    }
}

// Header columns beyond the kind's own are kept with their text per record.
TEST(VelkoraRecords, ExtraColumns)
{
    MapFolder f;
    // The first 17 columns, up to Lno, are the kind's own and the last 6 are extra. The second
    // record fills only two of these, and the third ends after LCnt, before Lno.
    f.Write("lane.csv",
            "ID,DID,BLID,FLID,BNID,FNID,JCT,BLID2,BLID3,BLID4,FLID2,FLID3,FLID4,ClossID,Span,LCnt,Lno,"
            "LaneType,LimitVel,RefVel,RoadSecID,LaneChgFG,LinkWAID\r\n"
            "1,1,0,2,1,2,0,0,0,0,0,0,0,0,10.5,1,1,0,40,40,3,0,7\r\n"
            "2,1,1,0,2,3,0,0,0,0,0,0,0,0,9,1,1,1,60\r\n"
            "3,1,1,0,2,3,0,0,0,0,0,0,0,0,9,1\r\n");
    VelkoraFileData d;
    ASSERT_EQ(VelkoraFileRead().ReadFile(f.WFile("lane.csv").c_str(), 9, &d), 0);
    ASSERT_EQ(d.Count(), 3);
    EXPECT_EQ(d.ExtraColumns(), (std::vector<std::wstring>{L"LaneType", L"LimitVel", L"RefVel", L"RoadSecID",
                                                           L"LaneChgFG", L"LinkWAID"}));
    EXPECT_EQ(d.ExtraValues(0), (std::vector<std::wstring>{L"0", L"40", L"40", L"3", L"0", L"7"}));
    // Values missing at the end of a line are filled up with empty text, so each record here has
    // as many values as there are extra columns.
    EXPECT_EQ(d.ExtraValues(1), (std::vector<std::wstring>{L"1", L"60", L"", L"", L"", L""}));
    EXPECT_EQ(d.ExtraValues(2), std::vector<std::wstring>(6)) << "short line: no extra text";
    // A cast to a reference throws when the record is of another type, which fails the test
    // instead of reading through a null pointer.
    EXPECT_EQ(dynamic_cast<const VKLaneObj&>(*d.Get(0)).Lno(), 1) << "known columns unchanged";
    EXPECT_DOUBLE_EQ(dynamic_cast<const VKLaneObj&>(*d.Get(0)).Span(), 10.5);

    // No extra header names: nothing kept (a trailing comma names nothing).
    f.Write("line.csv", "ID,BPID,FPID,BLID,FLID,\n1,1,2,0,0,extra\n");
    VelkoraFileData l;
    ASSERT_EQ(VelkoraFileRead().ReadFile(f.WFile("line.csv").c_str(), 2, &l), 0);
    // The sixth header name is empty, so the text "extra" beneath it is dropped and the record has
    // no value list at all, not one with an empty entry.
    EXPECT_TRUE(l.ExtraColumns().empty());
    EXPECT_TRUE(l.ExtraValues(0).empty());

    // Moving a table keeps its records, lines and extra columns.
    VelkoraFileData moved(std::move(d));
    // Reading d after the move is intended: the moved-from table must be empty, with its ID back
    // at -1.
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(d.ID(), -1);
    EXPECT_TRUE(d.ExtraColumns().empty());
    ASSERT_EQ(moved.Count(), 3);
    EXPECT_EQ(moved.LineOf(2), 4);
    EXPECT_EQ(moved.ExtraValues(0)[1], L"40");
    // GetData(2) gives the record whose ID is 2, which sits at index 1; comparing the pointers
    // shows it is the same object.
    EXPECT_EQ(moved.GetData(2), moved.Get(1));
}

// A cancel while the tables are finished stops at the next table (or within a few thousand
// records of one): no table keeps a record, and the records read go to the freeing job when
// one is given, else they are freed at once.
TEST(VelkoraReadFolder, CancelWhileFinishingStopsAtTheNextTable)
{
    MapFolder f;
    std::string points = "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3\n";
    for (int i = 1; i <= 10000; ++i)
        points += std::to_string(i) + ",0,0,0," + std::to_string(i) + ",2,0,0,0,0\n";
    f.Write("point.csv", points);
    f.Write("line.csv", kLine);
    f.Write("whiteline.csv", kWhite);
    for (bool handed : {false, true}) {
        // Both values leave at least one of the three tables unfinished when the cancel comes.
        for (int after : {1, 2}) {
            const std::string name = std::string(handed ? "handed over" : "freed at once") +
                                     ", cancel after table " + std::to_string(after);
            std::atomic<bool> cancel{false};
            int finished = 0;
            std::vector<std::function<void()>> jobs;
            VelkoraReadOptions o;
            // With one thread the tables are finished one after another, so the count at the
            // cancel is exact.
            o.threads = 1;
            o.cancel = &cancel;
            // The cancel is set from inside the progress call, which ties it to a table and not to
            // timing.
            o.progress = [&](int done, int) {
                finished = done;
                if (done == after)
                    cancel = true;
            };
            if (handed)
                o.freeLater = [&jobs](std::function<void()> job) { jobs.push_back(std::move(job)); };
            const VelkoraReadResult r = VelkoraReadFolder(f.Path(), VelkoraFormatNames, o);
            EXPECT_TRUE(r.cancelled) << name;
            EXPECT_EQ(finished, after) << name << ": the tables after the cancel are not finished";
            EXPECT_EQ(r.tables.size(), 3u) << name;
            // Tables finished before the cancel lose their records as well.
            EXPECT_EQ(r.RecordCount(), 0) << name;
            // One job takes the records of the whole read, not one job per table.
            EXPECT_EQ(jobs.size(), handed ? 1u : 0u) << name;
            for (const auto& job : jobs)
                job();
        }
    }
}

// A single table read stops as soon as it sees the cancel and keeps no record.
TEST(VelkoraReadFile, CancelledReadKeepsNoRecord)
{
    MapFolder f;
    f.Write("point.csv", kPoints);
    VelkoraFileRead reader;
    // The pass without a cancel comes first and shows that the file does hold 2 records, so the 0
    // of the second pass is due to the flag.
    for (bool cancelled : {false, true}) {
        std::atomic<bool> cancel{cancelled};
        VelkoraFileData data;
        reader.ReadFile(f.Path() / "point.csv", 1, &data, f.Path(), &cancel);
        EXPECT_EQ(data.Count(), cancelled ? 0 : 2) << cancelled;
    }
}
