// Memory of map objects: each thread carves objects out of its own 1 MiB blocks. A block
// holds one reference per live object plus one for the thread still filling it, and is
// freed when the last reference goes, whichever thread drops it.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "VelkoraObj.h"
#include "VelkoraObjTesting.h"

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;
constexpr std::size_t kHeader = 64;
constexpr std::size_t kMaxPooled = 512;

struct Block
{
    std::atomic<int64_t> refs;
    char* next;
    char* end;
};

void Release(Block* b) noexcept
{
    if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        b->~Block();
        std::free(b);
    }
}

struct ThreadBlock
{
    Block* current = nullptr;
    ~ThreadBlock()
    {
        if (current)
            Release(current);
    }
};

thread_local ThreadBlock t_block;

std::atomic<int> g_failBlocks{0};

// Map objects hold ints, doubles, chars and strings only: 8-byte alignment is all they need.
constexpr std::size_t kAlign = 8;
static_assert(alignof(VKPointObj) <= kAlign && alignof(VKRoadMarkObj) <= kAlign &&
              alignof(VKDtlaneObj) <= kAlign);

std::size_t Rounded(std::size_t size) { return (size + kAlign - 1) & ~(kAlign - 1); }

} // namespace

void* VKBaseObj::operator new(std::size_t size)
{
    size = Rounded(size);
    if (size > kMaxPooled)
        return ::operator new(size);
    Block* b = t_block.current;
    if (!b || b->next + size > b->end) {
        void* mem =
            g_failBlocks.load(std::memory_order_relaxed) ? nullptr : std::aligned_alloc(kBlock, kBlock);
        if (!mem)
            throw std::bad_alloc();
        Block* fresh =
            new (mem) Block{{1}, static_cast<char*>(mem) + kHeader, static_cast<char*>(mem) + kBlock};
        if (b)
            Release(b);
        t_block.current = b = fresh;
    }
    void* p = b->next;
    b->next += size;
    b->refs.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void VKBaseObj::operator delete(void* p, std::size_t size) noexcept
{
    if (!p)
        return;
    size = Rounded(size);
    if (size > kMaxPooled) {
        ::operator delete(p);
        return;
    }
    Release(reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t{kBlock} - 1)));
}

VelkoraFailObjectAllocationsForTesting::VelkoraFailObjectAllocationsForTesting()
{
    g_failBlocks.fetch_add(1);
}

VelkoraFailObjectAllocationsForTesting::~VelkoraFailObjectAllocationsForTesting()
{
    g_failBlocks.fetch_sub(1);
}
