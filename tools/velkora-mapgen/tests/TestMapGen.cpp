/*
 * Generates towns into scratch folders, reads them back through the Velkora reader and checks that
 * the records are complete and refer to each other correctly. Most tests go from Generate, which
 * parses arguments and writes a folder, to either Bytes for raw file comparison or Map for parsed
 * records. The tests share no objects, only the parent folder on disk, so each generated town
 * needs a folder name of its own. Map holds the parsed tables by file type id, and the reference
 * checks look records up there by id.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "MapGen.h"
#include "VelkoraRoad.h"

namespace fs = std::filesystem;

namespace {

// Wipes the folder left by an earlier run, so stale tables cannot be listed or compared. It is not
// created here, since GenerateTown creates it when missing. Reusing a name within a test would
// delete the first town before it is compared.
fs::path Scratch(const std::string& name)
{
    fs::path p = fs::path(VELKORA_TEST_BINARY_DIR) / "mapgen" / name;
    fs::remove_all(p);
    return p;
}

// The output folder is put in front of the caller's arguments, so they go through the real parser
// and not straight into the options. EXPECT is used because gtest's ASSERT macros need a function
// returning void; after a failure the path is still returned and later checks fail too.
fs::path Generate(const std::string& name, std::vector<std::string> args)
{
    const fs::path out = Scratch(name);
    args.insert(args.begin(), {"--out", out.string()});
    MapGenOptions o;
    std::string msg;
    EXPECT_EQ(ParseMapGenArgs(args, o, msg), 0) << msg;
    EXPECT_TRUE(GenerateTown(o, msg)) << msg;
    return out;
}

// Binary mode keeps line endings and encoded text as they are on disk. A file that cannot be
// opened gives an empty string, so comparing it with a table that has content fails.
std::string Bytes(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Every table of a listed folder, read.
struct Map
{
    // Owns the parsed tables. A second file with the same id would replace the first here, while
    // names would keep both.
    std::map<int, std::unique_ptr<VelkoraFileData>> byKind;
    std::vector<std::wstring> names;
    explicit Map(const fs::path& folder, const std::string& format)
    {
        VelkoraFileRead r;
        const std::wstring w = VelkoraDecodeText(folder.native());
        // The format picks the listing call, because each layout is recognised in its own way;
        // anything other than the two version strings is listed by names.
        int listed = format == "1.10"   ? r.SetSelectFolder(w.c_str())
                     : format == "1.00" ? r.SetSelectFolder100(w.c_str())
                                        : r.SetSelectFolderByNames(w.c_str());
        EXPECT_EQ(listed, 0) << format;
        // A listing can return 0 and still report problems, so both are checked, here and for each
        // file read below.
        EXPECT_TRUE(r.GetDiagnostics().empty()) << format;
        for (int i = 0; i < r.GetCount(); ++i) {
            auto d = std::make_unique<VelkoraFileData>();
            EXPECT_EQ(r.ReadFile(i, d.get()), 0) << format << " " << VelkoraToUtf8(r.GetFileName(i));
            EXPECT_TRUE(d->Diagnostics().empty()) << format << " " << VelkoraToUtf8(r.GetFileName(i));
            names.push_back(r.GetFileName(i));
            byKind[r.GetFileID(i)] = std::move(d);
        }
    }
    // Uses at(), so asking for a kind that was not read throws std::out_of_range and does not add
    // an empty entry.
    const VelkoraFileData& operator[](int id) const { return *byKind.at(id); }
    // Collects a table's records in file order as their concrete type. The pointers still belong
    // to the table, so they are valid only while this Map lives, and a record of another type
    // would show up as a null entry.
    template <class T>
    std::vector<const T*> All(int id) const
    {
        std::vector<const T*> v;
        for (int i = 0; i < (*this)[id].Count(); ++i)
            v.push_back(dynamic_cast<const T*>((*this)[id].Get(i)));
        return v;
    }
};

} // namespace

TEST(MapGenArgs, ParsesAndRefuses)
{
    struct Case
    {
        std::vector<std::string> args;
        int result;
    } cases[] = {
        {{"--out", "x"}, 0},
        {{"--out", "x", "--format", "1.00", "--scale", "3", "--encoding", "cp932", "--seed", "9"}, 0},
        {{"--help"}, 1},
        {{}, 2},
        {{"--format", "1.10"}, 2},
        {{"--out", "x", "--format", "2.0"}, 2},
        {{"--out", "x", "--scale", "0"}, 2},
        {{"--out", "x", "--scale", "1.5"}, 2},
        {{"--out", "x", "--encoding", "latin1"}, 2},
        {{"--out", "x", "--seed"}, 2},
        {{"--out", "x", "--colour", "red"}, 2},
        {{"--out", "x", "--faults", "--scale", "2"}, 0},
        {{"--out", "x", "--faults", "--format", "names"}, 2},
    };
    // Fresh options for each case keep values parsed in one from reaching the next.
    for (const Case& c : cases) {
        MapGenOptions o;
        std::string msg, joined;
        for (const auto& a : c.args)
            joined += a + " ";
        EXPECT_EQ(ParseMapGenArgs(c.args, o, msg), c.result) << joined;
        // Help and refusals must both explain themselves, since main prints the message in either
        // case.
        if (c.result != 0) {
            EXPECT_FALSE(msg.empty()) << joined;
        }
    }
    MapGenOptions o;
    std::string msg;
    ASSERT_EQ(ParseMapGenArgs({"--out", "d", "--format", "names", "--scale", "7", "--seed", "42"}, o, msg),
              0);
    EXPECT_EQ(o.out, fs::path("d"));
    EXPECT_EQ(o.format, "names");
    EXPECT_EQ(o.scale, 7);
    EXPECT_EQ(o.seed, 42u);
}

TEST(MapGen, SameArgumentsSameBytes)
{
    const fs::path a = Generate("same-a", {"--seed", "5"});
    const fs::path b = Generate("same-b", {"--seed", "5"});
    const fs::path c = Generate("same-c", {"--seed", "6"});
    size_t files = 0;
    bool differs = false;
    for (const auto& e : fs::directory_iterator(a)) {
        ++files;
        const std::string name = e.path().filename().native();
        EXPECT_EQ(Bytes(e.path()), Bytes(b / name)) << name;
        // One differing table is enough: some tables may hold nothing that depends on the seed.
        differs = differs || Bytes(e.path()) != Bytes(c / name);
    }
    EXPECT_EQ(files, 37u); // 9 primitive tables, 27 feature tables, idx.csv
    EXPECT_TRUE(differs);
}

TEST(MapGen, Town110HasEveryKindWithResolvedReferences)
{
    const Map m(Generate("town110", {}), "1.10");
    for (const VelkoraKind& k : VelkoraKinds()) {
        // Must stop the test on failure, because the lookups below throw for a missing kind.
        ASSERT_TRUE(m.byKind.count(k.FileTypeId)) << k.ClassName;
        EXPECT_GT(m[k.FileTypeId].Count(), 0) << k.ClassName;
        EXPECT_EQ(m[k.FileTypeId].ID(), k.FileTypeId) << k.ClassName;
    }
    EXPECT_GT(m[1].Count(), 8000);
    EXPECT_LT(m[1].Count(), 14000);

    // True when the id names an existing record. Zero and negative ids count as no reference, so
    // callers that allow 0 test for it themselves. GetData looks up by id, whereas Get takes a
    // position.
    auto has = [&](int kind, int id) { return id > 0 && m[kind].GetData(id) != nullptr; };
    // Ids are 1..n in file order.
    for (const auto& [kind, data] : m.byKind)
        for (int i = 0; i < data->Count(); ++i)
            ASSERT_EQ(data->Get(i)->ID(), i + 1) << "kind " << kind;

    // Both end points are required, but BLID may be 0 for a line with no predecessor.
    for (auto* l : m.All<VKLineObj>(2)) {
        ASSERT_TRUE(has(1, l->BPID()) && has(1, l->FPID())) << "line " << l->ID();
        ASSERT_TRUE(l->BLID() == 0 || has(2, l->BLID())) << "line " << l->ID();
    }
    for (auto* a : m.All<VKAreaObj>(3)) {
        // The chain from SLID along FLID reaches ELID.
        int id = a->SLID(), steps = 0;
        // Follows FLID until the end line is reached. With SLID 5, ELID 8 and links 5 to 6 to 7 to
        // 8, it stops after three steps. The has() test ends the walk at a broken link before it
        // is dereferenced, and the step limit ends it if the links form a loop that misses ELID.
        while (id != a->ELID() && has(2, id) && steps++ < 100)
            id = static_cast<const VKLineObj*>(m[2].GetData(id))->FLID();
        ASSERT_EQ(id, a->ELID()) << "area " << a->ID();
        const auto* first = static_cast<const VKLineObj*>(m[2].GetData(a->SLID()));
        const auto* last = static_cast<const VKLineObj*>(m[2].GetData(a->ELID()));
        ASSERT_EQ(last->FPID(), first->BPID()) << "area " << a->ID() << " is closed";
    }
    for (auto* v : m.All<VKVectorObj>(4))
        ASSERT_TRUE(has(1, v->PID())) << "vector " << v->ID();
    for (auto* p : m.All<VKPoleObj>(5))
        ASSERT_TRUE(has(4, p->VID()) && p->Length() > 0 && p->Dim() > 0) << "pole " << p->ID();
    for (auto* b : m.All<VKBoxObj>(6))
        ASSERT_TRUE(has(1, b->PID1()) && has(1, b->PID4()) && b->Heigth() > 0) << "box " << b->ID();
    int straight = 0, arc = 0, transition = 0;
    for (auto* d : m.All<VKDtlaneObj>(7)) {
        ASSERT_TRUE(has(1, d->PID())) << "dtlane " << d->ID();
        // R is tested first, so a straight record whose Apara is also 0 is not counted as an arc.
        // The exact comparison works because the value is a written constant, not a computed one.
        if (d->R() == 90000000000.0)
            ++straight;
        else if (d->Apara() == 0.0)
            ++arc;
        else
            ++transition;
    }
    EXPECT_GT(straight, 0);
    EXPECT_GT(arc, 0);
    EXPECT_GT(transition, 0);
    int inCrossing = 0;
    for (auto* l : m.All<VKLaneObj>(9)) {
        ASSERT_TRUE(has(7, l->DID()) && has(8, l->BNID()) && has(8, l->FNID())) << "lane " << l->ID();
        // All eight branch and merge links are optional, but a non-zero one must name an existing
        // lane.
        for (int ref :
             {l->BLID(), l->FLID(), l->BLID2(), l->BLID3(), l->BLID4(), l->FLID2(), l->FLID3(), l->FLID4()})
            ASSERT_TRUE(ref == 0 || has(9, ref)) << "lane " << l->ID();
        ASSERT_TRUE(l->ClossID() == 0 || has(14, l->ClossID())) << "lane " << l->ID();
        if (l->LCnt() == 0) {
            ++inCrossing;
            EXPECT_GT(l->ClossID(), 0) << "lane " << l->ID();
        }
        // The lane's forward node is the back node of the lane it leads to.
        if (l->FLID() > 0) {
            // The loop above has already shown that FLID resolves, so the lookup is not null. For
            // example, if lane 4 has FNID 12 and FLID 5, lane 5 must have BNID 12.
            ASSERT_EQ(static_cast<const VKLaneObj*>(m[9].GetData(l->FLID()))->BNID(), l->FNID())
                << "lane " << l->ID();
        }
    }
    // Without this, the crossing rule above would pass even if no lane had an LCnt of 0.
    EXPECT_GT(inCrossing, 0);

    // Features: their primitive references and their lanes.
    for (const VelkoraKind& k : VelkoraKinds()) {
        // Kinds below 11 are the primitives, which have their own checks above.
        if (k.FileTypeId < 11)
            continue;
        const std::span<const VelkoraColumn> cols = VelkoraColumns(k.FileTypeId);
        for (int i = 0; i < m[k.FileTypeId].Count(); ++i) {
            const auto fields = VelkoraFields(*m[k.FileTypeId].Get(i));
            // Columns and fields run in parallel, so one index gives both a column's name and its
            // value. Column names missing from the target map are not references and are skipped.
            for (size_t c = 1; c < cols.size(); ++c) {
                const std::string col = cols[c].Name;
                static const std::map<std::string, int> target = {{"LID", 2},  {"AID", 3},    {"VID", 4},
                                                                  {"PLID", 5}, {"BID", 6},    {"LinkID", 9},
                                                                  {"TLID", 4}, {"SignID", 4}, {"BdID", 19}};
                auto t = target.find(col);
                if (t == target.end())
                    continue;
                const int ref = std::get<int>(fields[c]);
                // PLID may be 0 only in kinds 26 to 29; the other four names are optional in every
                // kind. So a TLID of 0 passes, while a LID of 0 fails because has() rejects it.
                const bool optional = col == "TLID" || col == "SignID" || col == "BdID" || col == "LinkID" ||
                                      (col == "PLID" && (k.FileTypeId == 26 || k.FileTypeId == 27 ||
                                                         k.FileTypeId == 28 || k.FileTypeId == 29));
                ASSERT_TRUE((optional && ref == 0) || has(t->second, ref))
                    << k.ClassName << " " << i + 1 << " " << col << " " << ref;
            }
        }
    }
    for (auto* c : m.All<VKPedestrianCrossingObj>(19))
        if (c->Type() == 1 || c->Type() == 2) {
            // The check above only proves that BdID names some crossing; here that crossing must
            // be of type 0.
            ASSERT_EQ(static_cast<const VKPedestrianCrossingObj*>(m[19].GetData(c->BdID()))->Type(), 0)
                << "crossing " << c->ID();
        }

    // Every type of the typed kinds.
    auto types = [&](int kind) {
        std::set<int> s;
        // The type column sits at index 4 in kind 16, index 3 in kind 27 and index 2 in the other
        // kinds asked for.
        for (int i = 0; i < m[kind].Count(); ++i)
            s.insert(std::get<int>(VelkoraFields(*m[kind].Get(i))[kind == 16 ? 4 : (kind == 27 ? 3 : 2)]));
        return s;
    };
    // Comparing whole sets fails on a type that is missing as well as on one that is unexpected.
    EXPECT_EQ(types(16), (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(types(12), (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(types(19), (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(types(21), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(types(27), (std::set<int>{1, 2, 3, 4, 5, 9}));
    EXPECT_EQ(m.All<VKRoadMarkObj>(20)[0]->Type().empty(), false);
    // Stop lines point at signal or sign vectors.
    int withSignal = 0, withSign = 0;
    for (auto* s : m.All<VKStopLineObj>(17)) {
        // The comparison adds 1 or 0, so a stop line with both references counts in both totals.
        withSignal += s->TLID() > 0;
        withSign += s->SignID() > 0;
    }
    EXPECT_GT(withSignal, 0);
    EXPECT_GT(withSign, 0);
    // Plane coordinates far from the origin, heights that vary.
    double hmin = 1e9, hmax = -1e9;
    for (auto* p : m.All<VKPointObj>(1)) {
        ASSERT_GT(std::abs(p->Bx()), 50000.0);
        ASSERT_GT(std::abs(p->Ly()), 50000.0);
        hmin = std::min(hmin, p->H());
        hmax = std::max(hmax, p->H());
    }
    EXPECT_GT(hmax - hmin, 3.0);
}

TEST(MapGen, OtherLayoutsAndEncodingsReadTheSame)
{
    const Map utf(Generate("enc-utf8", {}), "1.10");
    const Map sjis(Generate("enc-cp932", {"--encoding", "cp932"}), "1.10");
    const Map old(Generate("fmt-100", {"--format", "1.00"}), "1.00");
    const Map eng(Generate("fmt-names", {"--format", "names"}), "names");
    // Names are compared after decoding, so they must match even though their bytes on disk may
    // differ.
    EXPECT_EQ(utf.names, sjis.names);
    // The other two layouts carry fewer kinds, so the comparison below skips those they lack.
    EXPECT_EQ(old.byKind.size(), 25u);
    EXPECT_EQ(eng.byKind.size(), 30u);
    for (const auto& [kind, data] : utf.byKind) {
        for (const Map* other : {&sjis, &old, &eng}) {
            if (!other->byKind.count(kind))
                continue;
            // Equal counts are required first, since the loop reads both tables by the same
            // position.
            ASSERT_EQ((*other)[kind].Count(), data->Count()) << "kind " << kind;
            for (int i = 0; i < data->Count(); ++i)
                ASSERT_EQ(VelkoraFields(*(*other)[kind].Get(i)), VelkoraFields(*data->Get(i)))
                    << "kind " << kind << " record " << i;
        }
    }
}

TEST(MapGen, SizeGrowsLinearlyWithScale)
{
    MapGenStats one, three;
    MapGenOptions o;
    std::string msg;
    o.out = Scratch("scale1");
    ASSERT_TRUE(GenerateTown(o, msg, &one)) << msg;
    o.out = Scratch("scale3");
    o.scale = 3;
    ASSERT_TRUE(GenerateTown(o, msg, &three)) << msg;
    // Only scale and folder changed between the runs. Going from 9000 to 27000 points gives 3.0,
    // whereas growth with the square of the scale would give about 9.
    const double ratio = static_cast<double>(three.records[1]) / static_cast<double>(one.records[1]);
    EXPECT_GT(ratio, 2.5);
    EXPECT_LT(ratio, 3.5);
}

TEST(MapGen, FaultsComeAfterTheTownAndAreListed)
{
    const fs::path clean = Generate("faults-clean", {});
    const fs::path faulty = Generate("faults-faulty", {"--faults"});
    // The town's own records are as without faults: each table only grows at its end.
    for (const auto& e : fs::directory_iterator(clean)) {
        const std::string name = e.path().filename().native();
        const std::string before = Bytes(e.path()), after = Bytes(faulty / name);
        // Only the first before.size() bytes are compared, so rows appended at the end are
        // accepted, while a changed, inserted or missing byte earlier on fails.
        EXPECT_EQ(after.compare(0, before.size(), before), 0) << name;
    }
    const std::string faults = Bytes(faulty / "faults.txt");
    // Counts line ends, so each of the 15 listed faults must end its line with a newline.
    EXPECT_EQ(std::count(faults.begin(), faults.end(), '\n'), 15) << faults;
    EXPECT_NE(faults.find("problem error unknown-code idx.csv:"), std::string::npos);
    // The loop above visits only names found in the clean town, so a file added by the faults
    // needs its own check.
    EXPECT_TRUE(fs::exists(faulty / "custom_area.csv"));
}
