#include "VelkoraMemory.h"

#include <Figura.h>
#include <VKShape.h>
#include <VelkoraBlocks.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// The allocator's own pad (mallopt's documented default), and the one of a load.
constexpr int kDefaultTopPad = 128 * 1024;
constexpr int kGrowTopPad = 64 << 20;
std::mutex g_growMutex;
int g_growing = 0;

} // namespace

void VelkoraBoundMallocArenas()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        if (!std::getenv("MALLOC_ARENA_MAX"))
            mallopt(M_ARENA_MAX, 8);
        // The arenas that the drawing threads make before the first load come whole, too.
        if (!std::getenv("MALLOC_TOP_PAD_")) {
            mallopt(M_TOP_PAD, kGrowTopPad);
            // Setting a pad ends the allocator's own tuning of when a block gets pages of its
            // own and when a heap's top goes back; left at the start values, every frame's
            // vertex arrays would be mapped and unmapped afresh. The values it tunes itself to.
            if (!std::getenv("MALLOC_MMAP_THRESHOLD_"))
                mallopt(M_MMAP_THRESHOLD, 32 << 20);
            if (!std::getenv("MALLOC_TRIM_THRESHOLD_"))
                mallopt(M_TRIM_THRESHOLD, 64 << 20);
        }
    });
#endif
}

VelkoraGrowScope::VelkoraGrowScope()
{
#if defined(__GLIBC__)
    static const bool fixed = std::getenv("MALLOC_TOP_PAD_") != nullptr;
    if (fixed)
        return;
    std::lock_guard<std::mutex> lock(g_growMutex);
    if (g_growing++ == 0)
        mallopt(M_TOP_PAD, kGrowTopPad);
    m_on = true;
#endif
}

VelkoraGrowScope::~VelkoraGrowScope()
{
#if defined(__GLIBC__)
    if (!m_on)
        return;
    std::lock_guard<std::mutex> lock(g_growMutex);
    if (--g_growing == 0)
        mallopt(M_TOP_PAD, kDefaultTopPad);
#endif
}

void VelkoraReleaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Under AddressSanitizer the allocator is the sanitizer's, which the C library cannot count.
#if defined(__SANITIZE_ADDRESS__)
#define VELKORA_FOREIGN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELKORA_FOREIGN_ALLOCATOR 1
#endif
#endif

std::size_t VelkoraHeapInUse()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33)) &&                    \
    !defined(VELKORA_FOREIGN_ALLOCATOR)
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
#else
    return 0;
#endif
}

std::size_t VelkoraResidentBytes()
{
#if defined(__linux__)
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long size = 0, resident = 0;
    const int got = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return got == 2 ? static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE))
                    : 0;
#else
    return 0;
#endif
}

std::size_t VelkoraPeakResidentBytes()
{
#if defined(__linux__)
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024u;
#else
    return 0;
#endif
}

namespace {

std::atomic<long long> g_loadStart{0}; // steady clock ticks, 0: none yet

} // namespace

void VelkoraMarkLoadStart()
{
    g_loadStart.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

double VelkoraSecondsSinceLoadStart()
{
    const long long start = g_loadStart.load(std::memory_order_relaxed);
    if (start == 0)
        return 0.0;
    const std::chrono::steady_clock::duration since =
        std::chrono::steady_clock::now().time_since_epoch() - std::chrono::steady_clock::duration(start);
    return std::chrono::duration<double>(since).count();
}

void VelkoraMemoryStage(const char* stage)
{
    static const bool trace = std::getenv("VELKORA_MEMORY_TRACE") != nullptr;
    if (!trace)
        return;
    const double mib = 1024.0 * 1024.0;
    using Clock = std::chrono::steady_clock;
    static std::mutex mutex;
    static Clock::time_point last;
    double ms = 0.0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const Clock::time_point now = Clock::now();
        if (last != Clock::time_point())
            ms = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
    }
    std::fprintf(stderr, "memory %s heap %.0f resident %.0f peak %.0f ms %.0f\n", stage,
                 static_cast<double>(VelkoraHeapInUse()) / mib,
                 static_cast<double>(VelkoraResidentBytes()) / mib,
                 static_cast<double>(VelkoraPeakResidentBytes()) / mib, ms);
}

std::vector<VelkoraBlockMemory> VelkoraElementMemory(const GLShapeTable& table, int samples)
{
    std::vector<VelkoraBlockMemory> out;
    const bool counted = VelkoraHeapInUse() > 0;
    auto& t = const_cast<GLShapeTable&>(table);
    const int want = std::max(1, samples);
    ForEachDataBlock(t, [&](ElementRDXDataBlock& b) {
        ElementRDXDataBlock* block = &b;
        VelkoraBlockMemory m;
        m.fileName = block->GetFileName();
        m.name = block->GetName();
        m.elements = block->GetCount();
        const int step = std::max(1, m.elements / want);
        std::size_t sum = 0;
        int copied = 0, i = 0;
        // The copies stay until the block is measured: memory freed and taken again would
        // count as nothing.
        std::vector<std::unique_ptr<GLShape>> copies;
        for (GLShape* e = counted ? block->TopShape() : nullptr; e && copied < want;
             e = e->GetNextShape(), ++i) {
            if (i % step != 0)
                continue;
            // The element itself comes from the element blocks, what it holds from the heap.
            const VKVElementMemoryCounters was = VKVElementMemoryOfThread();
            const std::size_t before = VelkoraHeapInUse();
            copies.emplace_back(e->Clone());
            const std::size_t after = VelkoraHeapInUse();
            const VKVElementMemoryCounters is = VKVElementMemoryOfThread();
            const std::size_t heap = after > before ? after - before : 0;
            const std::size_t blocks = is.taken - was.taken;
            sum += (heap > blocks ? heap - blocks : 0) + (is.handed - was.handed);
            ++copied;
        }
        copies.clear();
        if (copied > 0)
            m.bytes = static_cast<std::size_t>(static_cast<double>(sum) / copied * m.elements);
        out.push_back(std::move(m));
    });
    return out;
}
