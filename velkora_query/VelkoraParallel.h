// Work spread over threads (internal to the query library).
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace velkora_query_detail {

// Threads to use for a request (0 or less: all cores).
inline int ThreadCount(int requested)
{
    if (requested > 0)
        return requested;
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// Calls fn(task) once for every task in [0, tasks), on up to `threads` threads; the calling
// thread works too. Tasks are taken in order, so put the large ones first.
template <class F>
void ParallelTasks(int tasks, int threads, F&& fn)
{
    const int n = std::min(ThreadCount(threads), tasks);
    if (n <= 1) {
        for (int t = 0; t < tasks; ++t)
            fn(t);
        return;
    }
    std::atomic<int> next{0};
    auto work = [&] {
        for (int t = next++; t < tasks; t = next++)
            fn(t);
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(n - 1));
    for (int k = 1; k < n; ++k)
        pool.emplace_back(work);
    work();
    for (std::thread& th : pool)
        th.join();
}

// Splits [0, count) into pieces of about `grain` and runs fn(begin, end) on each.
template <class F>
void ParallelRanges(long long count, long long grain, int threads, F&& fn)
{
    if (count <= 0)
        return;
    grain = std::max(1LL, grain);
    const int pieces = static_cast<int>((count + grain - 1) / grain);
    ParallelTasks(pieces, threads, [&](int p) {
        const long long b = p * grain;
        fn(b, std::min(count, b + grain));
    });
}

} // namespace velkora_query_detail
