// Kinds captured ahead on worker threads (LumenBatchCache::Prepare) against the same kinds drawn
// call by call: a kind that draws with the state the kind before it leaves, and a frame whose
// state is not the one the captures were made from.

#include <gtest/gtest.h>

#include <Brushwork.h>
#include <GPoint3d.h>

#include <QImage>

#include <functional>
#include <vector>

#include "ImageCompare.h"
#include "Lumen.h"
#include "LumenBatch.h"
#include "TestApp.h"

namespace {

BrushworkColorData rgb(unsigned char r, unsigned char g, unsigned char b)
{
    BrushworkColorData c;
    c.alpha = 255;
    c.red = r;
    c.green = g;
    c.blue = b;
    return c;
}

// Kinds of points on the ground, a row each, given by a letter:
//
//   y = +0.2   o o o o o o o o   S "sized": sets point size 7 and red, then draws
//   y = +0.1   o o o o o o o o   P "passes": sets again the point size it meets, green
//   y =  0.0   o o o o o o o o   P
//   y = -0.1   o o o o o o o o   F "follows": blue, in whatever point size it meets
//
// so that a kind after "sized" is right only when captured from the state the kinds before
// it leave.
struct Kind
{
    char code;
    double y;
    BrushworkColorData color;
    std::vector<GPoint3d> points;
};

class PointKinds : public LumenDrawEvent
{
public:
    std::vector<Kind> kinds;
    float entrySize = 1.0f; // point size of the context before the kinds
    bool batched = true;
    float sizeAfterPrepare = 0.0f; // non-zero: the context's point size changes after Prepare

    explicit PointKinds(const char* codes)
    {
        double y = 0.2;
        for (const char* c = codes; *c; ++c, y -= 0.1) {
            const BrushworkColorData color =
                *c == 'S' ? rgb(220, 0, 0) : (*c == 'P' ? rgb(0, 160, 0) : rgb(0, 0, 220));
            kinds.push_back({*c, y, color, {}});
            for (int i = 0; i < 40; ++i)
                kinds.back().points.emplace_back(-0.4 + 0.02 * i, y, 0.0);
        }
    }

    static void Paint(const Kind& k, Brushwork& draw, const GPoint3d& p)
    {
        if (k.code == 'S')
            draw.SetPointSize(7.0f);
        else if (k.code == 'P')
            draw.SetPointSize(draw.GetPointSize());
        draw.SetColor(k.color);
        draw.DrawPoint(p);
    }

    void OnDraw(Lumen* view) override
    {
        Brushwork draw(nullptr, view->FormRect());
        draw.SetPointSize(entrySize);
        if (!batched) {
            for (const Kind& k : kinds)
                for (const GPoint3d& p : k.points)
                    Paint(k, draw, p);
            return;
        }
        LumenBatchCache& cache = LumenBatchCache::Of(view);
        cache.BeginFrame();
        std::vector<LumenBatchCache::Kind> list;
        for (const Kind& k : kinds) {
            LumenBatchCache::Kind entry;
            entry.key = &k;
            entry.signature = 1;
            entry.list = [&k](std::vector<void*>& items) {
                for (const GPoint3d& p : k.points)
                    items.push_back(const_cast<GPoint3d*>(&p));
            };
            entry.paintItem = [&k](Brushwork& d, void* item) {
                Paint(k, d, *static_cast<const GPoint3d*>(item));
            };
            list.push_back(std::move(entry));
        }
        cache.Prepare(draw, list);
        if (sizeAfterPrepare > 0.0f)
            draw.SetPointSize(sizeAfterPrepare);
        for (const LumenBatchCache::Kind& k : list)
            cache.Draw(k.key, k.signature, draw, k.list, k.paintItem);
        cache.EndFrame();
    }
};

class LumenBatch : public ::testing::Test
{
protected:
    void SetUp() override { TestApp(); }
    void TearDown() override { LumenBatchCache::SetImmediate(false); }
};

const QSize kSize(160, 120);

TEST_F(LumenBatch, KindsCapturedAheadDrawWhatTheyDrawCallByCall)
{
    const struct
    {
        const char* name;
        const char* kinds;      // in drawing order (letters above)
        float sizeAfterPrepare; // 0: the state stays
        int ahead;              // kinds the draws take from Prepare
    } cases[] = {
        {"follows the size the kind before leaves", "SF", 0.0f, 2},
        {"follows the entry size", "FS", 0.0f, 2},
        {"state changed after Prepare", "FS", 3.0f, 1},
        {"kinds that pass the size on", "SPPPPF", 0.0f, 6},
    };
    for (const auto& c : cases) {
        Lumen view;
        PointKinds scene(c.kinds);
        scene.sizeAfterPrepare = c.sizeAfterPrepare;
        view.AddDrawEvent(&scene);
        view.SetHomePosition(4);
        view.Home();

        scene.batched = false;
        scene.entrySize = c.sizeAfterPrepare > 0.0f ? c.sizeAfterPrepare : 1.0f;
        const QImage immediate = view.RenderOffscreen(kSize);
        ASSERT_TRUE(view.HasGLContext()) << "no offscreen OpenGL context";
        scene.batched = true;
        scene.entrySize = 1.0f;
        const QImage batched = view.RenderOffscreen(kSize);
        const LumenBatchCache::FrameStats& frame = LumenBatchCache::Of(&view).LastFrame();
        EXPECT_EQ(frame.builds, static_cast<int>(scene.kinds.size())) << c.name;
        EXPECT_EQ(frame.ahead, c.ahead) << c.name;
        EXPECT_EQ(frame.immediate, 0) << c.name;

        int drawn = 0;
        for (int y = 0; y < immediate.height(); ++y)
            for (int x = 0; x < immediate.width(); ++x)
                drawn += qBlue(immediate.pixel(x, y)) == 220 && qRed(immediate.pixel(x, y)) == 0;
        EXPECT_GE(drawn, 40) << c.name << ": the blue points show";
        const ImageDiff diff = CompareImages(batched, immediate);
        EXPECT_TRUE(ImagesMatch(diff)) << c.name << ": " << diff.differing << " of " << diff.total
                                       << " pixels differ, by up to " << diff.maxChannelDelta;
        LumenBatchCache::Release(&view, false);
    }
}

} // namespace
