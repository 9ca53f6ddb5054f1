// Reads the map folder named by VELKORA_CHECK_MAP on all cores, then builds its reference graph
// and checks it: the check after a read should cost no more than the read.
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include "VelkoraQuery.h"
#include "VelkoraRoad.h"

namespace {

std::filesystem::path MapFolder()
{
    const char* env = std::getenv("VELKORA_CHECK_MAP");
    return env ? std::filesystem::path(env) : std::filesystem::path();
}

// One read of the folder, kept for the graph and check benchmarks.
const VelkoraReadResult& Read()
{
    static const std::unique_ptr<VelkoraReadResult> read =
        std::make_unique<VelkoraReadResult>(VelkoraReadFolder(MapFolder()));
    return *read;
}

bool Usable(benchmark::State& state)
{
    if (MapFolder().empty() || Read().listing != VelkoraOk) {
        state.SkipWithError("set VELKORA_CHECK_MAP to a map folder");
        return false;
    }
    return true;
}

void BM_Read(benchmark::State& state)
{
    if (!Usable(state))
        return;
    long long records = 0;
    for (auto _ : state) {
        auto read = std::make_unique<VelkoraReadResult>(VelkoraReadFolder(MapFolder()));
        state.PauseTiming();
        records = read->RecordCount();
        read.reset(); // freeing the tables is not part of reading
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(records);
}

// Arg 1: with the index of referrers, as the viewer keeps it; 0: references only, as the check needs.
void BM_Graph(benchmark::State& state)
{
    if (!Usable(state))
        return;
    size_t bytes = 0;
    for (auto _ : state) {
        VelkoraRefGraph graph(VelkoraQueryMapOf(Read(), MapFolder()), 0, state.range(0) != 0);
        bytes = graph.MemoryBytes();
        state.PauseTiming();
        {
            VelkoraRefGraph gone(std::move(graph));
        }
        state.ResumeTiming();
    }
    state.counters["graph_MiB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["records"] = static_cast<double>(Read().RecordCount());
}

// The whole check after a read: the references and the checker.
void BM_Check(benchmark::State& state)
{
    if (!Usable(state))
        return;
    size_t problems = 0;
    for (auto _ : state) {
        const VelkoraRefGraph graph(VelkoraQueryMapOf(Read(), MapFolder()), 0, false);
        const VelkoraCheckResult result = VelkoraCheckMap(graph);
        problems = result.Problems.size();
        state.PauseTiming();
        benchmark::DoNotOptimize(result.Errors);
        state.ResumeTiming();
    }
    state.counters["problems"] = static_cast<double>(problems);
}

} // namespace

BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Graph)
    ->ArgName("referrers")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

BENCHMARK_MAIN();
