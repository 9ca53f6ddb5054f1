// The map view drawn from its batches against the same view drawn call by call: the samples
// and a generated town, every preset view and display switch, after hiding and recolouring a
// kind; and which kinds a change captures anew.

#include "MapGen.h"

#include <VelkoraRender.h>
#include <VelkoraTestSupport.h>
#include <VelkoraViewerManager.h>

#include <BrushworkBatch.h>
#include <Lumen.h>
#include <LumenBatch.h>
#include <VKShape.h>

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const QSize kSize(320, 240);

// One combination of the two display flags; the name is used in failure messages.
struct Switches
{
    const char* name;
    bool peculiar;
    bool arrows;
};
const Switches kSwitches[] = {
    {"plain", false, false},
    {"peculiar", true, false},
    {"arrows", false, true},
    {"peculiar+arrows", true, true},
};
// Indexed by home position number, so the order must match the numbering in VelkoraRenderOptions,
// and the loop over 0 to 4 needs five names.
const char* const kViews[] = {"east", "west", "south", "north", "above"};

// Looks exactly two levels deep: the folders at the top, then the data blocks inside each. Other
// shapes are skipped by the casts. The pointers are borrowed from the document and must not be
// used after its shapes are gone.
std::vector<ElementRDXDataBlock*> blocksOf(VistaDocItemVKV& doc)
{
    std::vector<ElementRDXDataBlock*> list;
    for (GLShape* s = doc.GetRDXElmDB().TopShape(); s; s = s->GetNextShape())
        if (auto* folder = dynamic_cast<ElmRDXFolderBlock*>(s))
            for (GLShape* c = folder->TopShape(); c; c = c->GetNextShape())
                if (auto* block = dynamic_cast<ElementRDXDataBlock*>(c))
                    list.push_back(block);
    return list;
}

// Both drawing switches are static and outlive a test. TearDown resets them even when an ASSERT
// ends a test early, so that the next test does not start in the wrong mode.
class BatchedView : public ::testing::Test
{
protected:
    void SetUp() override { VelkoraTestGuiApp(); }
    void TearDown() override
    {
        LumenBatchCache::SetImmediate(false);
        BrushworkBatch::UseBufferObjects(true);
    }

    // The picture call by call, then from the batches (twice: captured, then replayed).
    void ExpectSamePicture(VelkoraOffscreenMap& map, const std::string& what)
    {
        // The reference picture is taken first, with the batches bypassed. On return the batches
        // are on and up to date, which lets a caller make one change and count the captures it
        // causes.
        LumenBatchCache::SetImmediate(true);
        const QImage immediate = map.Render();
        LumenBatchCache::SetImmediate(false);
        const QImage captured = map.Render();
        const QImage replayed = map.Render();
        // These figures belong to the replayed frame, the last one drawn. The check for more than
        // zero kinds keeps an empty frame from passing the zero counts below it.
        const LumenBatchCache::FrameStats& frame = LumenBatchCache::Of(&map.GL()).LastFrame();
        EXPECT_GT(frame.kinds, 0) << what;
        EXPECT_EQ(frame.builds, 0) << what << ": the second frame captures nothing";
        EXPECT_EQ(frame.tileBuilds, 0) << what << ": nor any tile";
        EXPECT_EQ(frame.immediate, 0) << what << ": every kind has batches";
        for (const QImage* batched : {&captured, &replayed}) {
            const ImageDiff diff = CompareImages(*batched, immediate);
            EXPECT_TRUE(ImagesMatch(diff)) << what << ": " << diff.differing << " of " << diff.total
                                           << " pixels differ, by up to " << diff.maxChannelDelta;
        }
    }

    void EveryViewAndSwitch(const std::wstring& folder, const std::string& name)
    {
        // Each combination gets a fresh map, so flags are only set and never need clearing. Four
        // combinations in five views make 20 comparisons per folder. A failed ASSERT leaves this
        // helper but not the test that called it.
        for (const Switches& sw : kSwitches) {
            VelkoraOffscreenMap map;
            ASSERT_TRUE(map.Create(kSize));
            ASSERT_TRUE(map.Load(folder, VelkoraFormatDetect)) << name;
            if (sw.peculiar)
                map.Doc().SetShapeFlagRDXElmDB(0x100000);
            if (sw.arrows)
                map.Doc().SetShapeFlagRDXElmDB(0x1000);
            for (int v = 0; v < 5; ++v) {
                map.GL().SetHomePosition(v);
                map.GL().Home();
                ExpectSamePicture(map, name + " " + kViews[v] + " " + sw.name);
            }
        }
    }
};

TEST_F(BatchedView, SamplesAgreeWithTheImmediatePictureInEveryViewAndSwitch)
{
    EveryViewAndSwitch(VELKORA_SAMPLES_DIR L"/town-1.10", "town-1.10");
    EveryViewAndSwitch(VELKORA_SAMPLES_DIR L"/town-1.00", "town-1.00");
}

TEST_F(BatchedView, GeneratedTownAgreesWithTheImmediatePicture)
{
    // The folder is deleted when dir goes out of scope, so dir has to outlive the loads. The fixed
    // seed keeps the input the same from run to run.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MapGenOptions options;
    options.out = dir.path().toStdString();
    options.scale = 1;
    options.seed = 7;
    std::string error;
    ASSERT_TRUE(GenerateTown(options, error)) << error;
    EveryViewAndSwitch(dir.path().toStdWString(), "generated");
}

TEST_F(BatchedView, ClientArraysDrawTheSamePicture)
{
    // Switched before the map exists, so no batch of this map is made with buffer objects.
    // TearDown turns them on again.
    BrushworkBatch::UseBufferObjects(false);
    VelkoraOffscreenMap map;
    ASSERT_TRUE(map.Create(kSize));
    ASSERT_TRUE(map.Load(VELKORA_SAMPLES_DIR L"/town-1.10", VelkoraFormat110));
    map.Doc().SetShapeFlagRDXElmDB(0x100000);
    ExpectSamePicture(map, "client arrays");
}

TEST_F(BatchedView, HiddenAndRecolouredKindsAndTheirCaptures)
{
    VelkoraOffscreenMap map;
    ASSERT_TRUE(map.Create(kSize));
    ASSERT_TRUE(map.Load(VELKORA_SAMPLES_DIR L"/town-1.10", VelkoraFormat110));
    map.Doc().SetShapeFlagRDXElmDB(0x100000);
    map.GL().SetHomePosition(4);
    map.GL().Home();
    LumenBatchCache& cache = LumenBatchCache::Of(&map.GL());
    // Makes the first captures, so that the counts below show only what later changes cause.
    map.Render();
    std::vector<ElementRDXDataBlock*> blocks = blocksOf(map.Doc());
    ASSERT_GT(blocks.size(), 3u);
    std::vector<ElementRDXDataBlock*> drawn;
    for (ElementRDXDataBlock* b : blocks)
        if (b->IsDrawFlag() && b->GetCount() > 0)
            drawn.push_back(b);
    // Three are needed: one kind to hide, one to recolour and at least one that must stay
    // untouched.
    ASSERT_GT(drawn.size(), 2u);

    // Nothing changed: nothing is captured.
    map.Render();
    EXPECT_EQ(cache.LastFrame().builds, 0);

    // A new colour for one kind captures that kind alone.
    ElementRDXDataBlock* recoloured = drawn[1];
    // A count of 1 for the frame does not tell which kind was captured. The count per block does:
    // one that stood at 1 must be 2 for the recoloured kind and still 1 for the others.
    std::vector<long long> before;
    for (ElementRDXDataBlock* b : drawn)
        before.push_back(cache.Builds(b));
    BrushworkColorData c;
    c.alpha = 255;
    c.red = 10;
    c.green = 200;
    c.blue = 30;
    recoloured->VkvAttribute().color = c;
    recoloured->SetDataColor(c);
    map.Render();
    EXPECT_EQ(cache.LastFrame().builds, 1);
    for (std::size_t i = 0; i < drawn.size(); ++i)
        EXPECT_EQ(cache.Builds(drawn[i]), before[i] + (drawn[i] == recoloured ? 1 : 0))
            << "kind " << drawn[i]->GetBlockDataId() << "/" << drawn[i]->GetBlockDataType();
    ExpectSamePicture(map, "after a colour change");

    // A hidden kind is left out; shown again it is captured again, the others are not.
    drawn[0]->SetDraw(false);
    ExpectSamePicture(map, "after hiding a kind");
    // The comparison above left the batches current, so the single capture counted next comes from
    // showing this kind again.
    drawn[0]->SetDraw(true);
    map.Render();
    EXPECT_EQ(cache.LastFrame().builds, 1);

    // The display switch reaches every kind.
    map.Doc().ClearShapeFlagRDXElmDB(0x100000);
    map.Render();
    EXPECT_EQ(cache.LastFrame().builds, cache.LastFrame().kinds);
    ExpectSamePicture(map, "after switching feature rendering off");
}

TEST_F(BatchedView, ZoomingInCapturesOnlyTheTilesWhoseDetailMoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MapGenOptions options;
    options.out = dir.path().toStdString();
    options.scale = 1;
    options.seed = 7;
    std::string error;
    ASSERT_TRUE(GenerateTown(options, error)) << error;
    VelkoraOffscreenMap map;
    ASSERT_TRUE(map.Create(kSize));
    ASSERT_TRUE(map.Load(dir.path().toStdWString(), VelkoraFormatDetect));
    map.GL().SetHomePosition(4);
    map.GL().Home();
    LumenBatchCache& cache = LumenBatchCache::Of(&map.GL());
    map.Render();
    const std::vector<ElementRDXDataBlock*> blocks = blocksOf(map.Doc());
    // Lists one row per block in the order of blocks, so row k and tile t mean the same tile
    // before and after a zoom step.
    auto levels = [&] {
        std::vector<std::vector<int>> all;
        for (ElementRDXDataBlock* b : blocks)
            all.push_back(cache.TileLevels(b));
        return all;
    };
    // Taken after the first frame; the final check against it shows that zooming recaptured tiles
    // and not whole kinds.
    const long long builds = cache.TotalBuilds();

    // Step by step close to the middle of the map: the tiles in view need finer detail, the
    // others are left as they were.
    int movedAtAll = 0;
    for (int step = 0; step < 12; ++step) {
        const std::vector<std::vector<int>> before = levels();
        map.GL().ZoomInOut(kSize.width() / 2, kSize.height() / 2, 0.5);
        map.Render();
        const std::vector<std::vector<int>> after = levels();
        int moved = 0, tiles = 0;
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            // The tile count must not change with zoom; the loop below also relies on equal sizes
            // to index both rows.
            ASSERT_EQ(before[k].size(), after[k].size());
            tiles += static_cast<int>(after[k].size());
            // Adds 1 for each tile whose level differs, however far it moved: levels 2, 2, 3
            // becoming 1, 2, 1 give 2, and the frame must then report two tile builds.
            for (std::size_t t = 0; t < after[k].size(); ++t)
                moved += before[k][t] != after[k][t];
        }
        EXPECT_EQ(cache.LastFrame().tileBuilds, moved) << "step " << step;
        EXPECT_EQ(cache.LastFrame().ahead, cache.LastFrame().detailBuilds)
            << "step " << step << ": on worker threads";
        // Some tiles must keep their level in each step. This also fails when there are no tiles
        // at all, since 0 is not less than 0.
        EXPECT_LT(moved, tiles) << "step " << step;
        movedAtAll += moved;
    }
    EXPECT_EQ(cache.TotalBuilds(), builds) << "no kind is captured whole";
    // A single step may move nothing, so this is checked over all twelve. Without it the test
    // would pass even if zooming never changed a level.
    EXPECT_GT(movedAtAll, 0);
    ExpectSamePicture(map, "zoomed in");
}

} // namespace
