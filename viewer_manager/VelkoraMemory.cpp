#include "VelkoraMemory.h"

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

void VelkoraBoundMallocArenas()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        if (!std::getenv("MALLOC_ARENA_MAX"))
            mallopt(M_ARENA_MAX, 4);
    });
#endif
}

void VelkoraReleaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

std::size_t VelkoraHeapInUse()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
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

void VelkoraMemoryStage(const char* stage)
{
    static const bool trace = std::getenv("VELKORA_MEMORY_TRACE") != nullptr;
    if (!trace)
        return;
    const double mib = 1024.0 * 1024.0;
    std::fprintf(stderr, "memory %s heap %.0f resident %.0f peak %.0f\n", stage,
                 static_cast<double>(VelkoraHeapInUse()) / mib,
                 static_cast<double>(VelkoraResidentBytes()) / mib,
                 static_cast<double>(VelkoraPeakResidentBytes()) / mib);
}
