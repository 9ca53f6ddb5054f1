// The counting build lists what the element build makes: the same blocks, in the same order,
// with the same element counts and colours.

#include <VelkoraBlocks.h>
#include <VelkoraBuild.h>
#include <VelkoraBuildCount.h>
#include <VelkoraFixture.h>
#include <VelkoraKindTable.h>

#include <Figura.h>
#include <Nimbus.h>
#include <VKShape.h>
#include <VelkoraRoad.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks that listing a map folder's blocks without building elements gives the same result as a
// real build. Each comparison reads the folder twice, gives one set of tables to builtBlocks and
// the other to countedBlocks, and lets expectSameBlocks hold the two lists against each other. The
// sets must stay apart, because both helpers ask for their tables to be emptied as the work goes
// on. The fixture from writeMixed supplies irregular records, the sample folder a whole map. A
// last test checks that a cancelled count says so and leaves its list empty.
std::vector<VelkoraFileData> readFolder(const std::wstring& folder)
{
    VelkoraFileRead reader;
    EXPECT_EQ(reader.SetSelectFolder(folder.c_str()), 0);
    std::vector<VelkoraFileData> tables(static_cast<std::size_t>(reader.GetCount()));
    for (int i = 0; i < reader.GetCount(); ++i)
        reader.ReadFile(i, &tables[static_cast<std::size_t>(i)]);
    return tables;
}

// The blocks of a real build of the tables, coloured with the default colours.
std::vector<VelkoraBlockInfo> builtBlocks(std::vector<VelkoraFileData>& tables, int threads)
{
    // The points come from tables[0], so the point table must be the first one read. No extent is
    // passed and the axes are not exchanged: the comparison covers names, ids, types, counts,
    // colours and file names, none of which depends on where an element lies.
    NormalizedPointArray points;
    PointCloudPoints cloud;
    for (int j = 0; j < tables[0].Count(); ++j) {
        if (const auto* p = dynamic_cast<const VKPointObj*>(tables[0].Get(j)))
            cloud.Add(PointWithRGB(p->Bx(), p->Ly(), p->H(), 255, 255, 255));
    }
    points.SetPoints(cloud, true, nullptr, nullptr);
    ChangeParam param;
    EXPECT_TRUE(VelkoraMakeChangeParam(points, &param));
    GLShapeDrawing table;
    VelkoraAddDefaultColors(table.Property().ColorTable());
    VelkoraBuildOptions options;
    options.threads = threads;
    options.releaseTables = true;
    EXPECT_TRUE(VelkoraBuildElements(table, param, tables.data(), static_cast<int>(tables.size()), options));
    // Colouring needs the folder that the build has just added, and the list reads the colours
    // from its blocks, so the order is build, colour, list.
    VelkoraSetDataColor(VelkoraLastFolder(table), table.Property().ColorTable());
    return VelkoraListDataBlocks(table);
}

std::vector<VelkoraBlockInfo> countedBlocks(std::vector<VelkoraFileData>& tables, int threads)
{
    // No drawing exists here to take colours from, so the same defaults are put into a table of
    // their own; without them the colour part of each line would differ from the built one.
    GLColorTable colors;
    VelkoraAddDefaultColors(colors);
    VelkoraBuildOptions options;
    options.threads = threads;
    options.releaseTables = true;
    std::vector<VelkoraBlockInfo> blocks;
    EXPECT_TRUE(
        VelkoraCountDataBlocks(tables.data(), static_cast<int>(tables.size()), colors, options, blocks));
    return blocks;
}

void expectSameBlocks(const std::vector<VelkoraBlockInfo>& built,
                      const std::vector<VelkoraBlockInfo>& counted, const std::string& what)
{
    // Ends this helper on a size mismatch, so the loop below can index both lists by the same i.
    ASSERT_EQ(counted.size(), built.size()) << what;
    for (std::size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(VelkoraFormatBlockLine(counted[i]), VelkoraFormatBlockLine(built[i]))
            << what << " block " << i;
        EXPECT_EQ(counted[i].fileName, built[i].fileName) << what << " block " << i;
    }
}

// Typed kinds with types their rows do not name, ids given twice, a second table of a kind
// already listed, a table that makes no element, and lines and areas with repeated ids.
void writeMixed(VelkoraFixture& f)
{
    f.Write("point.csv", "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3",
            {"1,0,0,0,0,0,0,0,0,0", "2,0,0,0,10,0,0,0,0,0", "3,0,0,0,10,10,0,0,0,0", "4,0,0,5,0,10,0,0,0,0"});
    // Line id 2 is used by two records with different ends, and area id 1 below is repeated the
    // same way: four records here, three distinct ids.
    f.Write("line.csv", "ID,BPID,FPID,BLID,FLID", {"1,1,2,0,2", "2,2,3,1,0", "2,3,4,0,0", "9,4,1,0,0"});
    f.Write("area.csv", "ID,SLID,ELID", {"1,1,2", "1,2,2", "5,9,9"});
    f.Write("white.csv", "ID,LID,Width,Color,Type,LinkID",
            {"1,1,0.1,W,0,0", "2,2,0.1,W,1,0", "3,2,0.1,W,2,0", "4,1,0.1,W,3,0", "5,1,0.1,Y,8,0",
             "5,9,0.1,W,0,0"});
    f.Write("white2.csv", "ID,LID,Width,Color,Type,LinkID", {"7,1,0.1,W,8,0", "8,1,0.1,W,1,0"});
    f.Write("gutter.csv", "ID,AID,Type,LinkID", {"1,1,2,0", "2,5,6,0"});
    f.Write("signal.csv", "ID,VID,PLID,Type,LinkID", {"1,0,0,1,0", "2,0,0,5,0", "3,0,0,7,0", "4,0,0,5,0"});
    f.Write("empty.csv", "ID,LID,LinkID", {});
    f.Write("idx.csv", "No,Code,File",
            {"1,P001,white.csv", "2,R002,gutter.csv", "3,K004,signal.csv", "4,R001,empty.csv",
             "5,P001,white2.csv"});
}

} // namespace

TEST(BuildCount, ListsWhatTheBuildMakes)
{
    VelkoraFixture mixed;
    writeMixed(mixed);
    const std::wstring samples = VelkoraDecodeText(VELKORA_SAMPLES_DIR);
    const struct
    {
        std::string name;
        std::wstring folder;
    } cases[] = {{"mixed fixture", mixed.Folder()}, {"town-1.10", samples + L"/town-1.10"}};
    for (const auto& c : cases) {
        for (int threads : {1, 0}) {
            const std::string what = c.name + ", threads " + std::to_string(threads);
            // Read afresh for each thread count too, since the previous round has emptied its
            // tables.
            std::vector<VelkoraFileData> forBuild = readFolder(c.folder);
            std::vector<VelkoraFileData> forCount = readFolder(c.folder);
            const std::vector<VelkoraBlockInfo> built = builtBlocks(forBuild, threads);
            ASSERT_FALSE(built.empty()) << what;
            expectSameBlocks(built, countedBlocks(forCount, threads), what);
        }
    }
}

TEST(BuildCount, TableOfAnotherClassIsLeftOutAsTheBuildLeavesItOut)
{
    // A white-line table holding a point object: the build discards the whole table.
    VelkoraFixture f;
    writeMixed(f);
    std::vector<VelkoraFileData> forBuild = readFolder(f.Folder());
    std::vector<VelkoraFileData> forCount = readFolder(f.Folder());
    // The point is added behind six valid rows, so leaving the table out has to cover rows that
    // were already in order. Both sets get the same change.
    for (std::vector<VelkoraFileData>* tables : {&forBuild, &forCount}) {
        for (VelkoraFileData& t : *tables) {
            if (t.FileName() == L"white.csv")
                t.Add(std::make_unique<VKPointObj>(), 0);
        }
    }
    const std::vector<VelkoraBlockInfo> built = builtBlocks(forBuild, 1);
    const std::vector<VelkoraBlockInfo> counted = countedBlocks(forCount, 1);
    expectSameBlocks(built, counted, "white.csv with a point");
    // Only white2.csv's two white lines are left.
    long long white = 0;
    for (const VelkoraBlockInfo& b : counted)
        white += b.dataId == 1123 ? b.elements : 0;
    EXPECT_EQ(white, 2);
}

TEST(BuildCount, CancelledCountListsNothing)
{
    std::vector<VelkoraFileData> tables = readFolder(VelkoraDecodeText(VELKORA_SAMPLES_DIR) + L"/town-1.10");
    std::atomic<bool> cancel{true};
    GLColorTable colors;
    VelkoraBuildOptions options;
    options.cancel = &cancel;
    // Starts with one entry, so an empty list afterwards proves that the call cleared it.
    std::vector<VelkoraBlockInfo> blocks(1);
    VelkoraBuildStatus status;
    EXPECT_FALSE(VelkoraCountDataBlocks(tables.data(), static_cast<int>(tables.size()), colors, options,
                                        blocks, &status));
    EXPECT_TRUE(status.cancelled);
    EXPECT_TRUE(blocks.empty());
}
