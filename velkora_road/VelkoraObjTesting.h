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
