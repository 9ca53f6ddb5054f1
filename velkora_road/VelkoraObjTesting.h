// Test hook: while one of these lives, new memory blocks for map objects cannot be had, as
// when memory runs out (objects fitting in a thread's current block still succeed).
#pragma once

class VelkoraFailObjectAllocationsForTesting
{
public:
    VelkoraFailObjectAllocationsForTesting();
    ~VelkoraFailObjectAllocationsForTesting();
    VelkoraFailObjectAllocationsForTesting(const VelkoraFailObjectAllocationsForTesting&) = delete;
    VelkoraFailObjectAllocationsForTesting& operator=(const VelkoraFailObjectAllocationsForTesting&) = delete;
};

// Test hook: while one of these lives, tables are read in pieces of `bytes` (at least 1),
// each piece reading its own bytes (no table is read whole first), so that a small table
// crosses many piece boundaries.
class VelkoraReadPieceBytesForTesting
{
public:
    explicit VelkoraReadPieceBytesForTesting(unsigned long bytes);
    ~VelkoraReadPieceBytesForTesting();
    VelkoraReadPieceBytesForTesting(const VelkoraReadPieceBytesForTesting&) = delete;
    VelkoraReadPieceBytesForTesting& operator=(const VelkoraReadPieceBytesForTesting&) = delete;
};
