#include "platform/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define STROKEBLADE_BULLET_UNPOOLED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define STROKEBLADE_BULLET_UNPOOLED 1
#endif

namespace {

// Every block starts with this header; the caller's memory follows it, aligned to kAlignment.
struct alignas(16) Header {
    // The block as the system allocator returned it (large blocks), or the header itself (pooled ones).
    void* raw;
    // Size class, or -1 for a block too large or too strictly aligned for the lists.
    int sizeClass;
};
static_assert(sizeof(Header) == 16);

constexpr size_t kAlignment = 16;
// Classes of 32 bytes, 64, ... up to 1 MiB; larger blocks (the solver's big arrays, grown a few times per
// world) go straight to the system allocator.
constexpr int kClasses = 16;
constexpr size_t kSmallest = 32;

size_t ClassSize(int c) {
    return kSmallest << c;
}

int ClassOf(size_t size) {
    for (int c = 0; c < kClasses; ++c) {
        if (size <= ClassSize(c))
            return c;
    }
    return -1;
}

// Freed blocks of one class, linked through their first bytes after the header.
struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex mutex;
    std::array<FreeBlock*, kClasses> free{};
    BulletMemory::Counts counts;
};

Pool& ThePool() {
    static Pool* pool = new Pool;  // never destroyed: Bullet may free blocks while statics go away
    return *pool;
}

void* FromSystem(size_t bytes) {
    return std::aligned_alloc(kAlignment, (bytes + kAlignment - 1) / kAlignment * kAlignment);
}

[[maybe_unused]] void* Allocate(size_t size, int alignment) {
    Pool& pool = ThePool();
    const size_t align = alignment > 0 ? static_cast<size_t>(alignment) : kAlignment;
    const int c = align <= kAlignment ? ClassOf(size) : -1;
    if (c < 0) {
        // Room for the header and for aligning the caller's memory past it.
        void* raw = FromSystem(sizeof(Header) + size + align);
        if (!raw)
            return nullptr;
        auto start = reinterpret_cast<uintptr_t>(raw) + sizeof(Header);
        start = (start + align - 1) & ~(static_cast<uintptr_t>(align) - 1);
        auto* header = reinterpret_cast<Header*>(start) - 1;
        header->raw = raw;
        header->sizeClass = -1;
        {
            std::lock_guard<std::mutex> lock(pool.mutex);
            ++pool.counts.fresh;
        }
        std::memset(header + 1, 0, size);
        return header + 1;
    }
    Header* header = nullptr;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (FreeBlock* block = pool.free[static_cast<size_t>(c)]) {
            pool.free[static_cast<size_t>(c)] = block->next;
            header = reinterpret_cast<Header*>(block) - 1;
            ++pool.counts.reused;
        } else {
            ++pool.counts.fresh;
        }
    }
    if (!header) {
        header = static_cast<Header*>(FromSystem(sizeof(Header) + ClassSize(c)));
        if (!header)
            return nullptr;
        header->raw = header;
        header->sizeClass = c;
    }
    std::memset(header + 1, 0, size);
    return header + 1;
}

[[maybe_unused]] void Free(void* p) {
    if (!p)
        return;
    Header* header = static_cast<Header*>(p) - 1;
    if (header->sizeClass < 0) {
        std::free(header->raw);
        return;
    }
    auto* block = static_cast<FreeBlock*>(p);
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    block->next = pool.free[static_cast<size_t>(header->sizeClass)];
    pool.free[static_cast<size_t>(header->sizeClass)] = block;
}

#ifndef STROKEBLADE_BULLET_UNPOOLED
// The lists start with room for the collision algorithms, manifolds and hash tables of a duel's touching
// pairs (about 300 KiB), so that a world does not take blocks from the system allocator each time more pairs
// touch at once than ever before.
constexpr int kPrimedClasses = 6;  // 32 bytes to 1 KiB
constexpr int kPrimedBlocks = 128;

void Prime() {
    std::array<void*, kPrimedBlocks> blocks{};
    for (int c = 0; c < kPrimedClasses; ++c) {
        for (void*& b : blocks)
            b = Allocate(ClassSize(c), static_cast<int>(kAlignment));
        for (void* b : blocks)
            Free(b);
    }
}

// Before main, so that no block Bullet's own allocator handed out is ever returned to the lists.
const bool g_installed = [] {
    Prime();
    btAlignedAllocSetCustomAligned(&Allocate, &Free);
    return true;
}();
#else
const bool g_installed = false;
#endif

}  // namespace

namespace BulletMemory {

bool Pooled() {
    return g_installed;
}

Counts GetCounts() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.counts;
}

}  // namespace BulletMemory
