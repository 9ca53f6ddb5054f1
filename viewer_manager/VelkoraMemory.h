#pragma once
// The process's heap between loads.

#include <cstddef>
#include <string>
#include <vector>

class GLShapeTable;

// Bounds the allocator's per-thread arenas (the reading and building threads would otherwise
// each keep an arena of their own, whose freed memory no other thread reuses). Eight: with
// four, the building threads wait on each other's arena locks (a quarter of the build at scale
// 100); eight cost about 30 MB more. It also grows heaps as VelkoraGrowScope does until a
// first loading task ends, so that the arenas made before it come whole. Once per process, before the
// first load; MALLOC_ARENA_MAX and MALLOC_TOP_PAD_ in the environment win.
void VelkoraBoundMallocArenas();

// While one lives, the allocator grows its heaps by 64 MB at a time. A thread's arena otherwise
// grows page by page, each page a change of the address space under its lock, and the reading
// and building threads of a load wait on that lock for a third of the build. Untouched pages
// take no memory; after the scope, freed memory goes back as before (a pad kept on would keep
// up to 64 MB per heap). MALLOC_TOP_PAD_ in the environment wins.
class VelkoraGrowScope
{
public:
    VelkoraGrowScope();
    ~VelkoraGrowScope();
    VelkoraGrowScope(const VelkoraGrowScope&) = delete;
    VelkoraGrowScope& operator=(const VelkoraGrowScope&) = delete;

private:
    bool m_on = false;
};

// Gives the memory freed by a load (its read tables, a previous map) back to the system.
void VelkoraReleaseFreeMemory();

// Bytes the allocator has handed out and not got back; 0 where it cannot tell.
std::size_t VelkoraHeapInUse();
// Resident memory of the process now and at its peak, in bytes; 0 where it cannot tell.
std::size_t VelkoraResidentBytes();
std::size_t VelkoraPeakResidentBytes();

// When the last load began reading its folder (for benchmarks: the folder to the first
// picture); seconds since then, 0 before any load.
void VelkoraMarkLoadStart();
double VelkoraSecondsSinceLoadStart();

// With VELKORA_MEMORY_TRACE in the environment, one line on stderr:
// "memory <stage> heap <MiB> resident <MiB> peak <MiB> ms <since the stage before>".
void VelkoraMemoryStage(const char* stage);

// Heap held by the elements of one data block.
struct VelkoraBlockMemory
{
    std::wstring fileName; // the table the block is built from
    std::wstring name;     // the block's name (its kind and type)
    int elements = 0;
    std::size_t bytes = 0; // estimated: the mean heap of copies of up to `samples` of its elements
};

// The data blocks of every folder of `table`, in tree order. Copies are made and freed on the
// calling thread, so the figures hold while nothing else allocates (a tool, a test); a copy
// holds its arrays at their size, so elements grown past theirs count a little less. The bytes
// are 0 where the allocator cannot tell its heap.
std::vector<VelkoraBlockMemory> VelkoraElementMemory(const GLShapeTable& table, int samples = 64);
