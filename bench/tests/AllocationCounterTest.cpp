// The benchmarks' allocation counter: every way C, C++ and Bullet allocate counts exactly once, freeing
// counts nothing, other threads count too, and a library's own allocations can be told apart.
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>
#include <LinearMath/btAlignedObjectArray.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AllocationCounter.h"

namespace {

// Keeps the compiler from proving an allocation unused and removing it with its free.
void* Escape(void* p) {
    asm volatile("" : : "g"(p) : "memory");
    return p;
}

long long Counted(const std::function<void()>& work) {
    const long long before = g_allocations.load();
    work();
    return g_allocations.load() - before;
}

struct Case {
    const char* name;
    std::function<void()> work;
    long long allocations;
};

TEST(AllocationCounter, CountsEachAllocationOnceAndNoFree) {
    if (!kCountsAllocations)
        GTEST_SKIP() << "a sanitizer owns the allocator in this build";
    void* kept = Escape(std::malloc(16));
    int* object = new int(3);
    Escape(object);
    const Case cases[] = {
        {"malloc", [] { std::free(Escape(std::malloc(24))); }, 1},
        {"calloc", [] { std::free(Escape(std::calloc(3, 8))); }, 1},
        {"realloc of nothing", [] { std::free(Escape(std::realloc(nullptr, 40))); }, 1},
        {"realloc grows", [] { std::free(Escape(std::realloc(Escape(std::malloc(8)), 4096))); }, 2},
        {"posix_memalign",
         [] {
             void* p = nullptr;
             ASSERT_EQ(posix_memalign(&p, 64, 100), 0);
             std::free(Escape(p));
         },
         1},
        {"posix_memalign with a bad alignment",
         [] {
             void* p = nullptr;
             EXPECT_EQ(posix_memalign(&p, 3, 100), EINVAL);
         },
         0},
        {"aligned_alloc", [] { std::free(Escape(std::aligned_alloc(32, 64))); }, 1},
        {"operator new", [] { ::operator delete(Escape(::operator new(32))); }, 1},
        {"operator new[]", [] { ::operator delete[](Escape(::operator new[](32))); }, 1},
        {"aligned operator new",
         [] {
             ::operator delete (Escape(::operator new (64, std::align_val_t{128})), std::align_val_t{128});
         },
         1},
        {"btAlignedAlloc", [] { btAlignedFree(Escape(btAlignedAlloc(48, 16))); }, 1},
        {"btAlignedObjectArray reserve",
         [] {
             btAlignedObjectArray<float> a;
             a.reserve(100);
             Escape(&a[0]);
         },
         1},
        {"std::string beyond the small buffer", [] { Escape(std::string(100, 'x').data()); }, 1},
        {"free", [kept] { std::free(kept); }, 0},
        {"delete", [object] { delete object; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Counted(c.work), c.allocations);
    }
}

TEST(AllocationCounter, CountsAllocationsOfOtherThreads) {
    if (!kCountsAllocations)
        GTEST_SKIP() << "a sanitizer owns the allocator in this build";
    std::vector<std::thread> threads;
    threads.reserve(4);
    const long long before = g_allocations.load();
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([] {
            for (int k = 0; k < 1000; ++k)
                std::free(Escape(std::malloc(16)));
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Starting the threads allocates too.
    EXPECT_GE(g_allocations.load() - before, 4000);
}

// operator new lives in libstdc++ and calls malloc from there: counted apart once libstdc++ is named, while a
// malloc called from this program's own code is not; a name matching no loaded library changes nothing.
TEST(AllocationCounter, TellsALibrarysOwnAllocationsApart) {
    if (!kCountsAllocations)
        GTEST_SKIP() << "a sanitizer owns the allocator in this build";
    EXPECT_EQ(CountLibraryApart("no-such-library-is-loaded"), 0);
    ASSERT_GT(CountLibraryApart("libstdc++"), 0);
    auto apart = [](const std::function<void()>& work) {
        const long long before = g_libraryAllocations.load();
        const long long all = Counted(work);
        return std::pair{all, g_libraryAllocations.load() - before};
    };
    EXPECT_EQ(apart([] { ::operator delete(Escape(::operator new(32))); }), (std::pair{1LL, 1LL}));
    EXPECT_EQ(apart([] { std::free(Escape(std::malloc(24))); }), (std::pair{1LL, 0LL}));
    EXPECT_EQ(apart([] { std::free(Escape(std::calloc(3, 8))); }), (std::pair{1LL, 0LL}));
}

}  // namespace
