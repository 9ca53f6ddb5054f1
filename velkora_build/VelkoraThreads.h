#pragma once
// Work handed out to threads, for the build and the load.

#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

// f(i) for each i below n, handed out one at a time to `threads` threads, the caller among them.
// Fewer threads when the system gives no more: the ones running do the rest.
template <class F>
void VelkoraForEachOnThreads(std::size_t n, int threads, F&& f)
{
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < n; i = next.fetch_add(1))
            f(i);
    };
    std::vector<std::thread> pool;
    try {
        for (int k = 1; k < threads; ++k)
            pool.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked.
    }
    work();
    for (std::thread& th : pool)
        th.join();
}
