// Memory of elements: each thread carves elements out of its own 64 KiB blocks. A block holds
// one reference per live element plus one for the thread still filling it, and is freed when
// the last reference goes, whichever thread drops it.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "ElmRDXBase.h"
#include "ElmRDXInst.h"
#include "ElmRDXPrimitive.h"

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 16;
constexpr std::size_t kHeader = 64;
constexpr std::size_t kMaxPooled = 4096;

struct Block
{
    std::atomic<int64_t> refs;
    char* next;
    char* end;
};

std::atomic<std::size_t> g_blocks{0};

void release(Block* b) noexcept
{
    if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        b->~Block();
        std::free(b);
        g_blocks.fetch_sub(1, std::memory_order_relaxed);
    }
}

struct ThreadBlock
{
    Block* current = nullptr;
    VKVElementMemoryCounters counters;
    ~ThreadBlock()
    {
        if (current)
            release(current);
    }
};

thread_local ThreadBlock t_block;

// Elements hold ints, doubles, pointers and standard containers: 8-byte alignment is all they
// need.
constexpr std::size_t kAlign = 8;
static_assert(alignof(ElmRDXInstSign) <= kAlign && alignof(ElmRDXInstStopLine) <= kAlign &&
              alignof(ElmRDXLane) <= kAlign && alignof(ElmRDXBox) <= kAlign &&
              alignof(ElmRDXDtlane) <= kAlign);

std::size_t rounded(std::size_t size) { return (size + kAlign - 1) & ~(kAlign - 1); }

} // namespace

void* ElmRDXBase::operator new(std::size_t size)
{
    size = rounded(size);
    if (size > kMaxPooled)
        return ::operator new(size);
    ThreadBlock& t = t_block;
    Block* b = t.current;
    if (!b || b->next + size > b->end) {
        void* mem = std::aligned_alloc(kBlock, kBlock);
        if (!mem)
            throw std::bad_alloc();
        g_blocks.fetch_add(1, std::memory_order_relaxed);
        t.counters.taken += kBlock;
        Block* fresh =
            new (mem) Block{{1}, static_cast<char*>(mem) + kHeader, static_cast<char*>(mem) + kBlock};
        if (b)
            release(b);
        t.current = b = fresh;
    }
    void* p = b->next;
    b->next += size;
    b->refs.fetch_add(1, std::memory_order_relaxed);
    t.counters.handed += size;
    return p;
}

void ElmRDXBase::operator delete(void* p, std::size_t size) noexcept
{
    if (!p)
        return;
    size = rounded(size);
    if (size > kMaxPooled) {
        ::operator delete(p);
        return;
    }
    release(reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t{kBlock} - 1)));
}

VKVElementMemoryCounters VKVElementMemoryOfThread() { return t_block.counters; }

std::size_t VKVElementMemoryBlocks() { return g_blocks.load(std::memory_order_relaxed); }
