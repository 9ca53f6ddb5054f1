#pragma once
// The process's heap between loads.

#include <cstddef>

// Bounds the allocator's per-thread arenas (the reading and building threads would otherwise
// each keep an arena of their own, whose freed memory no other thread reuses). Once per
// process, before the first load; MALLOC_ARENA_MAX in the environment wins.
void VelkoraBoundMallocArenas();

// Gives the memory freed by a load (its read tables, a previous map) back to the system.
void VelkoraReleaseFreeMemory();

// Bytes the allocator has handed out and not got back; 0 where it cannot tell.
std::size_t VelkoraHeapInUse();
// Resident memory of the process now and at its peak, in bytes; 0 where it cannot tell.
std::size_t VelkoraResidentBytes();
std::size_t VelkoraPeakResidentBytes();

// With VELKORA_MEMORY_TRACE in the environment, one line on stderr:
// "memory <stage> heap <MiB> resident <MiB> peak <MiB>".
void VelkoraMemoryStage(const char* stage);
