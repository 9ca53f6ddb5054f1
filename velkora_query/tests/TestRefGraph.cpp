/*
 * Tests the reference graph, which resolves the id columns of each record to target records and
 * keeps the reverse direction, from a record to those that name it. The first test holds the rules
 * for id columns against the column lists; the others build graphs from small texts or a sample
 * folder and compare both directions with hand-made or recomputed results. Builds on one thread
 * and on several must agree, and a cancelled build must leave nothing behind. A reference with a
 * positive id and no target stays in the graph as missing, while values of 0 and below are
 * readable as numbers but are not listed as references.
 */
#include <climits>
#include <set>
#include <tuple>

#include "QueryFixture.h"

namespace {

using Triple = std::tuple<std::wstring, int, std::string>; // file, id, field

std::wstring FileOf(const VelkoraRefGraph& g, VelkoraRecordKey k) { return g.Table(k.Table).FileName; }
// Object gives a pointer that is used unchecked here, so the key must belong to a record of this
// graph.
int IdOf(const VelkoraRefGraph& g, VelkoraRecordKey k) { return g.Object(k)->ID(); }

const std::string kSample110 = std::string(VELKORA_SAMPLES_DIR) + "/town-1.10";

} // namespace

TEST(RefRules, EveryIdColumnOfEveryKindIsAReference)
{
    // Each rule names a real column, and every int column called ...ID (but ID itself) or
    // PID1..PID4 is covered: a new id column cannot be left out of the graph unnoticed.
    for (const VelkoraRefRule& r : VelkoraRefRules()) {
        // A rule with FileTypeId 0 stands for all kinds from 11 up, so it counts as found if one
        // of them has the column. A misspelt column name would otherwise match nothing without
        // anyone noticing.
        bool found = false;
        for (const VelkoraKind& k : VelkoraKinds())
            if (r.FileTypeId == k.FileTypeId || (r.FileTypeId == 0 && k.FileTypeId >= 11))
                for (const VelkoraColumn& c : VelkoraColumns(k.FileTypeId))
                    found = found || std::string(c.Name) == r.Column;
        EXPECT_TRUE(found) << r.FileTypeId << " " << r.Column;
    }
    for (const VelkoraKind& k : VelkoraKinds()) {
        std::set<std::string> refs;
        for (const VelkoraRefColumn& c : VelkoraRefColumns(k.FileTypeId)) {
            refs.insert(c.Name);
            // Column is an index into the kind's column list. Values are fetched by it, so it must
            // lead to the column of the same name.
            EXPECT_EQ(VelkoraColumns(k.FileTypeId)[static_cast<size_t>(c.Column)].Name, std::string(c.Name));
        }
        for (const VelkoraColumn& c : VelkoraColumns(k.FileTypeId)) {
            const std::string n = c.Name;
            const bool idLike = n != "ID" && c.Type == VelkoraColumnType::Int &&
                                (n.find("ID") != std::string::npos || n.rfind("PID", 0) == 0);
            // Works both ways: an id column without a rule fails, and so does a rule on a column
            // that does not look like an id.
            EXPECT_EQ(idLike, refs.count(n) == 1) << k.ClassName << "." << n;
        }
    }
    // A few targets by hand.
    auto target = [](int kind, const std::string& col) {
        for (const VelkoraRefColumn& c : VelkoraRefColumns(kind))
            if (c.Name == col)
                return c.Target;
        return -1;
    };
    // The target depends on the kind as well as on the name: BLID leads from kind 2 to kind 2, but
    // from kind 9 to kind 9.
    EXPECT_EQ(target(2, "BLID"), 2);
    EXPECT_EQ(target(9, "BLID"), 9);
    EXPECT_EQ(target(9, "ClossID"), 14);
    EXPECT_EQ(target(17, "TLID"), 4);
    EXPECT_EQ(target(19, "BdID"), 19);
    EXPECT_EQ(target(26, "PLID"), 5);
    EXPECT_EQ(target(37, "BID"), 6);
    EXPECT_EQ(target(11, "LinkID"), 9);
    EXPECT_TRUE(VelkoraRefColumns(1).empty());
}

TEST(RefGraph, ForwardAndInverseOnEveryReferenceKind)
{
    auto files = SmallMap();
    // Lane 2 ends at a node that does not exist.
    files["lane.csv"] =
        "ID,DID,BLID,FLID,BNID,FNID,JCT,BLID2,BLID3,BLID4,FLID2,FLID3,FLID4,ClossID,Span,LCnt,Lno\n"
        "1,1,0,2,1,2,0,0,0,0,0,0,0,1,14.142,1,1\n"
        "2,1,1,0,2,99,0,0,0,0,0,0,0,0,10,1,1\n";
    QueryMap map(files);
    const VelkoraRefGraph& g = map.Graph();

    // Every reference of the map by hand: source file, id, field -> target file, id.
    const std::vector<std::tuple<std::wstring, int, std::string, std::wstring, int>> expected = {
        {L"line.csv", 1, "BPID", L"point.csv", 1},        {L"line.csv", 1, "FPID", L"point.csv", 2},
        {L"line.csv", 1, "FLID", L"line.csv", 2},         {L"line.csv", 2, "BPID", L"point.csv", 2},
        {L"line.csv", 2, "FPID", L"point.csv", 3},        {L"line.csv", 2, "BLID", L"line.csv", 1},
        {L"line.csv", 2, "FLID", L"line.csv", 3},         {L"line.csv", 3, "BPID", L"point.csv", 3},
        {L"line.csv", 3, "FPID", L"point.csv", 4},        {L"line.csv", 3, "BLID", L"line.csv", 2},
        {L"line.csv", 3, "FLID", L"line.csv", 4},         {L"line.csv", 4, "BPID", L"point.csv", 4},
        {L"line.csv", 4, "FPID", L"point.csv", 1},        {L"line.csv", 4, "BLID", L"line.csv", 3},
        {L"line.csv", 5, "BPID", L"point.csv", 1},        {L"line.csv", 5, "FPID", L"point.csv", 3},
        {L"area.csv", 1, "SLID", L"line.csv", 1},         {L"area.csv", 1, "ELID", L"line.csv", 4},
        {L"vector.csv", 1, "PID", L"point.csv", 5},       {L"vector.csv", 2, "PID", L"point.csv", 6},
        {L"pole.csv", 1, "VID", L"vector.csv", 1},        {L"box.csv", 1, "PID1", L"point.csv", 1},
        {L"box.csv", 1, "PID2", L"point.csv", 2},         {L"box.csv", 1, "PID3", L"point.csv", 3},
        {L"box.csv", 1, "PID4", L"point.csv", 4},         {L"dtlane.csv", 1, "PID", L"point.csv", 1},
        {L"node.csv", 1, "PID", L"point.csv", 1},         {L"node.csv", 2, "PID", L"point.csv", 3},
        {L"node.csv", 3, "PID", L"point.csv", 2},         {L"lane.csv", 1, "DID", L"dtlane.csv", 1},
        {L"lane.csv", 1, "FLID", L"lane.csv", 2},         {L"lane.csv", 1, "BNID", L"node.csv", 1},
        {L"lane.csv", 1, "FNID", L"node.csv", 2},         {L"lane.csv", 1, "ClossID", L"intersection.csv", 1},
        {L"lane.csv", 2, "DID", L"dtlane.csv", 1},        {L"lane.csv", 2, "BLID", L"lane.csv", 1},
        {L"lane.csv", 2, "BNID", L"node.csv", 2},         {L"lane.csv", 2, "FNID", L"", 99},
        {L"道路縁.csv", 1, "LID", L"line.csv", 5},        {L"道路縁.csv", 1, "LinkID", L"lane.csv", 1},
        {L"intersection.csv", 1, "AID", L"area.csv", 1},  {L"intersection.csv", 1, "LinkID", L"lane.csv", 1},
        {L"stopline.csv", 1, "LID", L"line.csv", 5},      {L"stopline.csv", 1, "TLID", L"vector.csv", 2},
        {L"stopline.csv", 1, "SignID", L"vector.csv", 1}, {L"stopline.csv", 1, "LinkID", L"lane.csv", 2},
        {L"crosswalk.csv", 1, "AID", L"area.csv", 1},     {L"crosswalk.csv", 1, "LinkID", L"lane.csv", 1},
        {L"crosswalk.csv", 2, "AID", L"area.csv", 1},     {L"crosswalk.csv", 2, "BdID", L"crosswalk.csv", 1},
        {L"crosswalk.csv", 2, "LinkID", L"lane.csv", 1},  {L"sign.csv", 1, "VID", L"vector.csv", 1},
        {L"sign.csv", 1, "PLID", L"pole.csv", 1},         {L"sign.csv", 1, "LinkID", L"lane.csv", 1},
        {L"gbox.csv", 1, "BID", L"box.csv", 1},
    };

    // An empty target file in the list above stands for a missing record. Such a reference is
    // expected in the forward direction only, since there is no record that could hold the
    // referrer.
    std::map<Triple, Triple> forward; // (file, id, field) -> (target file, id, "")
    std::map<Triple, std::set<Triple>> inverse;
    for (const auto& [file, id, field, tfile, tid] : expected) {
        forward[{file, id, field}] = {tfile, tid, ""};
        if (!tfile.empty())
            inverse[{tfile, tid, ""}].insert({file, id, field});
    }

    std::map<Triple, Triple> gotForward;
    std::map<Triple, std::set<Triple>> gotInverse;
    // Goes through all records instead of the expected ones, so that a reference too many shows up
    // as well as one too few.
    for (int t = 0; t < g.TableCount(); ++t)
        for (int i = 0; i < g.RecordCount(t); ++i) {
            const VelkoraRecordKey k{t, i};
            for (const VelkoraRef& r : g.References(k)) {
                gotForward[{FileOf(g, k), IdOf(g, k), r.Field}] = {
                    r.Missing() ? L"" : FileOf(g, r.Target), r.Missing() ? r.TargetId : IdOf(g, r.Target),
                    ""};
                EXPECT_EQ(r.TargetId, r.Missing() ? r.TargetId : IdOf(g, r.Target));
            }
            std::set<Triple> refs;
            for (const VelkoraReferrer& r : g.Referrers(k))
                refs.insert({FileOf(g, r.Source), IdOf(g, r.Source), r.Field});
            // The expected map has entries only for records that are named by another, so empty
            // sets must stay out for the two to be equal.
            if (!refs.empty())
                gotInverse[{FileOf(g, k), IdOf(g, k), ""}] = refs;
        }
    EXPECT_EQ(gotForward, forward);
    EXPECT_EQ(gotInverse, inverse);

    // The missing node is marked and named.
    const auto laneRefs = g.References(map.Key(L"lane.csv", 2));
    // Even without a target the reference knows which kind it was looking for, here 8 for the
    // nodes, and the id it read.
    auto fnid = std::find_if(laneRefs.begin(), laneRefs.end(),
                             [](const VelkoraRef& r) { return std::string(r.Field) == "FNID"; });
    ASSERT_NE(fnid, laneRefs.end());
    EXPECT_TRUE(fnid->Missing());
    EXPECT_EQ(fnid->TargetKind, 8);
    EXPECT_EQ(fnid->TargetId, 99);
}

TEST(RefGraph, SameResultOnOneThreadAndOnManyAndWhenBuiltLater)
{
    QueryMap one(kSample110, "1.10", 1, true);
    QueryMap many(kSample110, "1.10", 8, true);
    // Graph returns a reference into the QueryMap, so one and many have to outlive a and b. The
    // lazy graph below is built over the same map as a.
    const VelkoraRefGraph &a = one.Graph(), &b = many.Graph();
    // A graph made without its referrers builds them when first asked.
    const VelkoraRefGraph lazy(a.Map(), 3, false);
    ASSERT_EQ(a.RecordCount(), b.RecordCount());
    ASSERT_GT(a.RecordCount(), 10000);
    long long refs = 0;
    for (int t = 0; t < a.TableCount(); ++t)
        for (int i = 0; i < a.RecordCount(t); ++i) {
            const VelkoraRecordKey k{t, i};
            // Compared place by place, not as sets: the order of the referrers must not depend on
            // the number of threads or on when they were built.
            const auto ra = a.Referrers(k), rb = b.Referrers(k), rl = lazy.Referrers(k);
            ASSERT_EQ(ra.size(), rb.size()) << t << ":" << i;
            ASSERT_EQ(ra.size(), rl.size()) << t << ":" << i;
            for (size_t n = 0; n < ra.size(); ++n) {
                EXPECT_EQ(ra[n].Source, rb[n].Source);
                EXPECT_EQ(ra[n].Slot, rb[n].Slot);
                EXPECT_EQ(ra[n].Source, rl[n].Source);
                // Every referrer names this record through that field.
                EXPECT_EQ(a.RefTarget(ra[n].Source, ra[n].Slot), k);
            }
            for (const VelkoraRef& r : a.References(k)) {
                ++refs;
                EXPECT_FALSE(r.Missing()) << t << ":" << i << " " << r.Field;
            }
        }
    // A graph that found no references at all would pass the loops above, so a fair number of them
    // is required.
    EXPECT_GT(refs, a.RecordCount() / 2);
}

TEST(RefGraph, DuplicateIdsResolveToTheLastAndKindsSpanTables)
{
    auto files = SmallMap();
    files["point.csv"] += "3,0,0,7,30,30,0,0,0,0\n"; // a second point 3
    // A second crosswalk table whose stripe names frame 1: its own frame, not the first table's.
    files["idx.csv"] += "7,P004,crosswalk2.csv\n";
    // Record 1 is the frame. Record 2 names it by BdID 1, an id that crosswalk.csv has too, and
    // record 3 names the absent 5.
    files["crosswalk2.csv"] = "ID,AID,Type,BdID,LinkID\n1,1,0,0,1\n2,1,1,1,1\n3,1,1,5,1\n";
    QueryMap map(files);
    const VelkoraRefGraph& g = map.Graph();
    const VelkoraRecordKey p3 = map.Key(L"point.csv", 3);
    EXPECT_EQ(p3.Index, 6);
    EXPECT_EQ(g.LineOf(p3), 8);
    EXPECT_EQ(g.TablesOfKind(19).size(), 2u);
    const VelkoraRecordKey stripe = map.Key(L"crosswalk2.csv", 2);
    const VelkoraRecordKey frame2 = map.Key(L"crosswalk2.csv", 1);
    // Without this flag the test would pass if the stripe had no BdID reference at all.
    bool sawBd = false;
    for (const VelkoraRef& r : g.References(stripe))
        if (std::string(r.Field) == "BdID") {
            EXPECT_EQ(r.Target, frame2);
            sawBd = true;
        }
    EXPECT_TRUE(sawBd);
    // BdID 5 is in neither table.
    for (const VelkoraRef& r : g.References(map.Key(L"crosswalk2.csv", 3)))
        if (std::string(r.Field) == "BdID") {
            EXPECT_TRUE(r.Missing());
        }
    // Id 2 is in both crosswalk tables. Without a preferred table the one in crosswalk.csv is
    // found; with the table of frame2 given, the one beside it. Within one table, by contrast, the
    // last duplicate wins, as point 3 showed.
    EXPECT_EQ(g.Resolve(19, 2), map.Key(L"crosswalk.csv", 2));
    EXPECT_EQ(g.Resolve(19, 2, frame2.Table), stripe);
}

TEST(RefGraph, IntFieldsAgreeWithTheReaderForEveryKind)
{
    // One record of every kind with a different number in every column, read back by the reader.
    std::map<std::string, std::string> files;
    std::string idx = "No,Code,FileName\n";
    for (const VelkoraKind& k : VelkoraKinds()) {
        std::string header, row;
        int n = 0;
        for (const VelkoraColumn& c : VelkoraColumns(k.FileTypeId)) {
            header += (n ? "," : "") + std::string(c.Name);
            // The number tells kind and column: the third column of kind 17 holds 17003. A value
            // fetched from a neighbouring column or from another table therefore cannot match by
            // chance.
            row += (n ? "," : "") + (c.Type == VelkoraColumnType::Int
                                         ? std::to_string(1000 * k.FileTypeId + n + 1)
                                     : c.Type == VelkoraColumnType::Real ? std::string("0.5")
                                                                         : std::string("x"));
            ++n;
        }
        const std::string name = "kind" + std::to_string(k.FileTypeId) + ".csv";
        // For kinds up to 9 the Code is the file name itself. Those from 11 up are found through
        // the index, where Code is the key and the file name is free.
        files[k.FileTypeId <= 9 ? VelkoraToUtf8(k.Code) : name] = header + "\n" + row + "\n";
        if (k.FileTypeId >= 11)
            idx += std::to_string(k.FileTypeId) + "," + VelkoraToUtf8(k.Code) + "," + name + "\n";
    }
    files["idx.csv"] = idx;
    QueryMap map(files);
    const VelkoraRefGraph& g = map.Graph();
    ASSERT_EQ(g.TableCount(), 36);
    for (int t = 0; t < g.TableCount(); ++t) {
        ASSERT_EQ(g.RecordCount(t), 1) << t;
        const VelkoraRecordKey key{t, 0};
        const std::vector<VelkoraFieldValue> fields = VelkoraFields(*g.Object(key));
        const auto refs = VelkoraRefColumns(g.Table(t).FileTypeId);
        const std::vector<VelkoraRef> got = g.References(key);
        // All the numbers are above 0, so each reference column has to give an entry, whether or
        // not its target exists. A 0 would have been left out and would break the pairing by
        // position below.
        ASSERT_EQ(got.size(), refs.size()) << VelkoraToUtf8(g.Table(t).FileName);
        for (size_t k = 0; k < refs.size(); ++k) {
            EXPECT_EQ(got[k].Field, std::string(refs[k].Name));
            EXPECT_EQ(got[k].TargetId, std::get<int>(fields[static_cast<size_t>(refs[k].Column)]))
                << VelkoraToUtf8(g.Table(t).FileName) << " " << refs[k].Name;
        }
    }
}

// The build asks whether to stop every few thousand records; from the first yes on it asks no
// more, ends, and leaves a graph without tables or records.
TEST(RefGraph, CancelStopsTheBuildAndLeavesNoTable)
{
    QueryMap read(kSample110, "1.10", 1, true);
    const VelkoraRefGraph& full = read.Graph();
    // The count from this undisturbed build also sets the later cancel points, so it has to come
    // from one thread.
    int polls = 0;
    const VelkoraRefGraph asked(full.Map(), 1, true, [&polls] {
        ++polls;
        return false;
    });
    EXPECT_FALSE(asked.Cancelled());
    EXPECT_EQ(asked.RecordCount(), full.RecordCount());
    ASSERT_GT(full.RecordCount(), 10000);
    // The assert before it makes sure of more than 10000 records, so at least one poll is
    // required.
    EXPECT_GE(polls, full.RecordCount() / 8192) << "asked at least every 8192 records";

    for (int threads : {1, 8}) {
        // The last entry says yes only at the final poll of a full build, when most of the work is
        // done; the graph must be emptied all the same.
        for (int from : {1, 2, polls / 2, polls}) {
            const std::string name =
                std::to_string(threads) + " threads, cancel from poll " + std::to_string(from);
            std::atomic<int> calls{0};
            // Answers yes from the given poll on, and the counter is atomic because several
            // workers may call it at once.
            const VelkoraRefGraph g(full.Map(), threads, true, [&calls, from] { return ++calls >= from; });
            EXPECT_TRUE(g.Cancelled()) << name;
            // Several threads may each ask before the stop reaches them, so the exact count is
            // tested for one thread only.
            if (threads == 1) {
                EXPECT_EQ(calls.load(), from) << name << ": no poll after the first yes";
            }
            EXPECT_EQ(g.TableCount(), 0) << name;
            EXPECT_EQ(g.RecordCount(), 0) << name;
            // The key is out of range once the tables are gone; asking for it must give an empty
            // list and not reach into a table.
            EXPECT_TRUE(g.References({0, 0}).empty()) << name;
            EXPECT_TRUE(g.Referrers({0, 0}).empty()) << name;
        }
    }
}

// Values that name no record (below 0, dangling, the ends of int) are kept as read, in every
// piece of a table the build splits, next to values that do name one.
TEST(RefGraph, ValuesWithoutATargetKeepTheirNumberAcrossPieces)
{
    const int values[] = {3, 0, -7, 99, INT_MAX, INT_MIN, 6, -1};
    // SmallMap has points 1 to 6, so of the values above only 3 and 6 name one.
    auto resolves = [](int v) { return v >= 1 && v <= 6; };
    constexpr int kNodes = 20000; // more than two pieces
    auto files = SmallMap();
    std::string nodes = "ID,PID\n1,1\n2,3\n3,2\n";
    // Nodes 1 to 3 keep the points they have in SmallMap, because its lanes use them. From 4 on
    // the values repeat every eight ids: node 4 gets INT_MAX, node 8 gets 3.
    auto valueOf = [&](int id) { return id <= 3 ? (id == 1 ? 1 : id == 2 ? 3 : 2) : values[id % 8]; };
    for (int id = 4; id <= kNodes; ++id)
        nodes += std::to_string(id) + "," + std::to_string(valueOf(id)) + "\n";
    files["node.csv"] = nodes;
    // Area 2 starts at a negative line, to show that the number also survives outside the node
    // table.
    files["area.csv"] = "ID,SLID,ELID\n1,1,4\n2,-3,4\n";
    for (int threads : {1, 8}) {
        QueryMap map(files, "1.10", threads);
        const VelkoraRefGraph& g = map.Graph();
        const int table = map.Key(L"node.csv", 1).Table;
        ASSERT_EQ(g.RecordCount(table), kNodes);
        long long dangling = 0;
        for (int i = 0; i < kNodes; ++i) {
            const VelkoraRecordKey key{table, i};
            // Row i holds id i + 1 and stands on line i + 2, after the header.
            const int v = valueOf(i + 1);
            // Slot 0 is PID, the one reference column of a node. The value has to come back
            // unchanged even where there is no target, down to INT_MIN.
            ASSERT_EQ(g.RefValue(key, 0), v) << threads << " threads, line " << i + 2;
            const VelkoraRecordKey target = g.RefTarget(key, 0);
            ASSERT_EQ(target.Valid(), resolves(v)) << v;
            if (target.Valid()) {
                EXPECT_EQ(g.IdOf(target), v);
            }
            const std::vector<VelkoraRef> refs = g.References(key);
            // A negative value or 0 can be read by slot but is not listed as a reference; 99 and
            // INT_MAX are listed, and marked missing.
            ASSERT_EQ(refs.size(), v > 0 ? 1u : 0u) << v;
            if (v > 0) {
                EXPECT_EQ(refs[0].TargetId, v);
                EXPECT_EQ(refs[0].Missing(), !resolves(v));
            }
            // Counts 99 and INT_MAX, the values at places 3 and 4. Each place comes up 2500 times
            // in 20000 ids, but id 3 has a fixed value, which leaves 2499 + 2500 = 4999.
            dangling += v > 0 && !resolves(v);
        }
        // The checker reads the same numbers: one dangling reference per value that names no
        // point, and the negative outline line in its text.
        const VelkoraCheckResult r = VelkoraCheckMap(g, threads);
        long long told = 0;
        bool outline = false;
        for (const VelkoraProblem& p : r.Problems) {
            // Adds 1 for each match. The file is tested as well, so that dangling references of
            // other tables could not make up for a lost one.
            told += p.Code == VelkoraProblemCode::DanglingRef && p.File == L"node.csv";
            outline = outline || p.Text == L"no outline: SLID -3, ELID 4";
        }
        EXPECT_EQ(told, dangling);
        EXPECT_TRUE(outline);
    }
}
