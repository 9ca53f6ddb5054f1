#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "Inspect.h"
#include "VelkoraObjTesting.h"

namespace fs = std::filesystem;

namespace {

// The outcome of one run. The code starts at -1, which is none of the program's exit codes, so a
// run that never set it cannot pass for a result.
struct InspectRun
{
    int code = -1;
    std::string out, err;
    std::string layout;              // the first line
    std::vector<std::string> lines;  // table and warning lines
    std::vector<std::string> blocks; // data-block lines, which come last
};

// Does what main does, but keeps the output: help gives code 0 and bad arguments give 2, both with
// the parser's message in err and nothing run.
InspectRun Inspect(std::vector<std::string> args)
{
    InspectRun r;
    InspectOptions o;
    std::string msg;
    int parsed = ParseInspectArgs(args, o, msg);
    if (parsed != 0) {
        r.code = parsed == 1 ? 0 : 2;
        r.err = msg;
        return r;
    }
    std::ostringstream out, err;
    r.code = RunInspect(o, out, err);
    r.out = out.str();
    r.err = err.str();
    std::istringstream s(r.out);
    for (std::string line; std::getline(s, line);) {
        // A layout line is accepted only ahead of the table lines. A second one would land in
        // lines and upset the counts that the tests compare.
        if (line.rfind("layout ", 0) == 0 && r.layout.empty() && r.lines.empty())
            r.layout = line;
        else
            (line.rfind("block ", 0) == 0 ? r.blocks : r.lines).push_back(line);
    }
    return r;
}

// A directory of its own below the test binaries. It is emptied first, so files left by a run that
// was cut short do not count as input, and removed at the end. The name must be unique among the
// folders alive at the same time.
class Folder
{
public:
    explicit Folder(const std::string& name) : m_path(fs::path(VELKORA_TEST_BINARY_DIR) / "inspect" / name)
    {
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~Folder() { fs::remove_all(m_path); }
    void Write(const std::string& name, const std::string& bytes) const
    {
        // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
        // statement, so the file is complete before the reader opens it. Writing a name again
        // replaces its content.
        std::ofstream(m_path / name, std::ios::binary) << bytes;
    }
    std::string Str() const { return m_path.string(); }

private:
    fs::path m_path;
};

const std::string kSample110 = std::string(VELKORA_SAMPLES_DIR) + "/town-1.10";
const std::string kSample100 = std::string(VELKORA_SAMPLES_DIR) + "/town-1.00";

} // namespace

TEST(InspectArgs, ParsesAndRefuses)
{
    // The expected results are 0 for options ready, 1 for help and 2 for refused. Options may
    // stand before or after the folder, but a second folder, an unknown format and an option
    // without its value are refused.
    struct Case
    {
        std::vector<std::string> args;
        int result;
    } cases[] = {
        {{"dir"}, 0},
        {{"dir", "--format", "1.00"}, 0},
        {{"--format", "names", "dir", "--dump", "point.csv"}, 0},
        {{"--help"}, 1},
        {{}, 2},
        {{"dir", "other"}, 2},
        {{"dir", "--format", "1.2"}, 2},
        {{"dir", "--format"}, 2},
        {{"dir", "--dump"}, 2},
        {{"dir", "--verbose"}, 2},
    };
    for (const Case& c : cases) {
        InspectOptions o;
        std::string msg, joined;
        for (const auto& a : c.args)
            joined += a + " ";
        EXPECT_EQ(ParseInspectArgs(c.args, o, msg), c.result) << joined;
    }
}

TEST(Inspect, SampleListsEveryKind)
{
    const InspectRun r = Inspect({kSample110});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.layout, "layout 1.10");
    ASSERT_EQ(r.lines.size(), 36u) << r.out; // every kind once, no warnings
    std::set<int> kinds;
    for (const std::string& line : r.lines) {
        std::istringstream s(line);
        std::string table, name, kind, result, records;
        // If a line ends too early, code and count keep their -1 and the checks below fail.
        int id = 0, code = -1, count = -1;
        s >> table >> name >> kind >> id >> result >> code >> records >> count;
        EXPECT_EQ(table, "table") << line;
        EXPECT_EQ(code, 0) << line;
        EXPECT_GT(count, 0) << line;
        kinds.insert(id);
    }
    // With 36 lines, 36 different ids mean that no kind is listed twice.
    EXPECT_EQ(kinds.size(), 36u);
    EXPECT_EQ(r.lines[0].rfind("table point.csv kind 1 result 0 records ", 0), 0u) << r.lines[0];
    EXPECT_EQ(r.lines[9].rfind("table 道路縁.csv kind 11 ", 0), 0u) << r.lines[9];
}

TEST(Inspect, DumpPrintsRecordsThatReadBack)
{
    const InspectRun list = Inspect({kSample110});
    const InspectRun dump = Inspect({kSample110, "--dump", "point.csv"});
    ASSERT_EQ(dump.code, 0) << dump.err;
    // The record count is the last word of the table line, and the dump must print exactly one
    // line per record.
    const std::string points = list.lines[0].substr(list.lines[0].rfind(' ') + 1);
    EXPECT_EQ(std::to_string(dump.lines.size()), points);
    // Each dumped line, read as a point record, gives the same text again.
    Folder f("dump");
    f.Write("p.csv", "h\n" + dump.lines[0] + "\n" + dump.lines.back() + "\n");
    VelkoraFileData d;
    // Kind 1 is the point table, as in the listing's "kind 1". The file holds the first and the
    // last dumped record, hence the count of 2.
    ASSERT_EQ(VelkoraFileRead().ReadFile(VelkoraDecodeText(f.Str() + "/p.csv").c_str(), 1, &d), 0);
    ASSERT_EQ(d.Count(), 2);
    const auto* p = dynamic_cast<const VKPointObj*>(d.Get(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ID(), 1);
    EXPECT_GT(p->Bx(), 100000.0);

    const InspectRun marks = Inspect({kSample110, "--dump", "路面マーク.csv"});
    ASSERT_EQ(marks.code, 0) << marks.err;
    ASSERT_FALSE(marks.lines.empty());
    // Three commas separate the four fields of a road mark, its text included.
    EXPECT_EQ(std::count(marks.lines[0].begin(), marks.lines[0].end(), ','), 3) << marks.lines[0];

    // A file name that is not listed counts as a bad argument, not as a folder that cannot be
    // read.
    EXPECT_EQ(Inspect({kSample110, "--dump", "nothing.csv"}).code, 2);
}

TEST(Inspect, FormatRecordFields)
{
    struct Case
    {
        const char* name;
        std::unique_ptr<VKBaseObj> obj;
        std::string text;
    };
    // The cases fix the edges of the format. A '\0' character leaves its field empty but keeps the
    // comma; the mirror's text is not printed; 0.1 + 0.2 needs all its digits to read back to the
    // same double; and 90000000000.0 is written out without an exponent.
    Case cases[] = {
        {"white line", std::make_unique<VKWhiteLineObj>(3, 4, 0.15, 'Y', 2, 9), "3,4,0.15,Y,2,9"},
        {"empty colour", std::make_unique<VKWhiteLineObj>(3, 4, 0.1, '\0', 2, 9), "3,4,0.1,,2,9"},
        {"road mark", std::make_unique<VKRoadMarkObj>(1, 2, L"止まれ", 5), "1,2,止まれ,5"},
        {"mirror", std::make_unique<VKRoadMirrorObj>(1, 2, 3, L"ignored", 4), "1,2,3,4"},
        {"dtlane", std::make_unique<VKDtlaneObj>(1, 2.5, 3, 0.1 + 0.2, 0, 90000000000.0, -1, 0, 1.75, 1.75),
         "1,2.5,3,0.30000000000000004,0,90000000000,-1,0,1.75,1.75"},
        {"general box", std::make_unique<VKGeneralBoxObj>(), "0,0,0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatRecord(*c.obj), c.text) << c.name;
}

TEST(Inspect, Layout100ShowsMissingTablesAndWarnings)
{
    Folder f("l100");
    // One good point is needed, because a folder that yields no point exits with 1.
    f.Write("point.csv", "h\n1,0,0,0,1,2,0,0,0,0\n");
    f.Write("白線.csv", "h\n1,2,0.1,W\n");
    const InspectRun r = Inspect({f.Str(), "--format", "1.00"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The 1.00 layout lists its 25 tables whether or not their files exist; an absent one shows
    // result 2 and 0 records.
    ASSERT_EQ(r.lines.size(), 25u) << r.out;
    EXPECT_EQ(r.lines[0], "table point.csv kind 1 result 0 records 1");
    EXPECT_EQ(r.lines[1], "table line.csv kind 2 result 2 records 0");
    EXPECT_EQ(r.lines[11], "table 白線.csv kind 16 result 0 records 1");
    EXPECT_EQ(r.lines[24], "table 交差点.csv kind 14 result 2 records 0");
    // The tables a 1.00 folder lacks are no warning; the short line is.
    EXPECT_EQ(r.err, "warning 白線.csv:2 line has 4 of 6 fields; the rest read as 0\n");
}

// Warnings go to stderr, at most 20, then how many more there are.
TEST(Inspect, WarningsAreCountedPastTwenty)
{
    Folder f("many");
    std::string lines = "h\n";
    for (int i = 1; i <= 30; ++i)
        lines += std::to_string(i) + ",1\n";
    f.Write("point.csv", "h\n1,0,0,0,1,2,0,0,0,0\n");
    f.Write("line.csv", lines);
    const InspectRun r = Inspect({f.Str()});
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream s(r.err);
    std::vector<std::string> err;
    for (std::string line; std::getline(s, line);)
        err.push_back(line);
    // Thirty short lines give 30 warnings: 20 are printed and one line counts the other 10, which
    // makes 21.
    ASSERT_EQ(err.size(), 21u) << r.err;
    EXPECT_EQ(err[0], "warning line.csv:2 line has 2 of 5 fields; the rest read as 0");
    EXPECT_EQ(err[20], "... and 10 more warnings");
    EXPECT_EQ(r.out.find("warning"), std::string::npos) << "nothing of it on stdout";
}

// Without --format the layout is the one the folder holds; the 1.00 sample lists all its tables.
TEST(Inspect, DetectsTheLayoutOfTheSamples)
{
    struct Case
    {
        std::string folder;
        const char* layout;
        size_t tables;
    } cases[] = {
        {kSample100, "layout 1.00", 25},
        {kSample110, "layout 1.10", 36},
    };
    for (const Case& c : cases) {
        const InspectRun r = Inspect({c.folder});
        ASSERT_EQ(r.code, 0) << c.folder << r.err;
        EXPECT_EQ(r.layout, c.layout) << c.folder;
        // Counts only tables with result 0, so a table that is listed but could not be read makes
        // the number fall short.
        size_t read = 0;
        for (const std::string& l : r.lines)
            read += l.rfind("table ", 0) == 0 && l.find(" result 0 records ") != std::string::npos;
        EXPECT_EQ(read, c.tables) << c.folder << "\n" << r.out;
        EXPECT_FALSE(r.blocks.empty()) << c.folder;
    }
}

TEST(Inspect, DefaultLayoutAndFailedListings)
{
    // There is no idx.csv here, so the file names alone decide the kinds: roadedge.csv is read as
    // kind 11.
    Folder names("names");
    names.Write("point.csv", "h\n1,0,0,0,1,2,0,0,0,0\n");
    names.Write("roadedge.csv", "h\n1,2,3\n");
    const InspectRun r = Inspect({names.Str()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.layout, "layout names");
    EXPECT_EQ(r.lines, (std::vector<std::string>{"table point.csv kind 1 result 0 records 1",
                                                 "table roadedge.csv kind 11 result 0 records 1"}));

    // A point table without points: exit 1 with the reason.
    names.Write("point.csv", "h\n");
    const InspectRun none = Inspect({names.Str()});
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("no point read from point.csv (no record after the header)"), std::string::npos)
        << none.err;

    // With idx.csv the default is 1.10; an unknown code keeps the lines before it and fails,
    // naming the line.
    Folder bad("bad");
    bad.Write("point.csv", "h\n1,0,0,0,1,2,0,0,0,0\n");
    bad.Write("a.csv", "h\n1,2,3\n");
    bad.Write("idx.csv", "h\n1,R001,a.csv\n2,X999,b.csv\n");
    const InspectRun b = Inspect({bad.Str()});
    EXPECT_EQ(b.code, 1);
    EXPECT_NE(b.err.find("warning idx.csv:3 unknown code \"X999\""), std::string::npos) << b.err;
    EXPECT_NE(b.err.find("velkora-inspect: listing ended at idx.csv line 3: unknown code"), std::string::npos)
        << b.err;
    // The tables are point.csv and a.csv. The listing ends at the X999 line, so b.csv gets no
    // table line.
    ASSERT_EQ(b.lines.size(), 2u) << b.out;
    EXPECT_EQ(b.lines[1], "table a.csv kind 11 result 0 records 1");

    const InspectRun missing = Inspect({bad.Str() + "/none"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.lines.empty()) << missing.out;
    EXPECT_NE(missing.err.find("not an existing folder"), std::string::npos) << missing.err;
}

// Memory running out while reading is a failed load with its reason, not an abort.
TEST(Inspect, OutOfMemoryExitsOne)
{
    Folder f("oom");
    std::string points = "h\n";
    for (int i = 1; i <= 100000; ++i)
        points += std::to_string(i) + ",0,0,0,1,2,0,0,0,0\n";
    f.Write("point.csv", points);
    f.Write("roadedge.csv", "h\n1,2,3\n");
    InspectRun r;
    {
        // Allocations fail only while this object lives. The inner scope ends that before the
        // checks and before the second read, and r is declared outside so that the result outlasts
        // it.
        VelkoraFailObjectAllocationsForTesting fail;
        r = Inspect({f.Str()});
    }
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("warning point.csv:0 not enough memory for point.csv"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("velkora-inspect: no point read from point.csv (not enough memory for point.csv)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Inspect({f.Str()}).code, 0) << "and the next read works";
}

TEST(Inspect, DataBlocksFollowTheTablesWithTheirElementCounts)
{
    const InspectRun r = Inspect({std::string(VELKORA_SAMPLES_DIR) + "/town-1.10"});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_FALSE(r.blocks.empty()) << r.out;
    // Every block line comes after the last table or warning line.
    EXPECT_GT(r.out.find("\nblock "), r.out.rfind(r.lines.back())) << r.out;

    // One stop-line element per record of the stop-line table, drawn in white.
    std::string stopRecords;
    // The spaces around the number keep a kind that merely begins with 17 from matching.
    for (const std::string& l : r.lines)
        if (l.find(" kind 17 ") != std::string::npos)
            stopRecords = l.substr(l.rfind(' ') + 1);
    ASSERT_FALSE(stopRecords.empty()) << r.out;
    // The element count comes from the table line of the same run, so the sample may gain or lose
    // stop lines without a change here.
    const std::string want = "block 停止線 id 1124 type 0 elements " + stopRecords + " colour 255,255,255";
    EXPECT_NE(std::find(r.blocks.begin(), r.blocks.end(), want), r.blocks.end()) << want << "\n" << r.out;
}
