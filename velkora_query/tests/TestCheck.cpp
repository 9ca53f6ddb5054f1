#include "QueryFixture.h"

namespace {

const std::string kLaneHeader =
    "ID,DID,BLID,FLID,BNID,FNID,JCT,BLID2,BLID3,BLID4,FLID2,FLID3,FLID4,ClossID,Span,LCnt,Lno\n";

// The problems without their texts: "severity code file:line id N".
std::vector<std::string> Brief(const VelkoraCheckResult& r)
{
    std::vector<std::string> out;
    // The text is left out, so two faults on one record give equal strings, and the expected list
    // then has to name that record twice, as for the sign with a missing pole and a missing lane.
    for (const VelkoraProblem& p : r.Problems)
        out.push_back(std::string(VelkoraSeverityName(p.Severity)) + " " + VelkoraProblemCodeName(p.Code) +
                      " " + VelkoraToUtf8(p.File) + ":" + std::to_string(p.Line) + " id " +
                      std::to_string(p.Id));
    return out;
}

struct CheckCase
{
    const char* name;
    std::map<std::string, std::string> change; // files replaced (an empty text removes the file)
    std::vector<std::string> problems;
};

} // namespace

TEST(Check, CleanMapHasNoProblem)
{
    QueryMap map(SmallMap());
    const VelkoraCheckResult r = VelkoraCheckMap(map.Graph());
    EXPECT_EQ(Brief(r), std::vector<std::string>{});
    // Nine fixed tables and six listed in idx.csv; the index itself is not counted.
    EXPECT_EQ(r.Tables, 15);
    // 6 points, 5 lines, 3 nodes, 2 vectors, 2 lanes, 2 crosswalks and one record in each of the
    // other nine tables make 29.
    EXPECT_EQ(r.Records, 29);
    EXPECT_EQ(VelkoraFormatCheckSummary(r), "checked 15 tables, 29 records: 0 errors, 0 warnings, 0 notes");
}

TEST(Check, EachFaultAlone)
{
    const auto base = SmallMap();
    const std::string points = base.at("point.csv"), lines = base.at("line.csv");
    const CheckCase cases[] = {
        {"duplicate id",
         {{"node.csv", "ID,PID\n1,1\n2,3\n3,2\n2,4\n"}},
         {"error duplicate-id node.csv:3 id 2", "error duplicate-id node.csv:5 id 2"}},
        {"id 0 and negative",
         {{"dtlane.csv", base.at("dtlane.csv") + "0,0,1,0,0,0,0,0,1,1\n-4,0,1,0,0,0,0,0,1,1\n"}},
         {"error bad-id dtlane.csv:3 id 0", "error bad-id dtlane.csv:4 id -4"}},
        {"dangling line",
         {{"道路縁.csv", "ID,LID,LinkID\n1,9999,1\n"}},
         {"error dangling-ref 道路縁.csv:2 id 1"}},
        {"dangling lane and pole",
         {{"sign.csv", "ID,VID,PLID,Type,LinkID\n1,1,7,stop,8\n"}},
         {"error dangling-ref sign.csv:2 id 1", "error dangling-ref sign.csv:2 id 1"}},
        {"target table absent",
         {{"idx.csv", "No,Code,FileName\n1,R001,道路縁.csv\n3,P002,stopline.csv\n4,P004,crosswalk.csv\n"
                      "5,K003,sign.csv\n6,G05,gbox.csv\n"},
          {"intersection.csv", ""}},
         {"error dangling-ref lane.csv:2 id 1"}},
        {"line cycle",
         {{"line.csv", lines + "6,1,2,7,7\n7,2,1,6,6\n"}},
         {"error broken-chain line.csv:7 id 6"}},
        {"area never reaches its end",
         {{"area.csv", "ID,SLID,ELID\n1,1,4\n2,2,5\n"}},
         {"error broken-chain area.csv:3 id 2"}},
        {"area without lines",
         {{"area.csv", "ID,SLID,ELID\n1,1,4\n2,0,0\n"}},
         {"error broken-chain area.csv:3 id 2"}},
        {"lines not linked back",
         {{"line.csv", "ID,BPID,FPID,BLID,FLID\n1,1,2,0,2\n2,2,3,3,3\n3,3,4,2,4\n"
                       "4,4,1,3,0\n5,1,3,0,0\n"}},
         {"warning broken-chain line.csv:2 id 1", "warning broken-chain line.csv:3 id 2"}},
        {"next lane starts elsewhere",
         {{"lane.csv",
           kLaneHeader + "1,1,0,2,1,2,0,0,0,0,0,0,0,1,14.142,1,1\n2,1,1,0,3,2,0,0,0,0,0,0,0,0,10,1,1\n"}},
         {"warning topology lane.csv:2 id 1"}},
        {"next lane does not name it back",
         {{"lane.csv",
           kLaneHeader + "1,1,0,2,1,2,0,0,0,0,0,0,0,1,14.142,1,1\n2,1,0,0,2,3,0,0,0,0,0,0,0,0,10,1,1\n"}},
         {"warning topology lane.csv:2 id 1"}},
        {"line from a point to itself",
         {{"line.csv", lines + "6,3,3,0,0\n"}},
         {"warning degenerate line.csv:7 id 6"}},
        {"line between two points at one spot",
         {{"point.csv", points + "7,0,0,1,10,10,0,0,0,0\n"}, {"line.csv", lines + "6,3,7,0,0\n"}},
         {"warning degenerate line.csv:7 id 6"}},
        {"lane on one point",
         {{"node.csv", "ID,PID\n1,1\n2,3\n3,3\n"}},
         {"warning degenerate lane.csv:3 id 2"}},
        {"area of two points",
         {{"line.csv", lines + "6,1,2,0,7\n7,2,1,6,0\n"}, {"area.csv", "ID,SLID,ELID\n1,1,4\n2,6,7\n"}},
         {"warning degenerate area.csv:3 id 2"}},
        {"pole of no length",
         {{"pole.csv", "ID,VID,Length,Dim\n1,1,0,0.3\n"}},
         {"warning degenerate pole.csv:2 id 1"}},
        {"coordinate far out",
         {{"point.csv", points + "7,0,0,1,20000000,5,0,0,0,0\n"}},
         {"error bad-value point.csv:8 id 7"}},
        {"width 0 and an unknown type",
         {{"idx.csv", base.at("idx.csv") + "7,P001,白線.csv\n"},
          {"白線.csv", "ID,LID,Width,Color,Type,LinkID\n1,5,0,W,0,1\n2,5,0.15,W,7,1\n"}},
         {"note odd-value 白線.csv:2 id 1", "note odd-value 白線.csv:3 id 2"}},
        {"signal type 0",
         {{"idx.csv", base.at("idx.csv") + "7,K004,signal.csv\n"},
          {"signal.csv", "ID,VID,PLID,Type,LinkID\n1,1,1,0,1\n2,1,1,5,1\n"}},
         {"note odd-value signal.csv:2 id 1"}},
        {"lane over 10 km",
         {{"point.csv", points + "7,0,0,1,10,12000,0,0,0,0\n"}, {"node.csv", "ID,PID\n1,1\n2,3\n3,7\n"}},
         {"note odd-value lane.csv:3 id 2"}},
        {"unknown files",
         {{"custom_area.csv", "ID\n1\n"}, {"Other.txt", "x"}},
         {"note unknown-file Other.txt:0 id 0", "note unknown-file custom_area.csv:0 id 0"}},
    };
    for (const CheckCase& c : cases) {
        auto files = base;
        for (const auto& [file, text] : c.change) {
            // Erasing is not the same as an empty file: the table is then absent, and lane 1 still
            // names intersection 1.
            if (text.empty())
                files.erase(file);
            else
                files[file] = text;
        }
        QueryMap map(files);
        EXPECT_EQ(Brief(VelkoraCheckMap(map.Graph())), c.problems) << c.name;
    }
}

TEST(Check, ReaderFindingsAreProblems)
{
    auto files = SmallMap();
    files["idx.csv"] += "7,R001,../outside.csv\n8,R001,gone.csv\n";
    files["道路縁.csv"] = "ID,LID,LinkID\n1,5\n";
    QueryMap map(files);
    const VelkoraCheckResult r = VelkoraCheckMap(map.Graph());
    std::vector<std::string> codes;
    for (const VelkoraProblem& p : r.Problems)
        codes.push_back(std::string(VelkoraProblemCodeName(p.Code)) + " " + VelkoraToUtf8(p.File) + ":" +
                        std::to_string(p.Line));
    EXPECT_EQ(codes, (std::vector<std::string>{"missing-table gone.csv:0", "refused-path idx.csv:8",
                                               "bad-line 道路縁.csv:2"}));
}

TEST(Check, TablesA100MapLeavesOutAreNotes)
{
    // A 1.00 map of points and lines only: the other 23 tables are absent, which the layout allows.
    QueryMap map({{"point.csv", SmallMap().at("point.csv")}, {"line.csv", SmallMap().at("line.csv")}},
                 "1.00");
    const VelkoraCheckResult r = VelkoraCheckMap(map.Graph());
    EXPECT_EQ(r.Errors, 0);
    EXPECT_EQ(r.Warnings, 0);
    EXPECT_EQ(r.Notes, 23);
    for (const VelkoraProblem& p : r.Problems)
        EXPECT_EQ(p.Code, VelkoraProblemCode::MissingTable) << VelkoraFormatProblem(p);
    // A 1.10 index that names a missing table is an error (ReaderFindingsAreProblems).
}

TEST(Check, UnknownCodeEndsTheListingAndIsAnError)
{
    auto files = SmallMap();
    files["idx.csv"] += "7,X001,whatever.csv\n";
    QueryMap map(files);
    const VelkoraCheckResult r = VelkoraCheckMap(map.Graph());
    // whatever.csv does not exist either, yet no missing table is added to the unknown code. The
    // assert also protects the [0] below.
    ASSERT_EQ(r.Problems.size(), 1u);
    EXPECT_EQ(r.Problems[0].Code, VelkoraProblemCode::UnknownCode);
    EXPECT_EQ(r.Problems[0].Severity, VelkoraProblemSeverity::Error);
    EXPECT_EQ(r.Problems[0].File, L"idx.csv");
    EXPECT_EQ(r.Problems[0].Line, 8);
}

TEST(Check, ProblemTextsAndJson)
{
    auto files = SmallMap();
    files["道路縁.csv"] = "ID,LID,LinkID\n1,9999,1\n";
    QueryMap map(files);
    const VelkoraCheckResult r = VelkoraCheckMap(map.Graph());
    ASSERT_EQ(r.Problems.size(), 1u);
    EXPECT_EQ(VelkoraFormatProblem(r.Problems[0]),
              "problem error dangling-ref 道路縁.csv:2 id 1 LID 9999: no such line in line.csv");
    // The JSON form gives the target as separate ref_file and ref_id values, even though no such
    // record exists.
    EXPECT_EQ(VelkoraFormatProblemJson(r.Problems[0]),
              "{\"severity\":\"error\",\"code\":\"dangling-ref\",\"file\":\"道路縁.csv\",\"line\":2,\"id\":1,"
              "\"text\":\"LID 9999: no such line in line.csv\",\"ref_file\":\"line.csv\",\"ref_id\":9999}");
    EXPECT_EQ(VelkoraFormatCheckSummaryJson(r),
              "{\"checked_tables\":15,\"records\":29,\"errors\":1,\"warnings\":0,\"notes\":0}");
}

TEST(Check, SamplesHaveNoErrorsOrWarnings)
{
    for (const auto& [folder, layout] :
         {std::pair<std::string, std::string>{"town-1.10", "1.10"}, {"town-1.00", "1.00"}}) {
        QueryMap map(std::filesystem::path(VELKORA_SAMPLES_DIR) / folder, layout, 0, true);
        const VelkoraCheckResult r = VelkoraCheckMap(map.Graph());
        // Only for the failure message. The size is tested before appending, so the text passes
        // 2000 characters by one problem at most.
        std::string shown;
        for (const VelkoraProblem& p : r.Problems)
            if (p.Severity != VelkoraProblemSeverity::Note && shown.size() < 2000)
                shown += VelkoraFormatProblem(p) + "\n";
        EXPECT_EQ(r.Errors, 0) << folder << "\n" << shown;
        EXPECT_EQ(r.Warnings, 0) << folder << "\n" << shown;
        // A folder read as empty would have no errors either; this makes sure there was something
        // to check.
        EXPECT_GT(r.Records, 10000) << folder;
    }
}

TEST(Check, LineCyclesOnceEachAcrossPiecesAndThreads)
{
    // 12000 lines in chains of three; a cycle of five at lines 100-104, one across the first
    // pieces' border at 4095-4097 with a tail (4090-4094) running into it, and a line 9000
    // that follows itself. Line back links agree everywhere, so only the cycles are found.
    std::vector<int> next(12001, 0);
    for (int id = 1; id <= 12000; ++id)
        next[static_cast<size_t>(id)] = id % 3 == 0 ? 0 : id + 1;
    // Links the ids in a row and the last back to the first, overwriting any chain end between:
    // ring(100, 104) runs on through 102, which had ended a chain.
    auto ring = [&](int from, int to) {
        for (int id = from; id < to; ++id)
            next[static_cast<size_t>(id)] = id + 1;
        next[static_cast<size_t>(to)] = from;
    };
    ring(100, 104);
    ring(4095, 4097);
    // 4092 had ended a chain; now 4090 to 4095 is one run. The tail must not be counted among the
    // ring's 3 lines.
    for (int id = 4090; id < 4095; ++id)
        next[static_cast<size_t>(id)] = id + 1;
    // 9000 ended the chain 8998, 8999, 9000, so those two lines now lead into the one-line cycle.
    next[9000] = 9000;
    std::vector<int> prev(12001, 0);
    // Turns next around. Ids ascend, so where two lines share a follower the higher one stays:
    // 9000 is reached from 8999 and from itself, and keeps 9000.
    for (int id = 1; id <= 12000; ++id)
        if (next[static_cast<size_t>(id)])
            prev[static_cast<size_t>(next[static_cast<size_t>(id)])] = id;
    prev[4095] = 4097; // the ring's back link; the tail's last line is not named back
    std::string lines = "ID,BPID,FPID,BLID,FLID\n";
    for (int id = 1; id <= 12000; ++id)
        lines += std::to_string(id) + ",1,2," + std::to_string(prev[static_cast<size_t>(id)]) + "," +
                 std::to_string(next[static_cast<size_t>(id)]) + "\n";
    auto files = SmallMap();
    files["line.csv"] = lines;
    files["area.csv"] = "ID,SLID,ELID\n";
    files["idx.csv"] = "No,Code,FileName\n";
    for (int threads : {1, 8}) {
        QueryMap map(files, "1.10", threads);
        std::vector<std::string> cycles;
        for (const VelkoraProblem& p : VelkoraCheckMap(map.Graph(), threads).Problems)
            if (p.Code == VelkoraProblemCode::BrokenChain && p.Severity == VelkoraProblemSeverity::Error)
                cycles.push_back(std::to_string(p.Id) + " " + VelkoraToUtf8(p.Text));
        // Each cycle stands once, under its lowest id, and in the same order for both thread
        // counts.
        EXPECT_EQ(cycles, (std::vector<std::string>{"100 FLID chain runs in a cycle of 5 lines",
                                                    "4095 FLID chain runs in a cycle of 3 lines",
                                                    "9000 FLID chain runs in a cycle of 1 line"}))
            << threads;
    }
}

// The check asks whether to stop every few thousand records; a yes ends it with nothing listed,
// and a cancelled graph is not checked at all.
TEST(Check, CancelEndsTheCheckWithoutProblems)
{
    auto files = SmallMap();
    files["lane.csv"] = "x"; // the reader's finding: one problem at least
    std::string lines = "ID,BPID,FPID,BLID,FLID\n";
    for (int id = 1; id <= 20000; ++id)
        lines += std::to_string(id) + ",1,2,0,0\n";
    files["line.csv"] = lines;
    QueryMap map(files, "1.10", 1);
    int polls = 0;
    const VelkoraCheckResult full = VelkoraCheckMap(map.Graph(), 1, [&polls] {
        ++polls;
        return false;
    });
    EXPECT_FALSE(full.Cancelled);
    // Proves there is something to list, so that the empty lists below can only come from
    // cancelling.
    ASSERT_FALSE(full.Problems.empty());
    EXPECT_GE(polls, 20000 / 4096) << "asked at least every 4096 records";

    for (int threads : {1, 8}) {
        // The first poll, the second, the middle one and the last of a full run on one thread:
        // even a yes at the very end must drop everything found.
        for (int from : {1, 2, polls / 2, polls}) {
            const std::string name =
                std::to_string(threads) + " threads, cancel from poll " + std::to_string(from);
            std::atomic<int> calls{0};
            const VelkoraCheckResult r =
                VelkoraCheckMap(map.Graph(), threads, [&calls, from] { return ++calls >= from; });
            EXPECT_TRUE(r.Cancelled) << name;
            EXPECT_TRUE(r.Problems.empty()) << name;
            EXPECT_EQ(r.Records, 0) << name;
            // With 8 threads, other workers may have asked before they see the stop, so the exact
            // count holds for one thread only.
            if (threads == 1) {
                EXPECT_EQ(calls.load(), from) << name << ": no poll after the first yes";
            }
        }
    }

    const VelkoraRefGraph stopped(map.Graph().Map(), 1, true, [] { return true; });
    int asked = 0;
    const VelkoraCheckResult none = VelkoraCheckMap(stopped, 1, [&asked] {
        ++asked;
        return false;
    });
    EXPECT_TRUE(none.Cancelled);
    EXPECT_TRUE(none.Problems.empty());
    // The graph's own cancelled state has to end the check before the first poll.
    EXPECT_EQ(asked, 0);
}
