#pragma once
// The process's heap between loads.

// Bounds the allocator's per-thread arenas (the reading and building threads would otherwise
// each keep an arena of their own, whose freed memory no other thread reuses). Once per
// process, before the first load; MALLOC_ARENA_MAX in the environment wins.
void VelkoraBoundMallocArenas();

// Gives the memory freed by a load (its read tables, a previous map) back to the system.
void VelkoraReleaseFreeMemory();
