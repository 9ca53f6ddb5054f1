#include "LumenBatch.h"

#include "Ortho.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

int g_immediate = -1; // -1: not yet read from the environment
bool g_detail = true;

std::map<const Lumen*, std::unique_ptr<LumenBatchCache>>& caches()
{
    static std::map<const Lumen*, std::unique_ptr<LumenBatchCache>> map;
    return map;
}

// Tiles: a grid over the drawing plane fine enough that a tile holds a few dozen elements; tiles in view
// next to each other still draw in one call.
int gridSize(int items)
{
    const int n = static_cast<int>(std::lround(std::sqrt(std::max(items, 0) / 30.0)));
    return std::clamp(n, 1, 32);
}

constexpr int kMinLevel = -40;
constexpr unsigned kContextState =
    Brushwork::StateColor | Brushwork::StatePointSize | Brushwork::StateLineWidth | Brushwork::StateFaceModes;
constexpr int kMaxLevel = 60;

// Pixels per unit by the tile a point lies in.
class TileDetail : public BrushworkDetail
{
public:
    BrushworkBatch::Grid grid;
    std::vector<double> scale;
    double PixelsPerUnit(const GPoint3d& p) const override
    {
        return scale.empty() ? 0.0 : scale[static_cast<std::size_t>(grid.TileOf(p.x, p.y))];
    }
};

// One scale for everything a tile holds.
class FixedDetail : public BrushworkDetail
{
public:
    double scale = 0.0;
    double PixelsPerUnit(const GPoint3d&) const override { return scale; }
};

} // namespace

namespace {

// What a frame knows of the view: read by the captures, on worker threads too.
struct FrameView
{
    double clip[16]; // projection x modelview, column-major
    double halfW = 1.0, halfH = 1.0;
    double rowScale = 1.0; // pixels per unit at w = 1
    // Height range of everything captured so far: where an uncaptured tile is assumed to lie.
    double sceneZ[2] = {-0.5, 0.5};
    bool haveScene = false;

    void Include(const BrushworkBatch& batch)
    {
        for (int t = 0; t < batch.GetGrid().Count(); ++t) {
            double box[6];
            if (batch.TileBox(t, box))
                IncludeHeights(box[2], box[5]);
        }
    }
    // The height range of other.
    void Include(const FrameView& other)
    {
        if (other.haveScene)
            IncludeHeights(other.sceneZ[0], other.sceneZ[1]);
    }
    void IncludeHeights(double z0, double z1)
    {
        if (!haveScene) {
            sceneZ[0] = z0;
            sceneZ[1] = z1;
            haveScene = true;
        }
        sceneZ[0] = std::min(sceneZ[0], z0);
        sceneZ[1] = std::max(sceneZ[1], z1);
    }

    void Corner(const double box[6], int i, double out[4]) const
    {
        const double x = box[(i & 1) ? 3 : 0], y = box[(i & 2) ? 4 : 1], z = box[(i & 4) ? 5 : 2];
        for (int r = 0; r < 4; ++r)
            out[r] = clip[r] * x + clip[4 + r] * y + clip[8 + r] * z + clip[12 + r];
    }

    // Whether the box is in view and the level it needs, from its corners once.
    void Classify(const double box[6], bool& visible, int& level) const
    {
        int outside[6] = {0, 0, 0, 0, 0, 0};
        double w = 1e300;
        for (int i = 0; i < 8; ++i) {
            double c[4];
            Corner(box, i, c);
            outside[0] += c[0] < -c[3];
            outside[1] += c[0] > c[3];
            outside[2] += c[1] < -c[3];
            outside[3] += c[1] > c[3];
            outside[4] += c[2] < -c[3];
            outside[5] += c[2] > c[3];
            w = std::min(w, c[3]);
        }
        visible = true;
        for (int k : outside)
            if (k == 8)
                visible = false;
        level = w <= 1e-12
                    ? kMaxLevel
                    : std::clamp(static_cast<int>(std::ceil(std::log2(rowScale / w))), kMinLevel, kMaxLevel);
    }
};

struct Entry
{
    std::uint64_t signature = 0;
    std::unique_ptr<BrushworkBatch> batch;
    std::vector<int> levels;
    // The elements sorted by tile: those of tile t are sorted[tileStart[t]..tileStart[t+1]).
    std::vector<void*> sorted;
    std::vector<int> tileStart;
    // What each tile covered at any level it was captured at (x0, y0, z0, x1, y1, z1; an
    // empty tile has x0 > x1): only growing, so that the levels it asks for settle.
    std::vector<std::array<double, 6>> hull;

    void Grow()
    {
        const int n = batch->GetGrid().Count();
        hull.resize(static_cast<std::size_t>(n), {1, 0, 0, -1, 0, 0});
        for (int t = 0; t < n; ++t) {
            double box[6];
            if (!batch->TileBox(t, box))
                continue;
            std::array<double, 6>& h = hull[static_cast<std::size_t>(t)];
            if (h[0] > h[3]) {
                std::copy(box, box + 6, h.begin());
                continue;
            }
            for (int i = 0; i < 3; ++i) {
                h[static_cast<std::size_t>(i)] = std::min(h[static_cast<std::size_t>(i)], box[i]);
                h[static_cast<std::size_t>(i) + 3] = std::max(h[static_cast<std::size_t>(i) + 3], box[i + 3]);
            }
        }
    }
    bool used = false;
    long long builds = 0;
};

// The levels the tiles of a kind need and whether they are in view: by what they hold once
// captured (content), else by their cells at the scene's height.
struct TileNeeds
{
    std::vector<int> need;
    std::vector<char> visible;

    void Measure(Entry& e, const FrameView& v, const BrushworkBatch::Grid& grid, bool content)
    {
        const int tiles = grid.Count();
        need.assign(static_cast<std::size_t>(tiles), kMinLevel);
        visible.assign(static_cast<std::size_t>(tiles), 1);
        if (content)
            e.Grow();
        for (int t = 0; t < tiles; ++t) {
            double box[6];
            const std::array<double, 6>* h = content && static_cast<std::size_t>(t) < e.hull.size()
                                                 ? &e.hull[static_cast<std::size_t>(t)]
                                                 : nullptr;
            if (h && (*h)[0] <= (*h)[3])
                std::copy(h->begin(), h->end(), box);
            if (!h || (*h)[0] > (*h)[3]) {
                double r[4];
                grid.TileRect(t, r);
                const double cell[6] = {r[0], r[1], v.sceneZ[0], r[2], r[3], v.sceneZ[1]};
                std::copy(cell, cell + 6, box);
                if (content) { // empty tile
                    visible[static_cast<std::size_t>(t)] = 0;
                    continue;
                }
            }
            bool in = true;
            v.Classify(box, in, need[static_cast<std::size_t>(t)]);
            visible[static_cast<std::size_t>(t)] = in;
        }
    }

    // Tiles in view whose level moved: finer than a tile needs is only slower, coarser would show.
    std::vector<int> Moved(const Entry& e) const
    {
        std::vector<int> which;
        for (std::size_t i = 0; i < e.levels.size() && i < need.size(); ++i)
            if (visible[i] && (need[i] > e.levels[i] || e.levels[i] - need[i] > 3))
                which.push_back(static_cast<int>(i));
        return which;
    }
};

using PaintItem = std::function<void(Brushwork&, void*)>;

// Captures the tiles anew at the levels they need; the rest stay as they are. Returns the
// number of tiles captured.
int recaptureTiles(Entry& e, const FrameView& v, TileNeeds& needs, Brushwork& draw,
                   const BrushworkBatchState& now, const std::vector<int>& which, const PaintItem& paintItem)
{
    FixedDetail fixed;
    for (int t : which)
        e.levels[static_cast<std::size_t>(t)] =
            std::min(needs.need[static_cast<std::size_t>(t)] + 1, kMaxLevel);
    e.batch->RecaptureTiles(
        draw, which,
        [&](int t) -> const BrushworkDetail* {
            fixed.scale = std::ldexp(1.0, e.levels[static_cast<std::size_t>(t)]);
            return &fixed;
        },
        [&](Brushwork& b, int t) {
            for (int i = e.tileStart[static_cast<std::size_t>(t)];
                 i < e.tileStart[static_cast<std::size_t>(t) + 1]; ++i)
                paintItem(b, e.sorted[static_cast<std::size_t>(i)]);
        });
    now.ApplyTo(draw, kContextState);
    needs.Measure(e, v, e.batch->GetGrid(), true);
    return static_cast<int>(which.size());
}

// The tiles in view whose level moved, captured again (twice at most: the first pass may
// show what the tiles hold at their new level). Returns the number of tiles captured.
int followDetail(Entry& e, const FrameView& v, TileNeeds& needs, Brushwork& draw,
                 const BrushworkBatchState& now, const PaintItem& paintItem)
{
    int tiles = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<int> which = needs.Moved(e);
        if (which.empty())
            break;
        tiles += recaptureTiles(e, v, needs, draw, now, which, paintItem);
    }
    return tiles;
}

// A kind captured whole: all its elements, sorted into tiles by where they draw, at the level
// each tile needs. Returns the number of tiles captured again for the level of detail.
int captureKind(Entry& e, const FrameView& v, Brushwork& draw, const BrushworkBatchState& now, GLenum glFront,
                GLenum glBack, std::vector<void*>& all, const PaintItem& paintItem, TileNeeds& needs)
{
    BrushworkBatch::Grid grid;
    grid.n = gridSize(static_cast<int>(all.size()));
    const int tiles = grid.Count();
    needs.Measure(e, v, grid, false);
    auto paintAll = [&](Brushwork& b) {
        for (void* item : all)
            paintItem(b, item);
    };
    if (g_detail && !v.haveScene) {
        // Where the map lies is known only once something is captured: the kind's bounds first.
        TileDetail coarse;
        coarse.grid = grid;
        coarse.scale.assign(static_cast<std::size_t>(tiles), std::ldexp(1.0, kMinLevel));
        e.batch->Probe(draw, glFront, glBack, grid, &coarse, paintAll);
        now.ApplyTo(draw, kContextState);
        needs.Measure(e, v, grid, true);
    }
    TileDetail detail;
    detail.grid = grid;
    e.levels.assign(static_cast<std::size_t>(tiles), 0);
    if (g_detail) {
        detail.scale.resize(static_cast<std::size_t>(tiles));
        for (std::size_t i = 0; i < e.levels.size(); ++i) {
            e.levels[i] = std::min(needs.need[i] + 1, kMaxLevel);
            detail.scale[i] = std::ldexp(1.0, e.levels[i]);
        }
    }
    std::vector<int> itemTiles;
    e.hull.clear();
    e.batch->CaptureItems(
        draw, glFront, glBack, grid, g_detail ? &detail : nullptr, static_cast<int>(all.size()),
        [&](Brushwork& b, int i) { paintItem(b, all[static_cast<std::size_t>(i)]); }, &itemTiles);
    // Sorted into tiles once: by the tile of what an element drew first (nothing: the first).
    e.tileStart.assign(static_cast<std::size_t>(tiles) + 1, 0);
    for (int& t : itemTiles) {
        t = std::max(t, 0);
        ++e.tileStart[static_cast<std::size_t>(t) + 1];
    }
    for (int t = 0; t < tiles; ++t)
        e.tileStart[static_cast<std::size_t>(t) + 1] += e.tileStart[static_cast<std::size_t>(t)];
    if (e.batch->IsExact()) {
        e.sorted.assign(all.size(), nullptr);
        std::vector<int> fill(e.tileStart.begin(), e.tileStart.end() - 1);
        for (std::size_t i = 0; i < all.size(); ++i)
            e.sorted[static_cast<std::size_t>(fill[static_cast<std::size_t>(itemTiles[i])]++)] = all[i];
    } else {
        e.sorted = all; // drawn as it is, in its own order
    }
    std::vector<void*>().swap(all);
    now.ApplyTo(draw, kContextState);
    needs.Measure(e, v, grid, true);
    // Where the kind lies and how tall it is are known now: tiles in view once more at the
    // detail their bounds ask for.
    if (!g_detail || !e.batch->IsExact())
        return 0;
    const std::vector<int> which = needs.Moved(e);
    return which.empty() ? 0 : recaptureTiles(e, v, needs, draw, now, which, paintItem);
}

// Runs job(i) for i in 0..count-1 on up to as many threads as the machine has cores.
void parallelFor(int count, const std::function<void(int)>& job)
{
    const int threads =
        std::min<int>(count, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    if (threads <= 1) {
        for (int i = 0; i < count; ++i)
            job(i);
        return;
    }
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < count; i = next++)
            job(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (...) {
            break; // no more threads: the others do the rest
        }
    }
    work();
    for (std::thread& t : pool)
        t.join();
}

// Threads that run tasks pushed to them, tasks pushing more; the thread that waits gets the
// events the tasks post.
class Workers
{
public:
    explicit Workers(int threads)
    {
        for (int t = 0; t < threads; ++t) {
            try {
                m_pool.emplace_back([this] { Work(); });
            } catch (...) {
                break; // no more threads: the others do the rest
            }
        }
    }
    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_pool)
            t.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // first: before the tasks waiting.
    void Push(std::function<void()> task, bool first = false)
    {
        if (m_pool.empty()) {
            task(); // no threads: at once
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (first)
                m_tasks.push_front(std::move(task));
            else
                m_tasks.push_back(std::move(task));
            ++m_open;
        }
        m_wake.notify_one();
    }
    void Post(int event)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(event);
        }
        m_ended.notify_all();
    }
    // Until every task pushed has ended: onEvent(e) for each event posted, on this thread.
    void Wait(const std::function<void(int)>& onEvent)
    {
        for (;;) {
            std::vector<int> now;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ended.wait(lock, [&] { return !m_events.empty() || m_open == 0; });
                now.swap(m_events);
                if (now.empty())
                    return;
            }
            for (int e : now)
                onEvent(e);
        }
    }

private:
    void Work()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stop || !m_tasks.empty(); });
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
            bool last = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                last = --m_open == 0;
            }
            if (last)
                m_ended.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_ended;
    std::deque<std::function<void()>> m_tasks;
    std::vector<int> m_events;
    int m_open = 0;
    bool m_stop = false;
    std::vector<std::thread> m_pool;
};

int workerCount() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// Kinds of at least g_splitItems elements are captured in parts, a part about that many; a
// probe takes at most probeChunk() of them.
constexpr int kSplitItems = 16384;
int g_splitItems = kSplitItems;
int probeChunk() { return std::max(1, std::min(8192, g_splitItems / 2)); }

// Of each part of the context's state (Brushwork::StateBit), over the elements of a capture
// drawn one by one: the first that read it before setting it, the first and the last that set
// it and what the last left. Joined over the parts of a split capture this is what one capture
// of all elements in their order reads, sets and leaves.
struct StateUse
{
    static constexpr unsigned kBits[5] = {Brushwork::StateColor, Brushwork::StatePointSize,
                                          Brushwork::StateLineWidth, Brushwork::StateFaceModes,
                                          Brushwork::StateGLPolygon};
    long long firstRead[5], firstSet[5], lastSet[5];
    BrushworkBatchState last[5];

    StateUse()
    {
        for (int k = 0; k < 5; ++k) {
            firstRead[k] = firstSet[k] = std::numeric_limits<long long>::max();
            lastSet[k] = -1;
        }
    }
    // After element i (indices rising), drawn with its state use reset before it.
    void After(long long i, const Brushwork& draw, const BrushworkBatch& batch)
    {
        const unsigned read = draw.StateRead(), set = draw.StateSet();
        if (!(read | set))
            return;
        for (int k = 0; k < 5; ++k) {
            if (read & kBits[k])
                firstRead[k] = std::min(firstRead[k], i);
            if (set & kBits[k]) {
                firstSet[k] = std::min(firstSet[k], i);
                lastSet[k] = i;
                last[k] = batch.RecordingState(draw);
            }
        }
    }
    void Join(const StateUse& o)
    {
        for (int k = 0; k < 5; ++k) {
            firstRead[k] = std::min(firstRead[k], o.firstRead[k]);
            firstSet[k] = std::min(firstSet[k], o.firstSet[k]);
            if (o.lastSet[k] > lastSet[k]) {
                lastSet[k] = o.lastSet[k];
                last[k] = o.last[k];
            }
        }
    }
    void Result(const BrushworkBatchState& entry, BrushworkBatchState& exit, unsigned& read,
                unsigned& set) const
    {
        exit = entry;
        read = set = 0;
        for (int k = 0; k < 5; ++k) {
            if (firstRead[k] != std::numeric_limits<long long>::max() && firstRead[k] <= firstSet[k])
                read |= kBits[k];
            if (lastSet[k] < 0)
                continue;
            set |= kBits[k];
            const BrushworkBatchState& v = last[k];
            switch (k) {
            case 0:
                exit.color = v.color;
                break;
            case 1:
                exit.pointSize = v.pointSize;
                break;
            case 2:
                exit.lineWidth = v.lineWidth;
                break;
            case 3:
                exit.front = v.front;
                exit.back = v.back;
                break;
            default:
                exit.glFront = v.glFront;
                exit.glBack = v.glBack;
                break;
            }
        }
    }
};

// A large kind captured as captureKind does, on several threads: the tiles in groups of about
// equal work by where the probe found the elements, each group capturing the elements of its
// tiles in their order (elements whose first vertex falls elsewhere are left to the group of
// that tile), then the tiles whose level moved; joined into one batch. Every tile holds what
// one capture of all elements would put there.
class SplitCapture
{
public:
    SplitCapture(const FrameView& view, const PaintItem& paint, const BrushworkBatchState& from,
                 const QRect& rect, std::vector<void*>& all, const std::vector<int>& probeTiles)
        : m_view(view), m_paint(paint), m_from(from), m_rect(rect), m_all(all)
    {
        const int count = static_cast<int>(all.size());
        m_grid.n = gridSize(count);
        const int tiles = m_grid.Count();
        m_needs.Measure(m_entry, view, m_grid, false);
        m_detail.grid = m_grid;
        m_entry.levels.assign(static_cast<std::size_t>(tiles), 0);
        m_detail.scale.resize(static_cast<std::size_t>(tiles));
        for (std::size_t i = 0; i < m_entry.levels.size(); ++i) {
            m_entry.levels[i] = std::min(m_needs.need[i] + 1, kMaxLevel);
            m_detail.scale[i] = std::ldexp(1.0, m_entry.levels[i]);
        }
        // Groups of whole tiles in their order, of about equal numbers of elements.
        std::vector<int> perTile(static_cast<std::size_t>(tiles), 0);
        for (int t : probeTiles)
            ++perTile[static_cast<std::size_t>(std::clamp(t, 0, tiles - 1))];
        const int groups = std::clamp(count / g_splitItems, 1, std::min(tiles, 2 * workerCount()));
        m_owner.assign(static_cast<std::size_t>(tiles), 0);
        long long seen = 0;
        for (int t = 0; t < tiles; ++t) {
            const int g =
                static_cast<int>(std::min<long long>(groups - 1, seen * groups / std::max(count, 1)));
            m_owner[static_cast<std::size_t>(t)] = g;
            seen += perTile[static_cast<std::size_t>(t)];
        }
        m_groups.resize(static_cast<std::size_t>(groups));
        for (Group& g : m_groups)
            g.owned.assign(static_cast<std::size_t>(tiles), 0);
        for (int t = 0; t < tiles; ++t)
            m_groups[static_cast<std::size_t>(m_owner[static_cast<std::size_t>(t)])]
                .owned[static_cast<std::size_t>(t)] = 1;
        for (int i = 0; i < count; ++i) {
            const int t = std::clamp(probeTiles[static_cast<std::size_t>(i)], 0, tiles - 1);
            m_groups[static_cast<std::size_t>(m_owner[static_cast<std::size_t>(t)])].items.push_back(i);
        }
        m_tileOf.assign(static_cast<std::size_t>(count), 0);
        m_open = groups;
    }

    int Groups() const { return static_cast<int>(m_groups.size()); }

    // Runs the capture on workers; done() runs on the worker that ends it (ok: it succeeded).
    void Start(Workers& workers, std::function<void(bool ok)> done)
    {
        m_done = std::move(done);
        m_workers = &workers;
        for (std::size_t g = 0; g < m_groups.size(); ++g)
            workers.Push([this, g] { Step(g, &SplitCapture::Capture); });
    }

    Entry& Result() { return m_entry; }
    TileNeeds& Needs() { return m_needs; }
    int TileBuilds() const { return m_tileBuilds; }

private:
    struct Group
    {
        std::vector<char> owned;
        std::vector<int> items; // elements by the probe's tiles, in their order
        std::unique_ptr<BrushworkBatch> part;
        StateUse use;
        std::vector<int> fix;                    // owned tiles that elements of other groups fall into
        std::vector<int> moved;                  // owned tiles captured again at the level they need
        std::vector<std::array<double, 6>> hull; // what each of those held before
        int tileBuilds = 0;
    };

    void Step(std::size_t g, void (SplitCapture::*stage)(Group&))
    {
        try {
            if (!m_failed)
                (this->*stage)(m_groups[g]);
        } catch (...) {
            m_failed = true;
        }
        if (--m_open != 0)
            return;
        if (stage == &SplitCapture::Capture && !m_failed) {
            try {
                Sort();
            } catch (...) {
                m_failed = true;
            }
            if (!m_failed) {
                m_open = static_cast<int>(m_groups.size());
                for (std::size_t h = 0; h < m_groups.size(); ++h)
                    m_workers->Push([this, h] { Step(h, &SplitCapture::Follow); }, true);
                return;
            }
        }
        bool ok = !m_failed;
        if (ok) {
            try {
                Join();
            } catch (...) {
                ok = false;
            }
        }
        m_done(ok);
    }

    Brushwork& Local(std::unique_ptr<Brushwork>& holder)
    {
        holder = std::make_unique<Brushwork>(nullptr, m_rect);
        m_from.ApplyTo(*holder, kContextState);
        return *holder;
    }

    // The elements the probe put into the group's tiles, at the level of their tiles.
    void Capture(Group& g)
    {
        std::unique_ptr<Brushwork> holder;
        Brushwork& local = Local(holder);
        g.part = std::make_unique<BrushworkBatch>();
        BrushworkBatch& part = *g.part;
        part.SetDeferred(true);
        part.SetOwnedTiles(&g.owned);
        std::vector<int> tiles;
        part.CaptureItems(
            local, m_from.glFront, m_from.glBack, m_grid, g_detail ? &m_detail : nullptr,
            static_cast<int>(g.items.size()),
            [&](Brushwork& b, int j) {
                const int i = g.items[static_cast<std::size_t>(j)];
                part.SetKeyTag(i);
                b.ResetStateUse();
                m_paint(b, m_all[static_cast<std::size_t>(i)]);
                g.use.After(i, b, part);
            },
            &tiles);
        part.SetOwnedTiles(nullptr);
        // An element that drew nothing goes to the first tile, as in one capture.
        for (std::size_t j = 0; j < g.items.size(); ++j)
            m_tileOf[static_cast<std::size_t>(g.items[j])] = std::max(tiles[j], 0);
    }

    // Every element sorted into its tile; the tiles elements of other groups fall into.
    void Sort()
    {
        const int tiles = m_grid.Count();
        Entry& e = m_entry;
        e.tileStart.assign(static_cast<std::size_t>(tiles) + 1, 0);
        for (int t : m_tileOf)
            ++e.tileStart[static_cast<std::size_t>(t) + 1];
        for (int t = 0; t < tiles; ++t)
            e.tileStart[static_cast<std::size_t>(t) + 1] += e.tileStart[static_cast<std::size_t>(t)];
        m_sorted.assign(m_all.size(), 0);
        std::vector<int> fill(e.tileStart.begin(), e.tileStart.end() - 1);
        for (std::size_t i = 0; i < m_all.size(); ++i)
            m_sorted[static_cast<std::size_t>(fill[static_cast<std::size_t>(m_tileOf[i])]++)] =
                static_cast<int>(i);
        std::vector<char> fix(static_cast<std::size_t>(tiles), 0);
        for (std::size_t g = 0; g < m_groups.size(); ++g)
            for (int i : m_groups[g].items)
                if (m_owner[static_cast<std::size_t>(m_tileOf[static_cast<std::size_t>(i)])] !=
                    static_cast<int>(g))
                    fix[static_cast<std::size_t>(m_tileOf[static_cast<std::size_t>(i)])] = 1;
        for (int t = 0; t < tiles; ++t)
            if (fix[static_cast<std::size_t>(t)])
                m_groups[static_cast<std::size_t>(m_owner[static_cast<std::size_t>(t)])].fix.push_back(t);
    }

    void PaintTile(BrushworkBatch& part, Brushwork& b, int t, long long base)
    {
        const int begin = m_entry.tileStart[static_cast<std::size_t>(t)];
        for (int k = begin; k < m_entry.tileStart[static_cast<std::size_t>(t) + 1]; ++k) {
            const int i = m_sorted[static_cast<std::size_t>(k)];
            part.SetKeyTag(base < 0 ? i : base + (k - begin));
            m_paint(b, m_all[static_cast<std::size_t>(i)]);
        }
    }

    // Tiles that got elements of other groups captured again with all of theirs; then the
    // tiles in view whose level moved, as captureKind does after its capture.
    void Follow(Group& g)
    {
        std::unique_ptr<Brushwork> holder;
        Brushwork& local = Local(holder);
        BrushworkBatch& part = *g.part;
        const bool exact = part.IsExact();
        if (!g.fix.empty() && exact) {
            part.RecaptureTiles(
                local, g.fix, [&](int) -> const BrushworkDetail* { return g_detail ? &m_detail : nullptr; },
                [&](Brushwork& b, int t) { PaintTile(part, b, t, -1); });
            m_from.ApplyTo(local, kContextState);
        }
        if (!g_detail || !exact)
            return;
        const long long count = static_cast<long long>(m_all.size());
        std::vector<int> moved;
        for (int t = 0; t < m_grid.Count(); ++t) {
            const std::size_t i = static_cast<std::size_t>(t);
            double box[6];
            if (!g.owned[i] || !part.TileBox(t, box))
                continue;
            bool in = true;
            int need = kMinLevel;
            m_view.Classify(box, in, need);
            if (in && (need > m_entry.levels[i] || m_entry.levels[i] - need > 3)) {
                m_entry.levels[i] = std::min(need + 1, kMaxLevel);
                moved.push_back(t);
            }
        }
        if (moved.empty())
            return;
        // What the tiles covered before joins their hull.
        for (int t : moved) {
            double box[6];
            part.TileBox(t, box);
            std::copy(box, box + 6, g.hull.emplace_back().begin());
        }
        FixedDetail fixed;
        part.RecaptureTiles(
            local, moved,
            [&](int t) -> const BrushworkDetail* {
                fixed.scale = std::ldexp(1.0, m_entry.levels[static_cast<std::size_t>(t)]);
                return &fixed;
            },
            [&](Brushwork& b, int t) { PaintTile(part, b, t, (1ll << 40) + t * (count + 1)); });
        g.moved = std::move(moved);
        g.tileBuilds = static_cast<int>(g.moved.size());
    }

    void Join()
    {
        Entry& e = m_entry;
        std::vector<std::unique_ptr<BrushworkBatch>> parts;
        StateUse use;
        for (Group& g : m_groups) {
            parts.push_back(std::move(g.part));
            use.Join(g.use);
            m_tileBuilds += g.tileBuilds;
        }
        BrushworkBatchState exit;
        unsigned read = 0, set = 0;
        use.Result(m_from, exit, read, set);
        e.batch = std::make_unique<BrushworkBatch>();
        e.batch->SetDeferred(true);
        e.batch->Join(parts, m_owner, m_from, exit, read, set);
        if (e.batch->IsExact()) {
            e.sorted.resize(m_all.size());
            for (std::size_t k = 0; k < m_sorted.size(); ++k)
                e.sorted[k] = m_all[static_cast<std::size_t>(m_sorted[k])];
        } else {
            e.sorted = m_all; // drawn as it is, in its own order
        }
        // The hull of the tiles: what they held before their level moved, and now.
        e.hull.clear();
        e.Grow();
        for (const Group& g : m_groups)
            for (std::size_t k = 0; k < g.moved.size(); ++k) {
                std::array<double, 6>& h = e.hull[static_cast<std::size_t>(g.moved[k])];
                const std::array<double, 6>& b = g.hull[k];
                if (h[0] > h[3]) {
                    h = b;
                    continue;
                }
                for (std::size_t i = 0; i < 3; ++i) {
                    h[i] = std::min(h[i], b[i]);
                    h[i + 3] = std::max(h[i + 3], b[i + 3]);
                }
            }
        m_needs.Measure(e, m_view, m_grid, true);
        e.batch->SetDeferred(false);
    }

    const FrameView& m_view;
    const PaintItem& m_paint;
    BrushworkBatchState m_from;
    QRect m_rect;
    std::vector<void*>& m_all;
    BrushworkBatch::Grid m_grid;
    TileDetail m_detail;
    Entry m_entry;
    TileNeeds m_needs;
    std::vector<int> m_owner;
    std::vector<Group> m_groups;
    std::vector<int> m_tileOf; // of each element, the tile it drew into first
    std::vector<int> m_sorted; // the elements by tile
    std::atomic<int> m_open{0};
    std::atomic<bool> m_failed{false};
    int m_tileBuilds = 0;
    Workers* m_workers = nullptr;
    std::function<void(bool)> m_done;
};

} // namespace

struct LumenBatchCache::Data
{
    std::unordered_map<const void*, Entry> entries;
    FrameStats frame, last;
    long long totalBuilds = 0;
    FrameView view;
    GLenum glFront = GL_FILL, glBack = GL_FILL;

    // Made ahead of the frame's draws on worker threads (Prepare): captures of new or changed
    // kinds, taken by Draw when the state it meets is the one they were made from.
    struct Ahead
    {
        Entry entry;
        int tileBuilds = 0;
        TileNeeds needs;
    };
    std::unordered_map<const void*, Ahead> ahead;
    // Frees what the draws did not take; needs the context current.
    void ReleaseAhead()
    {
        for (auto& [key, a] : ahead)
            if (a.entry.batch)
                a.entry.batch->Release(true);
        ahead.clear();
    }
    // Kinds whose level of detail Prepare followed in this frame: tiles captured.
    std::unordered_map<const void*, int> followed;
    // What Prepare measured of the kinds it did not capture whole, for their draws.
    std::unordered_map<const void*, TileNeeds> measured;
};

LumenBatchCache& LumenBatchCache::Of(Lumen* view)
{
    std::unique_ptr<LumenBatchCache>& c = caches()[view];
    if (!c)
        c = std::make_unique<LumenBatchCache>();
    return *c;
}

void LumenBatchCache::Release(Lumen* view, bool contextCurrent)
{
    auto it = caches().find(view);
    if (it == caches().end())
        return;
    for (auto& [key, e] : it->second->m_data->entries)
        if (e.batch)
            e.batch->Release(contextCurrent);
    caches().erase(it);
}

bool LumenBatchCache::Immediate()
{
    if (g_immediate < 0) {
        const char* env = std::getenv("VELKORA_IMMEDIATE");
        g_immediate = env && std::strcmp(env, "1") == 0 ? 1 : 0;
    }
    return g_immediate == 1;
}

void LumenBatchCache::SetImmediate(bool on) { g_immediate = on ? 1 : 0; }
void LumenBatchCache::SetDetail(bool on) { g_detail = on; }
void LumenBatchCache::SetSplitSize(int items) { g_splitItems = items > 0 ? items : kSplitItems; }

LumenBatchCache::LumenBatchCache() : m_data(std::make_unique<Data>()) {}
LumenBatchCache::~LumenBatchCache() = default;

void LumenBatchCache::BeginFrame()
{
    Data& d = *m_data;
    d.frame = FrameStats();
    d.ReleaseAhead();
    d.followed.clear();
    d.measured.clear();
    for (auto& [key, e] : d.entries)
        e.used = false;
    double mv[16], pr[16];
    GLint vp[4] = {0, 0, 1, 1};
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    FrameView& v = d.view;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += pr[k * 4 + r] * mv[c * 4 + k];
            v.clip[c * 4 + r] = s;
        }
    v.halfW = vp[2] / 2.0;
    v.halfH = vp[3] / 2.0;
    const double rx = std::sqrt(v.clip[0] * v.clip[0] + v.clip[4] * v.clip[4] + v.clip[8] * v.clip[8]);
    const double ry = std::sqrt(v.clip[1] * v.clip[1] + v.clip[5] * v.clip[5] + v.clip[9] * v.clip[9]);
    v.rowScale = std::max(rx * v.halfW, ry * v.halfH);
    GLint modes[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    d.glFront = static_cast<GLenum>(modes[0]);
    d.glBack = static_cast<GLenum>(modes[1]);
}

namespace {

// The state of the context and of OpenGL's polygon mode from kind to kind, as the draws of a
// frame leave it.
class StateChain
{
public:
    StateChain(const Brushwork& draw, GLenum glFront, GLenum glBack)
        : m_sim(nullptr, draw.GetRect()), m_front(glFront), m_back(glBack)
    {
        BrushworkBatchState::Of(draw, glFront, glBack).ApplyTo(m_sim, kContextState);
    }
    BrushworkBatchState Now() const { return BrushworkBatchState::Of(m_sim, m_front, m_back); }
    // After a kind drawn from batch (one drawn call by call leaves what it leaves: assumed
    // unchanged). With passThrough, a part the kind read and left as it was is taken to stay as
    // it is now, as it would had the kind been captured from now.
    void After(const BrushworkBatch& batch, bool passThrough = false)
    {
        if (batch.IsExact())
            After(batch.EntryState(), batch.ExitState(), batch.StateRead(), batch.StateSet(), passThrough);
    }
    // After a kind that, drawn from entry, read and set the parts read and set and left exit.
    void After(const BrushworkBatchState& entry, const BrushworkBatchState& exit, unsigned read, unsigned set,
               bool passThrough)
    {
        unsigned bits = set;
        if (passThrough)
            for (unsigned bit : {Brushwork::StateColor, Brushwork::StatePointSize, Brushwork::StateLineWidth,
                                 Brushwork::StateFaceModes, Brushwork::StateGLPolygon})
                if ((bits & bit) && (read & bit) && exit.Matches(entry, bit))
                    bits &= ~bit;
        exit.ApplyTo(m_sim, bits);
        if (bits & Brushwork::StateGLPolygon) {
            m_front = exit.glFront;
            m_back = exit.glBack;
        }
    }

private:
    Brushwork m_sim;
    GLenum m_front, m_back;
};

} // namespace

void LumenBatchCache::Prepare(const Brushwork& draw, const std::vector<Kind>& kinds)
{
    Data& d = *m_data;
    struct Job
    {
        const Kind* kind = nullptr;
        Entry* entry = nullptr; // detail to follow; null: captured whole
        std::vector<void*> items;
        TileNeeds needs;
        BrushworkBatchState from; // the state the kind is captured from
        Data::Ahead ahead;
        std::vector<int> probeTiles; // of each element, the tile its probe drew into (empty: none)
        bool run = true;
        bool ok = false;
    };
    // Job of each kind (-1: none), the kinds in drawing order.
    std::vector<int> jobOf(kinds.size(), -1);
    std::vector<Job> jobs;
    {
        StateChain chain(draw, d.glFront, d.glBack);
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const Kind& k = kinds[i];
            const BrushworkBatchState now = chain.Now();
            auto it = d.entries.find(k.key);
            Entry* e = it == d.entries.end() ? nullptr : &it->second;
            const bool fresh = !e || !e->batch || e->signature != k.signature ||
                               !e->batch->EntryState().Matches(now, e->batch->StateRead());
            if (!fresh)
                chain.After(*e->batch);
            Job job;
            job.kind = &k;
            job.from = now;
            if (!fresh) {
                if (!g_detail || !e->batch->IsExact())
                    continue;
                job.needs.Measure(*e, d.view, e->batch->GetGrid(), true);
                if (job.needs.Moved(*e).empty()) {
                    d.measured[k.key] = std::move(job.needs);
                    continue;
                }
                job.entry = e;
            }
            jobOf[i] = static_cast<int>(jobs.size());
            jobs.push_back(std::move(job));
        }
    }
    if (jobs.empty())
        return;
    const bool firstFrame = g_detail && !d.view.haveScene;
    auto listJob = [&](Job& job) {
        try {
            job.kind->list(job.items);
        } catch (...) {
            job.items.clear();
            job.run = false; // left to the draws
        }
    };
    // The elements of the kinds to capture whole, listed on all cores too (on the first frame
    // with their probes).
    if (!firstFrame)
        parallelFor(static_cast<int>(jobs.size()), [&](int i) {
            if (!jobs[static_cast<std::size_t>(i)].entry)
                listJob(jobs[static_cast<std::size_t>(i)]);
        });
    // What stays of the tiles to capture again comes back from the buffer objects here, where
    // the context is current.
    for (Job& job : jobs)
        if (job.entry)
            job.entry->batch->PrepareRecapture();
    // The largest first, so that the threads end together.
    auto weight = [&](const Job& j) { return j.entry ? j.entry->sorted.size() : j.items.size(); };
    const QRect rect = draw.GetRect();
    Workers workers(workerCount());
    if (firstFrame) {
        // Where the map lies is known only once something is captured: the bounds of the
        // kinds first, as the draws capture them from the scene's height; a large kind in
        // parts, which also tell where its elements lie (for a capture in parts).
        struct Chunk
        {
            std::size_t job;
            int begin, end;
            bool probed = false;
            FrameView heights; // of what the probe found
            StateUse use;
        };
        auto probeOne = [&](Chunk& c) {
            Job& job = jobs[c.job];
            try {
                BrushworkBatch::Grid grid;
                grid.n = gridSize(static_cast<int>(job.items.size()));
                TileDetail coarse;
                coarse.grid = grid;
                coarse.scale.assign(static_cast<std::size_t>(grid.Count()), std::ldexp(1.0, kMinLevel));
                Brushwork local(nullptr, rect);
                job.from.ApplyTo(local, kContextState);
                auto probe = std::make_unique<BrushworkBatch>();
                probe->SetDeferred(true);
                std::vector<int> tiles;
                probe->ProbeItems(
                    local, job.from.glFront, job.from.glBack, grid, &coarse, c.end - c.begin,
                    [&](Brushwork& b, int i) {
                        b.ResetStateUse();
                        job.kind->paintItem(b, job.items[static_cast<std::size_t>(c.begin + i)]);
                        c.use.After(c.begin + i, b, *probe);
                    },
                    &tiles);
                if (!job.probeTiles.empty())
                    std::copy(tiles.begin(), tiles.end(), job.probeTiles.begin() + c.begin);
                // Only the heights stay: the probe's tiles are freed at once.
                c.heights.Include(*probe);
                c.probed = true;
            } catch (...) {
                // Without its bounds the kind is left to the draws.
            }
        };
        // Each kind listed, then probed in parts as soon as it is.
        std::vector<std::vector<Chunk>> chunksOf(jobs.size());
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            if (jobs[i].entry)
                continue;
            workers.Push([&, i] {
                Job& job = jobs[i];
                listJob(job);
                if (!job.run)
                    return;
                const int count = static_cast<int>(job.items.size());
                if (count >= g_splitItems)
                    job.probeTiles.assign(static_cast<std::size_t>(count), -1);
                const int step = count >= g_splitItems ? probeChunk() : std::max(count, 1);
                std::vector<Chunk>& chunks = chunksOf[i];
                for (int begin = 0; begin < std::max(count, 1); begin += step)
                    chunks.push_back(
                        Chunk{i, begin, std::min(count, begin + step), false, FrameView(), StateUse()});
                for (std::size_t k = 1; k < chunks.size(); ++k)
                    workers.Push([&, i, k] { probeOne(chunksOf[i][k]); }, true);
                probeOne(chunks.front());
            });
        }
        workers.Wait([](int) {});
        std::vector<Chunk> chunks;
        for (std::vector<Chunk>& of : chunksOf)
            for (Chunk& c : of)
                chunks.push_back(std::move(c));
        std::vector<StateUse> uses(jobs.size());
        std::vector<char> probed(jobs.size(), 1);
        for (const Chunk& c : chunks) {
            if (c.probed) {
                d.view.Include(c.heights);
                uses[c.job].Join(c.use);
            } else {
                jobs[c.job].probeTiles.clear(); // captured whole
                probed[c.job] = 0;
            }
        }
        // What the probes read and left tells the state each kind meets, as the draws will.
        StateChain chain(draw, d.glFront, d.glBack);
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            Job* job = jobOf[i] >= 0 ? &jobs[static_cast<std::size_t>(jobOf[i])] : nullptr;
            if (job && !job->entry) {
                const std::size_t j = static_cast<std::size_t>(jobOf[i]);
                if (!probed[j])
                    continue;
                BrushworkBatchState exit;
                unsigned read = 0, set = 0;
                uses[j].Result(job->from, exit, read, set);
                const BrushworkBatchState probedFrom = job->from;
                job->from = chain.Now();
                chain.After(probedFrom, exit, read, set, true);
                continue;
            }
            auto it = d.entries.find(kinds[i].key);
            if (it != d.entries.end() && it->second.batch)
                chain.After(*it->second.batch);
        }
    }
    const FrameView view = d.view;
    auto runJob = [&](Job& job) {
        job.ok = false;
        try {
            Brushwork local(nullptr, rect);
            job.from.ApplyTo(local, kContextState);
            if (job.entry) {
                job.entry->batch->SetDeferred(true);
                job.ahead.tileBuilds =
                    followDetail(*job.entry, view, job.needs, local, job.from, job.kind->paintItem);
                job.entry->batch->SetDeferred(false);
            } else {
                // The elements are listed again when a kind is captured once more.
                std::vector<void*> items = job.items;
                Entry& e = job.ahead.entry;
                e = Entry();
                e.batch = std::make_unique<BrushworkBatch>();
                e.batch->SetDeferred(true);
                job.ahead.tileBuilds =
                    captureKind(e, view, local, job.from, job.from.glFront, job.from.glBack, items,
                                job.kind->paintItem, job.ahead.needs);
                e.batch->SetDeferred(false);
                e.signature = job.kind->signature;
            }
            job.ok = true;
        } catch (...) {
            // Left to the frame's own draw (out of memory, say).
            if (job.entry)
                job.entry->batch->SetDeferred(false);
        }
    };
    // A kind captured from another state than the kinds before it leave is captured again from
    // that one, a few rounds at most; what is still off is left to the draws.
    for (int round = 0; round < 3; ++round) {
        std::vector<int> order;
        for (std::size_t i = 0; i < jobs.size(); ++i)
            if (jobs[i].run)
                order.push_back(static_cast<int>(i));
        if (order.empty())
            break;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return weight(jobs[static_cast<std::size_t>(a)]) > weight(jobs[static_cast<std::size_t>(b)]);
        });
        // Large kinds in parts first, then the others largest first; what the workers have
        // captured goes to the GPU meanwhile.
        std::vector<std::unique_ptr<SplitCapture>> splits(jobs.size());
        for (int i : order) {
            Job& job = jobs[static_cast<std::size_t>(i)];
            if (job.entry || job.probeTiles.size() != job.items.size() || job.items.empty())
                continue;
            try {
                splits[static_cast<std::size_t>(i)] = std::make_unique<SplitCapture>(
                    view, job.kind->paintItem, job.from, rect, job.items, job.probeTiles);
            } catch (...) {
                continue; // captured whole
            }
            SplitCapture* split = splits[static_cast<std::size_t>(i)].get();
            job.ok = false;
            split->Start(workers, [&workers, &job, split, i](bool ok) {
                if (ok) {
                    Entry& e = job.ahead.entry;
                    e = std::move(split->Result());
                    e.signature = job.kind->signature;
                    job.ahead.needs = std::move(split->Needs());
                    job.ahead.tileBuilds = split->TileBuilds();
                }
                job.ok = ok;
                workers.Post(2 * i);
            });
        }
        for (int i : order)
            if (!splits[static_cast<std::size_t>(i)])
                workers.Push([&, i] {
                    runJob(jobs[static_cast<std::size_t>(i)]);
                    workers.Post(2 * i);
                });
        // Event 2i: job i has captured; 2i + 1: a worker has filled its buffer object.
        workers.Wait([&](int event) {
            Job& job = jobs[static_cast<std::size_t>(event / 2)];
            if (!job.ok)
                return;
            BrushworkBatch* batch = job.entry ? job.entry->batch.get() : job.ahead.entry.batch.get();
            if (!batch || !batch->IsExact())
                return;
            if (event % 2) {
                batch->EndUpload();
            } else if (void* to = batch->MapUpload()) {
                workers.Push(
                    [&workers, batch, to, event] {
                        batch->FillUpload(to);
                        workers.Post(event + 1);
                    },
                    true);
            } else {
                batch->Upload();
            }
        });
        splits.clear();
        for (Job& job : jobs)
            job.run = false;
        StateChain chain(draw, d.glFront, d.glBack);
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const BrushworkBatchState now = chain.Now();
            Job* job = jobOf[i] >= 0 ? &jobs[static_cast<std::size_t>(jobOf[i])] : nullptr;
            if (job && !job->entry) {
                if (!job->ok)
                    continue;
                const BrushworkBatch& b = *job->ahead.entry.batch;
                if (round < 2 && b.IsExact() && !b.EntryState().Matches(now, b.StateRead())) {
                    job->from = now;
                    job->run = true;
                }
                chain.After(b, true);
                if (job->run)
                    job->ahead.entry.batch->Release(true); // captured again
                continue;
            }
            auto it = d.entries.find(kinds[i].key);
            if (it != d.entries.end() && it->second.batch)
                chain.After(*it->second.batch);
        }
    }
    for (Job& job : jobs) {
        if (job.entry && !job.ok) {
            // Captured in part: the kind is captured whole by its draw.
            job.entry->batch->Release(true);
            d.entries.erase(job.kind->key);
        } else if (job.entry) {
            job.entry->batch->Upload();
            d.followed[job.kind->key] = job.ahead.tileBuilds;
            d.measured[job.kind->key] = std::move(job.needs);
        } else if (job.ok) {
            d.ahead[job.kind->key] = std::move(job.ahead);
        }
    }
}

void LumenBatchCache::Draw(const void* key, std::uint64_t signature, Brushwork& draw,
                           const std::function<void(std::vector<void*>&)>& list,
                           const std::function<void(Brushwork&, void*)>& paintItem)
{
    Data& d = *m_data;
    ++d.frame.kinds;
    Entry& e = d.entries[key];
    e.used = true;

    const BrushworkBatchState now = BrushworkBatchState::Of(draw, d.glFront, d.glBack);
    const bool fresh =
        !e.batch || e.signature != signature || !e.batch->EntryState().Matches(now, e.batch->StateRead());

    bool captured = false;
    TileNeeds needs;
    bool measured = false;
    if (fresh) {
        captured = true;
        measured = true;
        auto ahead = d.ahead.find(key);
        if (ahead != d.ahead.end() && ahead->second.entry.signature == signature &&
            ahead->second.entry.batch->IsExact() &&
            ahead->second.entry.batch->EntryState().Matches(now, ahead->second.entry.batch->StateRead())) {
            // Captured ahead from the state met here.
            if (e.batch)
                e.batch->Release(true);
            const long long builds = e.builds;
            e = std::move(ahead->second.entry);
            e.used = true;
            e.builds = builds;
            e.batch->Upload();
            d.frame.tileBuilds += ahead->second.tileBuilds;
            needs = std::move(ahead->second.needs);
            ++d.frame.ahead;
            d.ahead.erase(ahead);
        } else {
            std::vector<void*> all;
            list(all);
            if (!e.batch)
                e.batch = std::make_unique<BrushworkBatch>();
            d.frame.tileBuilds +=
                captureKind(e, d.view, draw, now, d.glFront, d.glBack, all, paintItem, needs);
        }
        d.view.Include(*e.batch);
        e.signature = signature;
        ++d.frame.builds;
        ++e.builds;
        ++d.totalBuilds;
    } else {
        bool followed = false;
        if (auto m = d.measured.find(key); m != d.measured.end()) {
            needs = std::move(m->second);
            measured = true;
            d.measured.erase(m);
        }
        if (auto f = d.followed.find(key); f != d.followed.end()) {
            // Prepare followed its level of detail.
            ++d.frame.detailBuilds;
            ++d.frame.ahead;
            d.frame.tileBuilds += f->second;
            d.view.Include(*e.batch);
            d.followed.erase(f);
            followed = true;
        }
        if (!followed && g_detail && e.batch->IsExact()) {
            if (!measured)
                needs.Measure(e, d.view, e.batch->GetGrid(), true);
            measured = true;
            if (!needs.Moved(e).empty()) {
                captured = true;
                ++d.frame.detailBuilds;
                d.frame.tileBuilds += followDetail(e, d.view, needs, draw, now, paintItem);
                d.view.Include(*e.batch);
            }
        }
    }

    if (!e.batch->IsExact()) {
        // Drawn as it is; the state it leaves is the context's own.
        ++d.frame.immediate;
        if (captured)
            now.ApplyTo(draw, kContextState);
        for (void* item : e.sorted)
            paintItem(draw, item);
        GLint modes[2] = {GL_FILL, GL_FILL};
        glGetIntegerv(GL_POLYGON_MODE, modes);
        d.glFront = static_cast<GLenum>(modes[0]);
        d.glBack = static_cast<GLenum>(modes[1]);
        return;
    }
    if (!measured || needs.visible.size() != static_cast<std::size_t>(e.batch->GetGrid().Count()))
        needs.Measure(e, d.view, e.batch->GetGrid(), true);
    for (int t = 0; t < e.batch->GetGrid().Count(); ++t) {
        double box[6];
        if (!e.batch->TileBox(t, box))
            continue;
        needs.visible[static_cast<std::size_t>(t)] ? ++d.frame.tilesDrawn : ++d.frame.tilesCulled;
    }
    e.batch->Draw([&](int t) { return needs.visible[static_cast<std::size_t>(t)] != 0; }, &d.frame.drawn,
                  d.glFront, d.glBack);
    e.batch->ExitState().ApplyTo(draw, e.batch->StateSet());
}

void LumenBatchCache::EndFrame()
{
    Data& d = *m_data;
    d.ReleaseAhead();
    d.followed.clear();
    d.measured.clear();
    for (auto it = d.entries.begin(); it != d.entries.end();) {
        if (!it->second.used) {
            if (it->second.batch)
                it->second.batch->Release(true);
            it = d.entries.erase(it);
        } else {
            ++it;
        }
    }
    d.last = d.frame;
}

const LumenBatchCache::FrameStats& LumenBatchCache::LastFrame() const { return m_data->last; }

long long LumenBatchCache::Builds(const void* key) const
{
    auto it = m_data->entries.find(key);
    return it == m_data->entries.end() ? 0 : it->second.builds;
}

long long LumenBatchCache::TotalBuilds() const { return m_data->totalBuilds; }

std::vector<int> LumenBatchCache::TileLevels(const void* key) const
{
    auto it = m_data->entries.find(key);
    if (it == m_data->entries.end() || !it->second.batch || !it->second.batch->IsExact())
        return {};
    return it->second.levels;
}

std::size_t LumenBatchCache::Bytes() const
{
    std::size_t n = 0;
    for (const auto& [key, e] : m_data->entries)
        if (e.batch)
            n += e.batch->Bytes();
    return n;
}
