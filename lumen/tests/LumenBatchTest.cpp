// Kinds captured ahead on worker threads (LumenBatchCache::Prepare) against the same kinds drawn
// call by call: a kind that draws with the state the kind before it leaves, and a frame whose
// state is not the one the captures were made from; large kinds captured in parts against the
// same kinds captured whole.

#include <gtest/gtest.h>

#include <Brushwork.h>
#include <GPoint3d.h>

#include <QImage>

#include <cmath>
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

// Large kinds of scattered elements in no spatial order, for captures in parts:
//
//   lines   short segments, every third one 3 px wide (each element sets its width)
//   rings   24-point outlines about a centre, a point when they cover less than a pixel, so
//           that where an element starts depends on its level of detail
//   fills   small filled triangles
class ScatteredKinds : public LumenDrawEvent
{
public:
    struct Item
    {
        int kind;
        GPoint3d a, b, c;
        double r;
        BrushworkColorData color;
    };
    std::vector<std::vector<Item>> kinds;

    ScatteredKinds()
    {
        unsigned seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<double>((seed >> 8) & 0xFFFF) / 65535.0;
        };
        const int counts[3] = {900, 700, 500};
        for (int k = 0; k < 3; ++k) {
            kinds.emplace_back();
            for (int i = 0; i < counts[k]; ++i) {
                Item it;
                it.kind = k;
                it.a = GPoint3d(-0.45 + 0.9 * next(), -0.45 + 0.9 * next(), 0.0);
                it.b = GPoint3d(it.a.x + 0.04 * (next() - 0.5), it.a.y + 0.04 * (next() - 0.5), 0.0);
                it.c = GPoint3d(it.a.x + 0.03 * (next() - 0.5), it.a.y + 0.03 * (next() - 0.5), 0.0);
                it.r = k == 1 ? 0.0002 + 0.04 * next() * next() * next() : 0.0;
                it.color = rgb(static_cast<unsigned char>(40 + 200 * next()),
                               static_cast<unsigned char>(200 * next()), static_cast<unsigned char>(k * 100));
                kinds.back().push_back(it);
            }
        }
    }

    static void Paint(Brushwork& draw, const Item& it, int index)
    {
        draw.SetColor(it.color);
        if (it.kind == 0) {
            draw.SetLineWidth(index % 3 == 0 ? 3.0f : 1.0f);
            draw.DrawLine(it.a, it.b);
        } else if (it.kind == 1) {
            draw.SetLineWidth(1.0f);
            draw.SetPointSize(1.0f);
            if (2.0 * it.r * draw.PixelsPerUnit(it.a) < 1.0 && draw.PixelsPerUnit(it.a) > 0.0) {
                draw.DrawPoint(it.a);
                return;
            }
            GPoint3d ring[24];
            for (int i = 0; i < 24; ++i)
                ring[i] = GPoint3d(it.a.x + it.r * std::cos(i * 0.2617993877991494),
                                   it.a.y + it.r * std::sin(i * 0.2617993877991494), 0.0);
            draw.DrawPolyLine(ring, 24, true);
        } else {
            draw.SetPolygonMode(Brushwork::FaceBoth, Brushwork::ModeFill);
            draw.DrawTriangle(it.a, it.b, it.c);
        }
    }

    void OnDraw(Lumen* view) override
    {
        Brushwork draw(nullptr, view->FormRect());
        LumenBatchCache& cache = LumenBatchCache::Of(view);
        cache.BeginFrame();
        std::vector<LumenBatchCache::Kind> list;
        for (const std::vector<Item>& k : kinds) {
            LumenBatchCache::Kind entry;
            entry.key = &k;
            entry.signature = 1;
            entry.list = [&k](std::vector<void*>& items) {
                for (const Item& it : k)
                    items.push_back(const_cast<Item*>(&it));
            };
            entry.paintItem = [&k](Brushwork& d, void* item) {
                const Item* it = static_cast<const Item*>(item);
                Paint(d, *it, static_cast<int>(it - k.data()));
            };
            list.push_back(std::move(entry));
        }
        cache.Prepare(draw, list);
        for (const LumenBatchCache::Kind& k : list)
            cache.Draw(k.key, k.signature, draw, k.list, k.paintItem);
        cache.EndFrame();
    }
};

TEST_F(LumenBatch, KindsCapturedInPartsDrawExactlyWhatOneCaptureDraws)
{
    struct Result
    {
        QImage image;
        BrushworkBatchCounts drawn;
        std::vector<std::vector<int>> levels;
    };
    const struct
    {
        const char* name;
        int home;
        QSize size;
    } cases[] = {
        {"from above, small", 4, QSize(160, 120)},
        {"from above, large", 4, QSize(640, 480)},
        {"from the south", 2, QSize(320, 240)},
    };
    for (const auto& c : cases) {
        ScatteredKinds scene;
        auto render = [&](int splitSize) {
            LumenBatchCache::SetSplitSize(splitSize);
            Lumen view;
            view.AddDrawEvent(&scene);
            view.SetHomePosition(c.home);
            view.Home();
            Result r;
            r.image = view.RenderOffscreen(c.size);
            const LumenBatchCache& cache = LumenBatchCache::Of(&view);
            r.drawn = cache.LastFrame().drawn;
            EXPECT_EQ(cache.LastFrame().ahead, 3) << c.name;
            for (const std::vector<ScatteredKinds::Item>& k : scene.kinds)
                r.levels.push_back(cache.TileLevels(&k));
            LumenBatchCache::Release(&view, false);
            LumenBatchCache::SetSplitSize(0);
            return r;
        };
        const Result whole = render(1000000);
        const Result parts = render(40);
        ASSERT_FALSE(whole.image.isNull()) << c.name;
        EXPECT_EQ(parts.drawn.segments, whole.drawn.segments) << c.name;
        EXPECT_EQ(parts.drawn.points, whole.drawn.points) << c.name;
        EXPECT_EQ(parts.drawn.triangles, whole.drawn.triangles) << c.name;
        EXPECT_EQ(parts.drawn.calls, whole.drawn.calls) << c.name;
        EXPECT_EQ(parts.levels, whole.levels) << c.name;
        EXPECT_GT(whole.drawn.points, 0) << c.name << ": some rings are points";
        const ImageDiff diff = CompareImages(parts.image, whole.image);
        EXPECT_EQ(diff.differing, 0) << c.name << ": " << diff.differing << " of " << diff.total
                                     << " pixels differ, by up to " << diff.maxChannelDelta;
    }
}

} // namespace
