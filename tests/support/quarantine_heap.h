// A checking heap for one test executable: while quarantine is on, every
// block handed back through operator delete is overwritten with 0xDD and
// kept, never reused. Following a pointer out of a freed block then faults
// (0xDDDDDDDD lies in the kernel's half of the address space), values read
// from it are plainly poisoned, and a write into it shows when the
// quarantine is checked. Include it in exactly one source file of the test.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace quarantine {

struct Block {
    void* p;
    size_t size;
};

constexpr size_t kMaxBlocks = 1 << 16;
inline std::atomic<bool> g_on{false};
inline std::atomic<size_t> g_count{0};
inline Block g_blocks[kMaxBlocks];

inline void Start()
{
    g_count = 0;
    g_on = true;
}

// Ends the quarantine; true when no kept block was written after its
// release. The kept blocks go back to the C library.
inline bool StopAndCheck(size_t* kept)
{
    g_on = false;
    const size_t n = g_count.load() < kMaxBlocks ? g_count.load() : kMaxBlocks;
    bool intact = true;
    for (size_t i = 0; i < n; ++i) {
        const auto* bytes = static_cast<const unsigned char*>(g_blocks[i].p);
        for (size_t j = 0; j < g_blocks[i].size; ++j)
            intact = intact && bytes[j] == 0xDD;
        free(g_blocks[i].p);
    }
    if (kept)
        *kept = n;
    g_count = 0;
    return intact;
}

// Kept out of line so that the compiler does not pair free() with new.
__attribute__((noinline)) inline void Release(void* p) noexcept
{
    if (!p)
        return;
    if (g_on) {
        const size_t index = g_count++;
        if (index < kMaxBlocks) {
            const size_t size = _msize(p);
            memset(p, 0xDD, size);
            g_blocks[index] = Block{p, size};
            return;
        }
    }
    free(p);
}

}  // namespace quarantine

void* operator new(size_t n)
{
    void* p = malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n)
{
    return operator new(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    return malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept
{
    return malloc(n ? n : 1);
}
void operator delete(void* p) noexcept
{
    quarantine::Release(p);
}
void operator delete[](void* p) noexcept
{
    quarantine::Release(p);
}
void operator delete(void* p, size_t) noexcept
{
    quarantine::Release(p);
}
void operator delete[](void* p, size_t) noexcept
{
    quarantine::Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    quarantine::Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    quarantine::Release(p);
}
