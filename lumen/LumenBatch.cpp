#include "LumenBatch.h"

#include "Ortho.h"

#include <GL/gl.h>

#include <algorithm>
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

} // namespace

struct LumenBatchCache::Data
{
    struct Entry
    {
        std::uint64_t signature = 0;
        std::unique_ptr<BrushworkBatch> batch;
        std::vector<int> levels;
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

void LumenBatchCache::Draw(const void* key, std::uint64_t signature, int items, Brushwork& draw,
                           const std::function<void(Brushwork&)>& paint)
{
    Data& d = *m_data;
    ++d.frame.kinds;
    Data::Entry& e = d.entries[key];
    e.used = true;

    const BrushworkBatchState now = BrushworkBatchState::Of(draw, d.glFront, d.glBack);
    const bool fresh =
        !e.batch || e.signature != signature || !e.batch->EntryState().Matches(now, e.batch->StateRead());

    BrushworkBatch::Grid grid;
    grid.n = (!fresh && e.batch) ? e.batch->GetGrid().n : gridSize(items);
    const int tiles = grid.Count();
    std::vector<int> need(static_cast<std::size_t>(tiles), kMinLevel);
    std::vector<char> visible(static_cast<std::size_t>(tiles), 1);
    auto measure = [&](bool content) {
        for (int t = 0; t < tiles; ++t) {
            double box[6];
            if (!content || !e.batch || !e.batch->TileBox(t, box)) {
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

    bool rebuild = fresh;
    bool forDetail = false;
    if (!fresh && g_detail && e.batch->IsExact()) {
        for (int t = 0; t < tiles && !rebuild; ++t) {
            const std::size_t i = static_cast<std::size_t>(t);
            if (!visible[i] || i >= e.levels.size())
                continue;
            // Finer than a tile needs is only slower; coarser would show.
            if (need[i] > e.levels[i] || e.levels[i] - need[i] > 3)
                rebuild = forDetail = true;
        }
    }
    if (!e.batch)
        e.batch = std::make_unique<BrushworkBatch>();
    const bool captured = rebuild;
    if (rebuild && fresh && g_detail && !d.haveScene) {
        // Where the map lies is known only once something is captured: the first kind's
        // bounds first.
        TileDetail coarse;
        coarse.grid = grid;
        coarse.scale.assign(static_cast<std::size_t>(tiles), std::ldexp(1.0, kMinLevel));
        e.batch->Probe(draw, d.glFront, d.glBack, grid, &coarse, paint);
        now.ApplyTo(draw, kContextState);
        measure(true);
    }
    for (int pass = 0; rebuild && pass < 2; ++pass) {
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
        if (pass > 0)
            now.ApplyTo(draw, kContextState);
        e.batch->Capture(draw, d.glFront, d.glBack, grid, g_detail ? &detail : nullptr, paint);
        measure(true);
        d.Include(*e.batch);
        // Taller than the map seemed: once more at the detail its own bounds ask for.
        rebuild = false;
        for (std::size_t i = 0; i < e.levels.size() && g_detail && e.batch->IsExact(); ++i)
            if (visible[i] && need[i] > e.levels[i])
                rebuild = true;
    }
    if (fresh || forDetail) {
        e.signature = signature;
        if (forDetail) {
            ++d.frame.detailBuilds;
        } else {
            ++d.frame.builds;
            ++e.builds;
            ++d.totalBuilds;
        }
    }

    if (!e.batch->IsExact()) {
        // Drawn as it is; the state it leaves is the context's own.
        ++d.frame.immediate;
        if (captured)
            now.ApplyTo(draw, kContextState);
        paint(draw);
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

std::size_t LumenBatchCache::Bytes() const
{
    std::size_t n = 0;
    for (const auto& [key, e] : m_data->entries)
        if (e.batch)
            n += e.batch->Bytes();
    return n;
}
