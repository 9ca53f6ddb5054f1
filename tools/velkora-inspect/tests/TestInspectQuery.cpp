// velkora-inspect --record and --check, on small folders and on the generator's faulty town.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "Inspect.h"
#include "InspectQuery.h"
#include "VelkoraQuery.h"
#include "MapGen.h"

namespace fs = std::filesystem;

namespace {

// One run's exit code, its stdout split into lines and its stderr as one text; -1 means that
// nothing was run.
struct QueryRun
{
    int code = -1;
    std::vector<std::string> out;
    std::string err;
};

// Goes through ParseInspectArgs and RunInspect as main does, so the tests also cover the way from
// the general parser and runner to the query functions.
QueryRun InspectQuery(const std::vector<std::string>& args)
{
    QueryRun r;
    InspectOptions o;
    std::string msg;
    if (const int parsed = ParseInspectArgs(args, o, msg); parsed != 0) {
        r.code = parsed == 1 ? 0 : 2;
        r.err = msg;
        return r;
    }
    std::ostringstream out, err;
    r.code = RunInspect(o, out, err);
    std::istringstream s(out.str());
    for (std::string line; std::getline(s, line);)
        r.out.push_back(line);
    r.err = err.str();
    return r;
}

// A map folder for one test, removed afterwards.
class Tiny
{
public:
    // The folder is named after the running test, so different tests here do not meet, and it can
    // only be made inside a test, since there is no current test elsewhere. Two Tiny objects in
    // one test share the folder: the later one empties it and writes its own files.
    explicit Tiny(const std::map<std::string, std::string>& files)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_path = fs::path(VELKORA_TEST_BINARY_DIR) / "inspect-query" / info->name();
        fs::remove_all(m_path);
        fs::create_directories(m_path);
        for (const auto& [name, bytes] : files)
            std::ofstream(m_path / name, std::ios::binary) << bytes;
    }
    ~Tiny() { fs::remove_all(m_path); }
    std::string Str() const { return m_path.string(); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// Two lanes on three nodes; lane 2 ends at node 9, which is not there.
//
//   point 1 (0,0) -- lane 1 --> point 2 (3,4) -- lane 2 --> node 9 ?
std::map<std::string, std::string> Lanes()
{
    return {
        {"idx.csv", "No,Code,FileName\n1,P001,白線.csv\n"},
        {"point.csv",
         "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3\n1,0,0,1,0,0,0,0,0,0\n2,0,0,2.5,3,4,0,0,0,0\n"},
        {"line.csv", "ID,BPID,FPID,BLID,FLID\n1,1,2,0,0\n"},
        {"dtlane.csv", "ID,Dist,PID,Dir,Apara,R,Slope,Cant,LW,RW\n1,0,1,0,0,0,0,0,1.5,1.5\n"},
        {"node.csv", "ID,PID\n1,1\n2,2\n"},
        {"lane.csv",
         "ID,DID,BLID,FLID,BNID,FNID,JCT,BLID2,BLID3,BLID4,FLID2,FLID3,FLID4,ClossID,Span,LCnt,Lno\n"
         "1,1,0,2,1,2,0,0,0,0,0,0,0,0,5,1,1\n"
         "2,1,1,0,2,9,0,0,0,0,0,0,0,0,5,1,1\n"},
        {"白線.csv", "ID,LID,Width,Color,Type,LinkID\n7,1,0.5,W,0,1\n"},
    };
}

} // namespace

TEST(InspectQueryArgs, ParsesAndRefuses)
{
    struct Case
    {
        std::vector<std::string> args;
        int result;
    };
    // The refused cases are an option without --check to go with it, a missing or malformed ID,
    // two modes at once, and a query without a folder.
    const Case cases[] = {
        {{"F", "--check"}, 0},
        {{"F", "--check", "--json", "--strict", "--format", "1.10"}, 0},
        {{"F", "--record", "lane.csv", "12"}, 0},
        {{"F", "--json"}, 2},
        {{"F", "--strict"}, 2},
        {{"F", "--record", "lane.csv"}, 2},
        {{"F", "--record", "lane.csv", "x"}, 2},
        {{"F", "--record", "lane.csv", "12x"}, 2},
        {{"F", "--check", "--record", "lane.csv", "1"}, 2},
        {{"F", "--check", "--dump", "lane.csv"}, 2},
        {{"--check"}, 2},
    };
    for (const Case& c : cases) {
        InspectOptions o;
        std::string msg, joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        EXPECT_EQ(ParseInspectArgs(c.args, o, msg), c.result) << joined << msg;
    }
    InspectOptions o;
    std::string msg;
    // The parser keeps the table name as typed, with or without .csv; whether a table goes by it
    // is found out only after the folder is read.
    ASSERT_EQ(ParseInspectArgs({"F", "--record", "白線", "7"}, o, msg), 0);
    EXPECT_TRUE(o.record);
    EXPECT_EQ(o.recordFile, "白線");
    EXPECT_EQ(o.recordId, 7);
}

TEST(InspectQuery, RecordPrintsFieldsValuesReferencesAndReferrers)
{
    Tiny map(Lanes());
    const QueryRun lane2 = InspectQuery({map.Str(), "--record", "lane.csv", "2"});
    EXPECT_EQ(lane2.code, 0) << lane2.err;
    EXPECT_EQ(lane2.out, (std::vector<std::string>{
                             "record lane.csv 2 line 3",
                             "field ID 2",
                             "field DID 1",
                             "field BLID 1",
                             "field FLID 0",
                             "field BNID 2",
                             "field FNID 9",
                             "field JCT 0",
                             "field BLID2 0",
                             "field BLID3 0",
                             "field BLID4 0",
                             "field FLID2 0",
                             "field FLID3 0",
                             "field FLID4 0",
                             "field ClossID 0",
                             "field Span 5",
                             "field LCnt 1",
                             "field Lno 1",
                             "value height 2.5 2.5",
                             "point 2 3 4 2.5",
                             "ref DID dtlane.csv 1",
                             "ref BLID lane.csv 1",
                             "ref BNID node.csv 2",
                             "ref FNID node.csv 9 missing",
                             "referrer lane.csv 1 FLID",
                         }));
    const QueryRun lane1 = InspectQuery({map.Str(), "--record", "lane", "1"});
    EXPECT_EQ(lane1.code, 0) << lane1.err;
    // Referrers are printed last and in table order, so the last two lines are the lane and then
    // the white line.
    std::vector<std::string> tail(lane1.out.end() - 2, lane1.out.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"referrer lane.csv 2 BLID", "referrer 白線.csv 7 LinkID"}));
    // The length is measured in space: from (0, 0, 1) to (3, 4, 2.5) it is the root of 9 + 16 +
    // 2.25 = 27.25, not the flat 5.
    EXPECT_NE(std::find(lane1.out.begin(), lane1.out.end(), "value length 5.220153254455275"),
              lane1.out.end());

    // An ID the table lacks gives 3, a table name that is not listed gives 2 and a folder that is
    // not there gives 1.
    EXPECT_EQ(InspectQuery({map.Str(), "--record", "lane.csv", "3"}).code, 3);
    EXPECT_EQ(InspectQuery({map.Str(), "--record", "nothing.csv", "1"}).code, 2);
    EXPECT_EQ(InspectQuery({map.Str() + "/none", "--record", "lane.csv", "1"}).code, 1);
}

TEST(InspectQuery, CheckLinesSummaryAndExitCodes)
{
    auto files = Lanes();
    Tiny broken(files);
    const QueryRun r = InspectQuery({broken.Str(), "--check"});
    EXPECT_EQ(r.code, 3);
    // The only error is the end node 9 of lane 2. The other references that are 0 are not
    // reported.
    EXPECT_EQ(r.out, (std::vector<std::string>{
                         "problem error dangling-ref lane.csv:3 id 2 FNID 9: no such node in node.csv",
                         "checked 6 tables, 9 records: 1 errors, 0 warnings, 0 notes",
                     }));

    // Mended, with a warning left: fine unless strict.
    files["lane.csv"] =
        "ID,DID,BLID,FLID,BNID,FNID,JCT,BLID2,BLID3,BLID4,FLID2,FLID3,FLID4,ClossID,Span,LCnt,Lno\n"
        "1,1,0,2,1,2,0,0,0,0,0,0,0,0,5,1,1\n"
        "2,1,0,0,2,1,0,0,0,0,0,0,0,0,5,1,1\n";
    // Lane 2 now ends at node 1, which exists, and its BLID is 0, while lane 1 still names it in
    // FLID. This object takes over the folder of the first one, so from here on that path holds
    // the mended files.
    Tiny warned(files);
    const QueryRun w = InspectQuery({warned.Str(), "--check"});
    EXPECT_EQ(w.code, 0);
    // One warning and the summary.
    ASSERT_EQ(w.out.size(), 2u);
    EXPECT_EQ(w.out[0].rfind("problem warning topology lane.csv:2 id 1 ", 0), 0u) << w.out[0];
    EXPECT_EQ(InspectQuery({warned.Str(), "--check", "--strict"}).code, 3);

    EXPECT_EQ(InspectQuery({broken.Str() + "/none", "--check"}).code, 1);
    // With an index but no point table the listing itself fails, so no check is run and the exit
    // code is 1.
    Tiny noPoint(std::map<std::string, std::string>{{"idx.csv", "No,Code,FileName\n"}});
    EXPECT_EQ(InspectQuery({noPoint.Str(), "--check"}).code, 1);
}

namespace {

// The generator's town with its faults, made afresh in `out`.
void writeFaultyTown(const fs::path& out)
{
    fs::remove_all(out);
    MapGenOptions gen;
    gen.out = out;
    gen.faults = true;
    std::string error;
    // A failed ASSERT leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(GenerateTown(gen, error)) << error;
}

} // namespace

TEST(InspectQuery, FaultyTownGivesExactlyItsFaults)
{
    const fs::path out = fs::path(VELKORA_TEST_BINARY_DIR) / "inspect-query" / "faulty-town";
    ASSERT_NO_FATAL_FAILURE(writeFaultyTown(out));

    // The generator writes the problems it planted as the checker would print them, one per line.
    // Sets are compared because the order in that file need not be the checker's.
    std::set<std::string> expected;
    std::ifstream f(out / "faults.txt");
    for (std::string line; std::getline(f, line);)
        expected.insert(line);
    // Every error and warning code of the checker, and a note, occur.
    std::set<std::string> codes;
    for (const std::string& line : expected) {
        std::istringstream s(line);
        std::string word, sev, code;
        // The third word of a problem line is its code: "problem error dangling-ref ..." gives
        // dangling-ref.
        s >> word >> sev >> code;
        codes.insert(code);
    }
    // Without this, a generator that stopped planting one sort of fault would go unnoticed, as the
    // expected and the found set would shrink together.
    EXPECT_EQ(codes, (std::set<std::string>{"bad-line", "unknown-code", "refused-path", "missing-table",
                                            "unknown-file", "duplicate-id", "bad-id", "dangling-ref",
                                            "broken-chain", "topology", "degenerate", "bad-value"}));

    const QueryRun r = InspectQuery({out.string(), "--check"});
    EXPECT_EQ(r.code, 3);
    // Of the notes only unknown-file is compared; other notes and the summary line are passed
    // over.
    std::set<std::string> found;
    for (const std::string& line : r.out)
        if (line.rfind("problem error ", 0) == 0 || line.rfind("problem warning ", 0) == 0 ||
            line.rfind("problem note unknown-file ", 0) == 0)
            found.insert(line);
    EXPECT_EQ(found, expected);

    // The same problems as JSON, read back by a JSON parser.
    const QueryRun j = InspectQuery({out.string(), "--check", "--json"});
    EXPECT_EQ(j.code, 3);
    ASSERT_EQ(j.out.size(), r.out.size());
    int errors = 0;
    // The last line is the summary, which has other fields and is read after the loop.
    for (size_t k = 0; k + 1 < j.out.size(); ++k) {
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(j.out[k]), &pe);
        ASSERT_EQ(pe.error, QJsonParseError::NoError) << j.out[k];
        const QJsonObject o = doc.object();
        // Puts the text line together again from the JSON fields. It must equal the line at the
        // same place in the text run, so both forms carry the same problems in the same order.
        const std::string text =
            "problem " + o["severity"].toString().toStdString() + " " + o["code"].toString().toStdString() +
            " " + o["file"].toString().toStdString() + ":" + std::to_string(o["line"].toInt()) + " id " +
            std::to_string(o["id"].toInt()) + " " + o["text"].toString().toStdString();
        EXPECT_EQ(text, r.out[k]);
        errors += o["severity"].toString() == "error";
        // The referenced file and ID come as a pair or not at all; a bad-id problem has neither.
        const bool ref = o.contains("ref_file");
        EXPECT_EQ(ref, o.contains("ref_id")) << j.out[k];
        if (o["code"].toString() == "dangling-ref") {
            EXPECT_EQ(o["ref_file"].toString().toStdString(), "line.csv");
            EXPECT_EQ(o["ref_id"].toInt(), 9999999);
        }
        if (o["code"].toString() == "bad-id") {
            EXPECT_FALSE(ref);
        }
    }
    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(j.out.back())).object();
    // The summary must agree with the errors counted line by line, and the fixed numbers below tie
    // both to what the generator plants.
    EXPECT_EQ(summary["errors"].toInt(), errors);
    EXPECT_EQ(summary["errors"].toInt(), 9);
    EXPECT_EQ(summary["warnings"].toInt(), 5);
    EXPECT_EQ(summary["checked_tables"].toInt(), 36);
    // If an ASSERT ends the test earlier, the folder stays behind; writeFaultyTown clears it on
    // the next run.
    fs::remove_all(out);
}

TEST(InspectQuery, ReferrersFoundByAPassEqualTheGraphsIndex)
{
    // The generator's faulty town: references to nothing, duplicate ids, chains and features
    // on lanes. Every record's referrers, from the pass and from the index of referrers.
    const fs::path out = fs::path(VELKORA_TEST_BINARY_DIR) / "inspect-query" / "referrers-town";
    ASSERT_NO_FATAL_FAILURE(writeFaultyTown(out));
    std::string error;
    InspectOptions o;
    o.folder = out;
    InspectListing listing;
    ListFolder(o, listing, error);
    // Both graphs come from the same listing, so a key of table and record means the same record
    // in each. The first has the index of referrers, the second is built without it.
    const VelkoraRefGraph indexed(VelkoraQueryMapOf(listing.read, out));
    const VelkoraRefGraph plain(VelkoraQueryMapOf(listing.read, out), 0, false);
    long long named = 0;
    for (int t = 0; t < indexed.TableCount(); ++t) {
        for (int i = 0; i < indexed.RecordCount(t); ++i) {
            const VelkoraRecordKey key{t, i};
            const std::vector<VelkoraReferrer> want = indexed.Referrers(key);
            const std::vector<VelkoraReferrer> got = InspectReferrersOf(plain, key);
            ASSERT_EQ(got.size(), want.size()) << "table " << t << " record " << i;
            // Comparing position by position checks the order too, not just which referrers are
            // found.
            for (size_t k = 0; k < want.size(); ++k) {
                EXPECT_EQ(got[k].Source, want[k].Source) << "table " << t << " record " << i;
                EXPECT_EQ(got[k].Slot, want[k].Slot) << "table " << t << " record " << i;
                EXPECT_STREQ(got[k].Field, want[k].Field) << "table " << t << " record " << i;
            }
            named += static_cast<long long>(want.size());
        }
    }
    // Makes sure the loops compared a good number of referrers and did not pass on empty lists.
    EXPECT_GT(named, 1000);
    // A default key names no record and must give an empty list.
    EXPECT_TRUE(InspectReferrersOf(plain, VelkoraRecordKey{}).empty());
    fs::remove_all(out);
}
