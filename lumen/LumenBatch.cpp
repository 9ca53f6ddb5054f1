#include "LumenBatch.h"

#include "Ortho.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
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

struct LumenBatchCache::Data
{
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
                    h[static_cast<std::size_t>(i) + 3] =
                        std::max(h[static_cast<std::size_t>(i) + 3], box[i + 3]);
                }
            }
        }
        bool used = false;
        long long builds = 0;
    };

    std::unordered_map<const void*, Entry> entries;
    FrameStats frame, last;
    long long totalBuilds = 0;

    double clip[16]; // projection x modelview, column-major
    double halfW = 1.0, halfH = 1.0;
    double rowScale = 1.0; // pixels per unit at w = 1
    GLenum glFront = GL_FILL, glBack = GL_FILL;
    // Height range of everything captured so far: where an uncaptured tile is assumed to lie.
    double sceneZ[2] = {-0.5, 0.5};
    bool haveScene = false;

    void Include(const BrushworkBatch& batch)
    {
        for (int t = 0; t < batch.GetGrid().Count(); ++t) {
            double box[6];
            if (!batch.TileBox(t, box))
                continue;
            if (!haveScene) {
                sceneZ[0] = box[2];
                sceneZ[1] = box[5];
                haveScene = true;
            }
            sceneZ[0] = std::min(sceneZ[0], box[2]);
            sceneZ[1] = std::max(sceneZ[1], box[5]);
        }
    }

    void Corner(const double box[6], int i, double out[4]) const
    {
        const double x = box[(i & 1) ? 3 : 0], y = box[(i & 2) ? 4 : 1], z = box[(i & 4) ? 5 : 2];
        for (int r = 0; r < 4; ++r)
            out[r] = clip[r] * x + clip[4 + r] * y + clip[8 + r] * z + clip[12 + r];
    }

    bool Visible(const double box[6]) const
    {
        int outside[6] = {0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 8; ++i) {
            double c[4];
            Corner(box, i, c);
            outside[0] += c[0] < -c[3];
            outside[1] += c[0] > c[3];
            outside[2] += c[1] < -c[3];
            outside[3] += c[1] > c[3];
            outside[4] += c[2] < -c[3];
            outside[5] += c[2] > c[3];
        }
        for (int k : outside)
            if (k == 8)
                return false;
        return true;
    }

    // The finest level (power of two of pixels per unit) anything in the box needs.
    int Level(const double box[6]) const
    {
        double w = 1e300;
        for (int i = 0; i < 8; ++i) {
            double c[4];
            Corner(box, i, c);
            w = std::min(w, c[3]);
        }
        if (w <= 1e-12)
            return kMaxLevel;
        const double ppu = rowScale / w;
        return std::clamp(static_cast<int>(std::ceil(std::log2(ppu))), kMinLevel, kMaxLevel);
    }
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

LumenBatchCache::LumenBatchCache() : m_data(std::make_unique<Data>()) {}
LumenBatchCache::~LumenBatchCache() = default;

void LumenBatchCache::BeginFrame()
{
    Data& d = *m_data;
    d.frame = FrameStats();
    for (auto& [key, e] : d.entries)
        e.used = false;
    double mv[16], pr[16];
    GLint vp[4] = {0, 0, 1, 1};
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += pr[k * 4 + r] * mv[c * 4 + k];
            d.clip[c * 4 + r] = s;
        }
    d.halfW = vp[2] / 2.0;
    d.halfH = vp[3] / 2.0;
    const double rx = std::sqrt(d.clip[0] * d.clip[0] + d.clip[4] * d.clip[4] + d.clip[8] * d.clip[8]);
    const double ry = std::sqrt(d.clip[1] * d.clip[1] + d.clip[5] * d.clip[5] + d.clip[9] * d.clip[9]);
    d.rowScale = std::max(rx * d.halfW, ry * d.halfH);
    GLint modes[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    d.glFront = static_cast<GLenum>(modes[0]);
    d.glBack = static_cast<GLenum>(modes[1]);
}

void LumenBatchCache::Draw(const void* key, std::uint64_t signature, Brushwork& draw,
                           const std::function<void(std::vector<void*>&)>& list,
                           const std::function<void(Brushwork&, void*)>& paintItem)
{
    Data& d = *m_data;
    ++d.frame.kinds;
    Data::Entry& e = d.entries[key];
    e.used = true;

    const BrushworkBatchState now = BrushworkBatchState::Of(draw, d.glFront, d.glBack);
    const bool fresh =
        !e.batch || e.signature != signature || !e.batch->EntryState().Matches(now, e.batch->StateRead());

    std::vector<void*> all;
    if (fresh)
        list(all);
    BrushworkBatch::Grid grid;
    grid.n = fresh ? gridSize(static_cast<int>(all.size())) : e.batch->GetGrid().n;
    const int tiles = grid.Count();
    std::vector<int> need(static_cast<std::size_t>(tiles), kMinLevel);
    std::vector<char> visible(static_cast<std::size_t>(tiles), 1);
    auto measure = [&](bool content) {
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
                const double cell[6] = {r[0], r[1], d.sceneZ[0], r[2], r[3], d.sceneZ[1]};
                std::copy(cell, cell + 6, box);
                if (content) { // empty tile
                    visible[static_cast<std::size_t>(t)] = 0;
                    continue;
                }
            }
            visible[static_cast<std::size_t>(t)] = d.Visible(box);
            need[static_cast<std::size_t>(t)] = d.Level(box);
        }
    };
    measure(!fresh);

    // The tiles whose level moved are captured again; the rest stay as they are.
    auto recapture = [&](const std::vector<int>& which) {
        FixedDetail fixed;
        for (int t : which)
            e.levels[static_cast<std::size_t>(t)] =
                std::min(need[static_cast<std::size_t>(t)] + 1, kMaxLevel);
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
        d.frame.tileBuilds += static_cast<int>(which.size());
        measure(true);
        d.Include(*e.batch);
    };
    // Tiles in view whose level moved: finer than a tile needs is only slower, coarser would show.
    auto moved = [&] {
        std::vector<int> which;
        for (std::size_t i = 0; i < e.levels.size(); ++i)
            if (visible[i] && (need[i] > e.levels[i] || e.levels[i] - need[i] > 3))
                which.push_back(static_cast<int>(i));
        return which;
    };

    bool captured = false;
    if (fresh) {
        captured = true;
        if (!e.batch)
            e.batch = std::make_unique<BrushworkBatch>();
        auto paintAll = [&](Brushwork& b) {
            for (void* item : all)
                paintItem(b, item);
        };
        if (g_detail && !d.haveScene) {
            // Where the map lies is known only once something is captured: the first kind's
            // bounds first.
            TileDetail coarse;
            coarse.grid = grid;
            coarse.scale.assign(static_cast<std::size_t>(tiles), std::ldexp(1.0, kMinLevel));
            e.batch->Probe(draw, d.glFront, d.glBack, grid, &coarse, paintAll);
            now.ApplyTo(draw, kContextState);
            measure(true);
        }
        TileDetail detail;
        detail.grid = grid;
        e.levels.assign(static_cast<std::size_t>(tiles), 0);
        if (g_detail) {
            detail.scale.resize(static_cast<std::size_t>(tiles));
            for (std::size_t i = 0; i < e.levels.size(); ++i) {
                e.levels[i] = std::min(need[i] + 1, kMaxLevel);
                detail.scale[i] = std::ldexp(1.0, e.levels[i]);
            }
        }
        std::vector<int> itemTiles;
        e.hull.clear();
        e.batch->CaptureItems(
            draw, d.glFront, d.glBack, grid, g_detail ? &detail : nullptr, static_cast<int>(all.size()),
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
        measure(true);
        d.Include(*e.batch);
        // Where the map lies and how tall it is are known now: tiles in view once more at the
        // detail their bounds ask for.
        if (g_detail && e.batch->IsExact()) {
            const std::vector<int> which = moved();
            if (!which.empty())
                recapture(which);
        }
        e.signature = signature;
        ++d.frame.builds;
        ++e.builds;
        ++d.totalBuilds;
    } else if (g_detail && e.batch->IsExact()) {
        const std::vector<int> which = moved();
        if (!which.empty()) {
            captured = true;
            ++d.frame.detailBuilds;
            recapture(which);
            const std::vector<int> more = moved();
            if (!more.empty())
                recapture(more);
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
    for (int t = 0; t < tiles; ++t) {
        double box[6];
        if (!e.batch->TileBox(t, box))
            continue;
        visible[static_cast<std::size_t>(t)] ? ++d.frame.tilesDrawn : ++d.frame.tilesCulled;
    }
    e.batch->Draw([&](int t) { return visible[static_cast<std::size_t>(t)] != 0; }, &d.frame.drawn, d.glFront,
                  d.glBack);
    e.batch->ExitState().ApplyTo(draw, e.batch->StateSet());
}

void LumenBatchCache::EndFrame()
{
    Data& d = *m_data;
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
