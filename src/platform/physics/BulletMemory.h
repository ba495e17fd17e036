#pragma once

#include <cstddef>

// Bullet's heap memory (shapes, collision algorithms, manifolds, solver and pair arrays) comes from free
// lists kept by block size, installed before main. Bullet builds and drops small arrays inside every
// internal step (a compound body's per-pair manifold list, the hash tables of a pair of compounds each time
// their bounds begin or stop touching); with the lists those reuse blocks Bullet freed earlier, so a world
// in steady state takes nothing from the system allocator. Blocks are handed out zero-filled, as the system
// build of Bullet does. Sanitizer builds keep Bullet's own allocator, so the sanitizer sees every block.
namespace BulletMemory {

// Whether Bullet allocates through the free lists in this build.
bool Pooled();

// Blocks taken from the system allocator so far, and blocks handed out from the lists (reused).
struct Counts {
    long long fresh = 0;
    long long reused = 0;
};
Counts GetCounts();

}  // namespace BulletMemory
