#pragma once

// Counts the heap allocations of a benchmark binary, so a benchmark can report allocations per frame or per
// step (steady state must allocate nothing). It replaces the C allocator: malloc, calloc, realloc,
// reallocarray, posix_memalign, aligned_alloc, memalign, valloc and pvalloc count one allocation each and
// forward to glibc's own allocator (__libc_malloc and friends, which never call back into these). operator
// new, Bullet's btAlignedAlloc and every library allocate through malloc, so they are counted once each;
// free is not counted. g_allocations counts the allocations of every thread (atomic);
// t_threadAllocations those of the thread reading it.
//
// Include it in exactly one file of a binary: it defines the replacement functions.
//
// With g_traceAllocations set, each counted allocation also writes a backtrace to stderr (resolve the
// addresses with addr2line -f -C -e BINARY), to find what allocates in a window that should not.
//
// CountLibraryApart(fragment) names loaded shared libraries (a GL driver, say) whose own allocations are
// also counted in g_libraryAllocations: those whose immediate caller lies in the library's code. They stay
// in g_allocations too, so g_allocations - g_libraryAllocations is what the program's own code allocates.

#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

inline std::atomic<long long> g_allocations{0};
inline std::atomic<long long> g_libraryAllocations{0};
inline thread_local long long t_threadAllocations = 0;
inline std::atomic<bool> g_traceAllocations{false};

// g++ says a sanitizer is on with __SANITIZE_*__, clang with __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define STROKEBLADE_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(STROKEBLADE_SANITIZED_ALLOCATOR)
// A sanitizer brings its own allocator: nothing is replaced, nothing is counted.
inline constexpr bool kCountsAllocations = false;
inline int CountLibraryApart(const char*) {
    return 0;
}
#else
inline constexpr bool kCountsAllocations = true;

namespace allocation_counter {

inline thread_local bool tracing = false;

// Code ranges of the libraries counted apart; written by CountLibraryApart before the counted window.
struct CodeRange {
    std::uintptr_t begin, end;
};
inline CodeRange libraryCode[32];
inline std::atomic<int> libraryRanges{0};

inline bool InLibrary(const void* caller) {
    const auto at = reinterpret_cast<std::uintptr_t>(caller);
    const int n = libraryRanges.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        if (at >= libraryCode[i].begin && at < libraryCode[i].end)
            return true;
    }
    return false;
}

inline void Count(const void* caller) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (InLibrary(caller))
        g_libraryAllocations.fetch_add(1, std::memory_order_relaxed);
    ++t_threadAllocations;
    if (!g_traceAllocations.load(std::memory_order_relaxed) || tracing)
        return;
    // backtrace() may allocate on its first call (it loads the unwinder): counted, not traced again.
    tracing = true;
    void* frames[32];
    const int n = backtrace(frames, 32);
    static const char kHeader[] = "counted allocation:\n";
    [[maybe_unused]] ssize_t w = write(2, kHeader, sizeof kHeader - 1);
    backtrace_symbols_fd(frames, n, 2);
    tracing = false;
}

inline bool ValidAlignment(size_t alignment) {
    return alignment >= sizeof(void*) && (alignment & (alignment - 1)) == 0;
}

}  // namespace allocation_counter

// Counts the allocations made by the code of every loaded shared library whose path contains fragment in
// g_libraryAllocations as well; returns how many code segments matched (0: none loaded yet).
inline int CountLibraryApart(const char* fragment) {
    struct Search {
        const char* fragment;
        int found;
    } search{fragment, 0};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (!info->dlpi_name || !std::strstr(info->dlpi_name, s->fragment))
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& ph = info->dlpi_phdr[i];
                const int n = allocation_counter::libraryRanges.load();
                if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X) || n >= 32)
                    continue;
                const std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
                allocation_counter::libraryCode[n] = {begin, begin + ph.p_memsz};
                allocation_counter::libraryRanges.store(n + 1, std::memory_order_release);
                ++s->found;
            }
            return 0;
        },
        &search);
    return search.found;
}

extern "C" {

void* malloc(size_t size) noexcept {
    allocation_counter::Count(__builtin_return_address(0));
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept {
    allocation_counter::Count(__builtin_return_address(0));
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size) noexcept {
    allocation_counter::Count(__builtin_return_address(0));
    return __libc_realloc(p, size);
}

void* reallocarray(void* p, size_t count, size_t size) noexcept {
    if (size != 0 && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    allocation_counter::Count(__builtin_return_address(0));
    return __libc_realloc(p, count * size);
}

void free(void* p) noexcept {
    __libc_free(p);
}

void* memalign(size_t alignment, size_t size) noexcept {
    allocation_counter::Count(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    allocation_counter::Count(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    if (!allocation_counter::ValidAlignment(alignment))
        return EINVAL;
    allocation_counter::Count(__builtin_return_address(0));
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(size_t size) noexcept {
    allocation_counter::Count(__builtin_return_address(0));
    return __libc_valloc(size);
}

void* pvalloc(size_t size) noexcept {
    allocation_counter::Count(__builtin_return_address(0));
    return __libc_pvalloc(size);
}

}  // extern "C"

#endif
