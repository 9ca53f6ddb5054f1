// Point store: filling and normalizing, ray and box searches.

#include "BenchSupport.h"
#include "Nimbus.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

// Deterministic map-like cloud: 2 km x 1.5 km of plane coordinates, 40 m of height.
void MakeCloud(PointCloudPoints& cloud, int n)
{
    // Xorshift state: it must not be zero, or every following value would be zero too. It starts
    // anew in each call, so equal n gives equal clouds.
    uint64_t s = 0x9E3779B97F4A7C15ull;
    auto next = [&s]() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // Dropping 11 bits leaves 53, as many as a double holds exactly; divided by 2^53 they give
        // a value from 0 to just below 1.
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < n; ++i) {
        const double x = -35000.0 + 2000.0 * next();
        const double y = 12000.0 + 1500.0 * next();
        const double z = 20.0 + 40.0 * next();
        cloud.Add(PointWithRGB(x, y, z, 255, 255, 255));
    }
}

// Keeps one cloud, that of the last size asked for. A call with another n frees it, so a reference
// from an earlier call is then no longer valid.
const PointCloudPoints& Cloud(int n)
{
    static std::unique_ptr<PointCloudPoints> cloud;
    static int size = -1;
    if (size != n) {
        cloud = std::make_unique<PointCloudPoints>();
        MakeCloud(*cloud, n);
        size = n;
    }
    return *cloud;
}

// Generating the coordinates and freeing the cloud are timed along with the adding. n must be at
// least 1 for the GetPoint below.
void BM_AddPoints(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        PointCloudPoints cloud;
        MakeCloud(cloud, n);
        benchmark::DoNotOptimize(cloud.GetPoint(n - 1));
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_SetPointsNormalize(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const PointCloudPoints& cloud = Cloud(n);
    // Declared outside the loop, so iterations after the first fill an array that has been filled
    // before.
    NormalizedPointArray arr;
    for (auto _ : state) {
        arr.SetPoints(cloud, true);
        benchmark::DoNotOptimize(arr.GetPoint(0));
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["peak_rss_MiB"] = BenchPeakRssMiB();
}

// Rays from an eye above the map towards points spread over it.
void BM_FindRay(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    NormalizedPointArray arr;
    arr.SetPoints(Cloud(n), true);
    int k = 0, hits = 0;
    for (auto _ : state) {
        // 37 shares no factor with 100, so 100 iterations visit all 100 steps before the pattern
        // repeats. For k = 1, fx is -0.104 and fy is 0.066, and the ray starts at (-0.052, -0.267,
        // 0.8).
        const double fx = -0.4 + 0.8 * ((k * 37) % 100) / 100.0;
        const double fy = -0.3 + 0.6 * ((k * 61) % 100) / 100.0;
        const GPoint3d ray[2] = {GPoint3d(fx * 0.5, fy * 0.5 - 0.3, 0.8), GPoint3d(fx, fy, 0.0)};
        GPoint3d found;
        if (arr.Find(ray, found) >= 0)
            ++hits;
        ++k;
    }
    // Each search counts as n items, so the rate reads as points per second.
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(k);
}

void BM_FindXY(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    NormalizedPointArray arr;
    arr.SetPoints(Cloud(n), true);
    int k = 0, hits = 0;
    for (auto _ : state) {
        // The same stepping as in BM_FindRay: k = 1 gives (-0.117, 0.077).
        const GPoint3d p(-0.45 + 0.9 * ((k * 37) % 100) / 100.0, -0.35 + 0.7 * ((k * 61) % 100) / 100.0, 1.0);
        GPoint3d found;
        if (arr.FindXY(p, 1, found) >= 0)
            ++hits;
        ++k;
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(k);
}

} // namespace

BENCHMARK(BM_AddPoints)->Arg(1000000)->Unit(benchmark::kMillisecond);
// This case and the two searches use one size, so Cloud builds its million points once for all
// three.
BENCHMARK(BM_SetPointsNormalize)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRay)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindXY)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
