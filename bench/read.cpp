// Reads every table of the map folder named by VELKORA_READ_MAP (a 1.10 folder):
// one table after the other on one thread, and the whole folder on all cores.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "VelkoraRoad.h"

namespace {

std::wstring MapFolder()
{
    const char* env = std::getenv("VELKORA_READ_MAP");
    return env ? VelkoraDecodeText(env) : std::wstring();
}

struct Totals
{
    long long bytes = 0, records = 0;
};

Totals Measure(const VelkoraFileRead& r, const std::vector<std::unique_ptr<VelkoraFileData>>& tables)
{
    Totals t;
    for (int i = 0; i < r.GetCount(); ++i) {
        std::error_code ec;
        t.bytes += static_cast<long long>(std::filesystem::file_size(r.GetFilePath(i), ec));
        t.records += tables[static_cast<size_t>(i)]->Count();
    }
    return t;
}

void Report(benchmark::State& state, const Totals& t)
{
    state.SetBytesProcessed(state.iterations() * t.bytes);
    state.SetItemsProcessed(state.iterations() * t.records);
    state.counters["bytes"] = static_cast<double>(t.bytes);
    state.counters["records"] = static_cast<double>(t.records);
}

// Arg: threads for the folder (0: all cores); -1 reads table by table with one thread.
void BM_ReadFolder(benchmark::State& state)
{
    const std::wstring folder = MapFolder();
    VelkoraFileRead r;
    if (folder.empty() || r.SetSelectFolder(folder.c_str()) != 0) {
        state.SkipWithError("set VELKORA_READ_MAP to a 1.10 map folder");
        return;
    }
    const int threads = static_cast<int>(state.range(0));
    Totals totals;
    for (auto _ : state) {
        std::vector<std::unique_ptr<VelkoraFileData>> tables;
        std::vector<VelkoraFileData*> raw;
        for (int i = 0; i < r.GetCount(); ++i) {
            tables.push_back(std::make_unique<VelkoraFileData>());
            raw.push_back(tables.back().get());
        }
        if (threads < 0) {
            r.SetThreadCount(1);
            for (int i = 0; i < r.GetCount(); ++i)
                benchmark::DoNotOptimize(r.ReadFile(i, raw[static_cast<size_t>(i)]));
        } else {
            benchmark::DoNotOptimize(r.ReadAll(raw.data(), static_cast<int>(raw.size()), threads));
        }
        state.PauseTiming();
        totals = Measure(r, tables);
        tables.clear(); // freeing the objects is not part of reading
        state.ResumeTiming();
    }
    Report(state, totals);
}

} // namespace

BENCHMARK(BM_ReadFolder)
    ->ArgName("threads")
    ->Arg(-1)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

BENCHMARK_MAIN();
